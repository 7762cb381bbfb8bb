/*
 * Turns the words of a dmxcheck command line into a CheckArguments, or throws a UsageError whose
 * text tells the user what to type instead. One table of option rows drives the work: the parser
 * looks each option up there for the command in hand and calls the row's reader, which checks the
 * value alone and stores it. Once the words are used up, a second stage, command by command,
 * refuses combinations that no single reader can see, so it relies on the readers having run. The
 * same table, with its placeholders filled from the constants the readers check against, also
 * yields the rows for the help.
 */
#include "CheckArguments.h"
#include "CheckRdmWords.h"
#include "CheckSpelling.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "config/DriverModes.h"
#include "protocol/ArtNetPacket.h"
#include "drivers/OlaDriver.h"
#include "engine/Playback.h"
#include "engine/RigSurveyRun.h"
#include "engine/RdmLine.h"
#include "core/DurationText.h"
#include "protocol/SacnDiscovery.h"
#include "core/Ipv4.h"
#include "protocol/RdmParameters.h"
#include "protocol/SacnPacket.h"

namespace {

// These limits are used twice, by the readers that refuse a value and by dmxcheck_options, which
// puts them into the help text, so changing one here changes both. The hold limit comes to 86400
// seconds, the delay limit to one hour in milliseconds.
constexpr int MAX_HOLD_SECONDS = 24 * 3600;
constexpr int MAX_DELAY_MS = 3'600'000;
constexpr int MAX_PASSES = 1'000'000;

// Reads `text` as an int and accepts it only within `low` to `high`, both ends included. `what` is
// the option as the message should name it.
int whole_number(const QString& text, const QString& what, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is no number, or a number too large for an int, leaves `ok` false. In the message
    // the user's text is filled in last, so a "%2" typed by the user is not taken for a
    // placeholder.
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(what).arg(low).arg(high).arg(text));
    return value;
}

// Gives the channel as people count it, from 1; parse_channel_levels takes 1 off when it stores
// it. `item` is the whole piece the channel came from and serves only the message.
int channel_number(const QString& text, const QString& item)
{
    bool ok = false;
    const int channel = text.toInt(&ok);
    if (!ok || channel < 1 || channel > CHANNELS)
        throw UsageError(QStringLiteral("channel \"%1\" in \"%2\" is not a channel from 1 to 512").arg(text, item));
    return channel;
}

// First and last channel of "A" or "A-B".
std::pair<int, int> channel_range(const QString& text, const QString& item)
{
    // "5" splits into one part, which is then both first and last, so a single channel is the
    // range 5 to 5. "1-4-8" gives three parts and is refused; "5-" gives an empty second part,
    // which channel_number refuses.
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() > 2)
        throw UsageError(QStringLiteral("\"%1\" is no channel or channel range").arg(item));
    const int first = channel_number(ends.first(), item);
    const int last = channel_number(ends.last(), item);
    // Equal ends pass, so "7-7" is channel 7. A backwards range such as "16-1" is refused here,
    // since the loop in parse_channel_levels would otherwise run zero times and set nothing
    // without a word.
    if (last < first)
        throw UsageError(QStringLiteral("the range in \"%1\" runs backwards").arg(item));
    return {first, last};
}

// One bit per command, so that a row of OPTIONS can name all its commands in one mask. A new
// command needs its bit here and in ANY, an entry in COMMANDS, a word in command_name and a case
// in check_together.
constexpr unsigned DEVICES = command_bit(CheckCommand::Devices);
constexpr unsigned SET = command_bit(CheckCommand::Set);
constexpr unsigned SWEEP = command_bit(CheckCommand::Sweep);
constexpr unsigned NODES = command_bit(CheckCommand::Nodes);
constexpr unsigned SOURCES = command_bit(CheckCommand::Sources);
constexpr unsigned MONITOR = command_bit(CheckCommand::Monitor);
constexpr unsigned UNIVERSES = command_bit(CheckCommand::Universes);
constexpr unsigned RDM = command_bit(CheckCommand::Rdm);
constexpr unsigned LOOP = command_bit(CheckCommand::Loop);
constexpr unsigned SNAPSHOT = command_bit(CheckCommand::Snapshot);
constexpr unsigned DIFF = command_bit(CheckCommand::Diff);
constexpr unsigned RECORD = command_bit(CheckCommand::Record);
constexpr unsigned PLAY = command_bit(CheckCommand::Play);
constexpr unsigned SURVEY = command_bit(CheckCommand::Survey);
// The mask for options that go with every command. It has to hold the same commands as COMMANDS,
// because command_list says "every command" when a row's list is as long as COMMANDS.
constexpr unsigned ANY = DEVICES | SET | SWEEP | NODES | SOURCES | MONITOR | UNIVERSES | RDM | LOOP | SNAPSHOT | DIFF | RECORD | PLAY | SURVEY;
constexpr int MAX_DURATION_SECONDS = 24 * 3600;
// The commands in the order the help lists them. read_command recognises a word only if its
// command stands here, and dmxcheck_options turns each row's mask back into a list by walking this
// array.
constexpr CheckCommand COMMANDS[] = {CheckCommand::Devices, CheckCommand::Set,     CheckCommand::Sweep,
                                     CheckCommand::Nodes,   CheckCommand::Sources, CheckCommand::Monitor,
                                     CheckCommand::Universes, CheckCommand::Rdm, CheckCommand::Loop,
                                     CheckCommand::Snapshot, CheckCommand::Diff, CheckCommand::Record, CheckCommand::Play,
                                     CheckCommand::Survey};
// One limit for every --wait, since all its rows share read_wait; only the default named in the
// help text differs from command to command.
constexpr int MAX_WAIT_SECONDS = 60;

// Seconds above 0 and up to `most`, with fractions, to the millisecond.
std::chrono::milliseconds time_in_seconds(const QString& text, const char* option, int most)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The test is written as !(seconds > 0) and not as seconds <= 0 because "nan" reads as a
    // number for which every comparison is false: this form refuses it, the other would let it
    // through.
    if (!ok || !(seconds > 0) || seconds > most)
        throw UsageError(QStringLiteral("%1 takes seconds above 0 and up to %2, not \"%3\"").arg(QLatin1String(option)).arg(most).arg(text));
    // Rounds to the nearest millisecond but never down to none: 2.5 becomes 2500 ms, while 0.0004
    // would round to 0 and becomes 1 ms, so an accepted time is always above zero.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

// For options that name a network card: only a dotted address will do, with no host names, unlike
// --artnet and --to. The address comes back as text without the blanks around it.
QString ipv4_address(const QString& text, const char* option)
{
    if (!parse_dotted_ipv4(text.trimmed()))
        throw UsageError(QStringLiteral("%1 \"%2\" is not an IPv4 address").arg(QLatin1String(option), text));
    return text.trimmed();
}

// One option: its name, the commands that take it, what its value is called (none for a switch),
// what it does, and how its value is read. An option that means one thing to some commands and
// another to others has a row for each. The help, the man page and the README are written from
// these rows, in this order.
struct OptionRule {
    // The long spelling, which is also the key under which the parser notes that the option was
    // given. Several rows may share a name as long as no command is in two of them, for
    // option_rule takes the first row that fits.
    const char* name;
    // Null when there is no short form. The short form is matched as a whole word, so "-d=1" is
    // not split and counts as an unknown option.
    const char* short_name;
    // A mask of command bits. A command missing from it makes the parser answer that the option
    // does not go with that command.
    unsigned commands;
    // The placeholder shown in the help, and at the same time the mark of an option that takes a
    // value: when it is null, the parser hands the reader an empty string and refuses
    // "--option=value".
    const char* value;
    // May hold placeholders in braces, such as {levels}. A new placeholder needs its own
    // replacement in dmxcheck_options, or the help shows it with its braces.
    const char* text;
    // A plain function pointer, so a lambda used here cannot capture anything. It is null for
    // --help and --version, which is sound only because read_check_arguments answers those two
    // before it comes to calling readers.
    void (*read)(CheckArguments&, const QString& value);
};

void read_wait(CheckArguments& a, const QString& text) { a.wait = time_in_seconds(text, "--wait", MAX_WAIT_SECONDS); }

void read_via(CheckArguments& a, const QString& address) { a.via = ipv4_address(address, "--via"); }

void read_mode(CheckArguments& a, const QString& name)
{
    // The lookup goes by the option word. Whether the mode suits the command is not judged here
    // but in the checks that follow, such as check_rdm and check_monitor, because only they know
    // what the port is for.
    const DriverMode* mode = driver_mode_by_option(name.trimmed());
    if (!mode)
        throw UsageError(QStringLiteral("--mode is %1, not \"%2\"").arg(mode_option_names(), name));
    a.mode = mode->id;
}

// An address typed where a universe goes: what the option takes, and the option the address was for.
void refuse_address(const QString& text, const char* option, int last, const QString& address_option)
{
    // Returns quietly when the text is no dotted address, and the caller goes on to read it as a
    // universe. It has to run before universe_set_of, whose general complaint would not tell the
    // user which option the address belongs to.
    if (const QString typed = text.trimmed(); parse_dotted_ipv4(typed))
        throw UsageError(QStringLiteral("%1 takes a universe, 1 to %2, not an address: %3 %4")
                             .arg(QLatin1String(option))
                             .arg(last)
                             .arg(address_option, typed));
}

// A universe or a set of them ("1-4,10") as `option` takes it.
UniverseSet universe_set_of(const QString& text, int lowest, int highest, const char* option)
{
    // A set that cannot be read, or that leaves the range, comes back as a DMXError. It is passed
    // on as a UsageError with the same message, so a bad universe is reported like any other
    // mistake on the command line.
    try {
        return UniverseSet::read(text, lowest, highest, QLatin1String(option));
    } catch (const DMXError& error) {
        throw UsageError(error.message());
    }
}

// set and sweep: a universe or a set of them, each frame to every one.
void read_sacn(CheckArguments& a, const QString& text)
{
    refuse_address(text, "--sacn", SACN_MAX_UNIVERSE, QStringLiteral("one receiver is --to"));
    a.sacn_set = universe_set_of(text, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, "--sacn");
    // The set and its first universe are kept side by side: the checks ask a.sacn whether sACN was
    // chosen at all, and a.sacn_set how many universes it covers. Both have to be set together.
    a.sacn = a.sacn_set.first();
}

// monitor, snapshot and diff: the sACN universe or the set listened to; a card is --via.
void read_sacn_listened(CheckArguments& a, const QString& text)
{
    refuse_address(text, "--sacn", SACN_MAX_UNIVERSE, QStringLiteral("the card to listen through is --via"));
    a.sacn_set = universe_set_of(text, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, "--sacn");
    a.sacn = a.sacn_set.first();
}

// monitor, snapshot and diff: the Art-Net universe or the set listened to; a card is --via.
void read_artnet_listened(CheckArguments& a, const QString& text)
{
    refuse_address(text, "--artnet", ARTNET_MAX_UNIVERSE, QStringLiteral("the card to listen through is --via"));
    a.artnet_set = universe_set_of(text, ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE, "--artnet");
    // Listening to Art-Net is kept apart from sending it: here the option's value is a universe
    // and goes to artnet_universe, while for the output commands --artnet holds a host and the
    // universe comes from --universe.
    a.artnet_universe = a.artnet_set.first();
}

// A set where one universe is taken: "the loop test sends to one universe: --sacn 1, not 1-4".
void refuse_set(const UniverseSet& set, const char* option, const char* why)
{
    // A set of one passes, and so does the empty set of an option that was not given, so callers
    // need not ask first whether it was.
    if (set.size() > 1)
        throw UsageError(QStringLiteral("%1: %2 %3, not %4").arg(QLatin1String(why), QLatin1String(option)).arg(set.first()).arg(set.text()));
}

// loop --in: sacn:U, artnet:U or enttec-pro:PORT.
void read_loop_input(CheckArguments& a, const QString& typed)
{
    const QString given = typed.trimmed();
    // Only the first colon separates, so a port name may hold colons of its own. With no colon the
    // index is -1: left(-1) gives the whole text as the kind, `what` stays empty, and the last
    // branch refuses the input.
    const qsizetype colon = given.indexOf(QLatin1Char(':'));
    const QString kind = given.left(colon).toLower();
    const QString what = colon < 0 ? QString() : given.mid(colon + 1).trimmed();
    if (kind == QLatin1String("sacn") && !what.isEmpty()) {
        a.loop_in = LoopInput::Sacn;
        // The universe goes through whole_number, so a set such as "sacn:1-4" is refused: the test
        // listens on one universe. The kind was put in lower case above, so "SACN:3" is read as
        // universe 3.
        a.loop_in_universe = whole_number(what, QStringLiteral("--in sacn:UNIVERSE"), SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE);
    } else if (kind == QLatin1String("artnet") && !what.isEmpty()) {
        a.loop_in = LoopInput::ArtNet;
        a.loop_in_universe = whole_number(what, QStringLiteral("--in artnet:UNIVERSE"), ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE);
    } else if (kind == QLatin1String("enttec-pro") && !what.isEmpty()) {
        a.loop_in = LoopInput::EnttecPro;
        a.loop_in_port = what;
    } else {
        throw UsageError(QStringLiteral("--in takes sacn:UNIVERSE, artnet:UNIVERSE or enttec-pro:PORT, not \"%1\"").arg(typed));
    }
}

// The order of rows is the order of the help. A name that appears in several rows has a separate
// set of commands in each, and a row's reader must fill the fields that the checks for those
// commands look at: --loop, for example, sets survey_loop for a survey and loop_play for play.
const OptionRule OPTIONS[] = {
    // The output of set and sweep, and what goes with it.
    {"--artnet", nullptr, SET | SWEEP | PLAY | RDM | LOOP, "HOST",
     "Art-Net to a node's address or a broadcast address (always port 6454); a name is looked up when "
     "the output opens",
     [](CheckArguments& a, const QString& typed) {
         const QString host = typed.trimmed();
         // Two colons or more: an IPv6 address, which Art-Net has no place for.
         if (host.count(QLatin1Char(':')) > 1)
             throw UsageError(QStringLiteral("Art-Net goes over IPv4: --artnet %1 is an IPv6 address; give an IPv4 address or a "
                                             "name").arg(host));
         // A single colon followed by a number is taken for a port: "node:6454" is refused with
         // the advice to give "node" alone. This comes before the test for a dotted address, which
         // would only say that the address is wrong.
         if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0) {
             bool port = false;
             host.mid(colon + 1).toUInt(&port);
             if (port)
                 throw UsageError(QStringLiteral("Art-Net always uses port 6454; give the address alone (--artnet %1)").arg(host.left(colon)));
         }
         // Digits and dots are an address, never a name for the resolver.
         if (looks_dotted(host) && !parse_dotted_ipv4(host)) {
             // A number alone may be a universe given in the wrong place, where it is one.
             bool number = false;
             // "--artnet 5" is no address, but 5 is a possible Art-Net universe, so the message
             // adds that the universe is --universe 5. A number outside the universe range gets
             // the plain message without that hint.
             const uint value = host.toUInt(&number);
             const bool universe = number && value >= uint(ARTNET_MIN_UNIVERSE) && value <= uint(ARTNET_MAX_UNIVERSE);
             throw UsageError(QStringLiteral("--artnet \"%1\" is not an IPv4 address%2")
                                  .arg(host, universe ? QStringLiteral(": the universe is --universe ") + host : QString()));
         }
         // Compares the optional itself, not the value in it: a host name parses to an empty
         // optional, which is not equal to one that holds 0, so names pass and only the all-zero
         // address is refused.
         if (parse_dotted_ipv4(host) == std::optional<std::uint32_t>(0))
             throw UsageError(QStringLiteral("--artnet 0.0.0.0 is no target: give a node's address or a broadcast address"));
         a.artnet = host;
     }},
    {"--universe", nullptr, SET | SWEEP | PLAY | RDM | LOOP, "N",
     "the Art-Net universe, {artnet universes} (default 1), which is Port-Address N-1; set and sweep take a set "
     "such as 1-4,10, each frame to every universe of it",
     [](CheckArguments& a, const QString& text) {
         a.universe_set = universe_set_of(text, ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE, "--universe");
         // Only the number is stored here. Whether Art-Net is the output at all is asked later by
         // check_network_partners, since --universe may stand before --artnet on the line.
         a.universe = a.universe_set.first();
     }},
    {"--sacn", nullptr, SET | SWEEP | PLAY | LOOP, "UNIVERSE",
     "sACN (E1.31) universe {sacn universes}, to its multicast group 239.255.hi.lo; set and sweep take a set "
     "such as 1-4,10, each frame to every universe of it (the loop test one universe)",
     read_sacn},
    {"--to", nullptr, SET | SWEEP | PLAY | LOOP, "HOST",
     "sACN to this one receiver instead of the multicast group; a name is looked up when the output opens, as --artnet's",
     [](CheckArguments& a, const QString& typed) {
         // Any colon is refused, so neither an IPv6 address nor a port after the host gets
         // through. Text that does not look like a dotted address is kept as a name, and nothing
         // is looked up at this stage.
         const QString host = typed.trimmed();
         // Digits and dots are an address, never a name for the resolver.
         if (host.isEmpty() || (looks_dotted(host) && !parse_dotted_ipv4(host)) || host.contains(QLatin1Char(':')))
             throw UsageError(QStringLiteral("--to \"%1\" is not an IPv4 address").arg(typed));
         a.to = host;
     }},
    {"--via", nullptr, SET | SWEEP | PLAY, "ADDRESS", "sACN multicast through the card that has this address", read_via},
    {"--priority", nullptr, SET | SWEEP | PLAY | LOOP, "N", "the sACN priority, {priorities}",
     [](CheckArguments& a, const QString& text) {
         a.priority = whole_number(text, QStringLiteral("--priority"), 0, SACN_MAX_PRIORITY);
     }},
    {"--port", nullptr, SET | SWEEP | MONITOR | RDM | LOOP | RECORD | PLAY | SURVEY, "NAME", "a serial port, such as /dev/ttyUSB0 or COM3, driven as --mode says",
     [](CheckArguments& a, const QString& name) { a.port = name.trimmed(); }},
    // --mode means for each command what that command can do with a port.
    {"--mode", nullptr, SET | SWEEP | PLAY | LOOP, "MODE", "the driver: {modes}; with --device, in place of the one proposed", read_mode},
    {"--mode", nullptr, MONITOR | RECORD, "MODE", "the driver that reads the port's DMX input: {reading modes}", read_mode},
    {"--mode", nullptr, RDM | SURVEY, "MODE", "the driver that carries RDM on the port: {rdm modes}", read_mode},
    {"--udmx", nullptr, SET | SWEEP | PLAY | LOOP, nullptr, "the first Anyma uDMX on the USB bus",
     [](CheckArguments& a, const QString&) { a.udmx = true; }},
    {"--device", nullptr, SET | SWEEP | PLAY | LOOP, "LABEL",
     "an interface by its label as dmxcheck devices lists it, in its proposed mode",
     [](CheckArguments& a, const QString& label) { a.device = label.trimmed(); }},
    {"--ola", nullptr, SET | SWEEP | PLAY | RDM | LOOP, "UNIVERSE",
     "a universe of the running OLA daemon, {ola universes}, sent wherever OLA patches it; set and sweep take a set "
     "such as 1-4,10, each of which OLA must have",
     [](CheckArguments& a, const QString& text) {
         // The lowest universe is 0, unlike sACN's and Art-Net's. That is why the checks ask
         // a.ola.has_value() and never whether the number is zero.
         a.ola_set = universe_set_of(text, 0, OLA_MAX_UNIVERSE, "--ola");
         a.ola = a.ola_set.first();
     }},
    {"--ola-server", nullptr, SET | SWEEP | PLAY | UNIVERSES | RDM | LOOP | SURVEY, "HOST:PORT",
     "the OLA daemon to talk to, by IPv4 address or host name (default {ola server}); a name is looked up first",
     [](CheckArguments& a, const QString& text) {
         // An empty result means the text does not have the form HOST:PORT; a.ola_server then
         // keeps its default, because the exception leaves before the assignment.
         const std::optional<OlaServer> server = parse_ola_server(text);
         if (!server)
             throw UsageError(QStringLiteral("--ola-server takes HOST:PORT with an IPv4 address or a host name, not \"%1\"").arg(text));
         a.ola_server = *server;
     }},
    // Which part of a fixture RDM asks.
    {"--sub-device", "-d", RDM, "N",
     "ask the fixture's sub-device N, 1 to {sub-devices}, in place of its root device (info, address, identify, label, get)",
     [](CheckArguments& a, const QString& text) {
         // The narrowing to 16 bits comes after the range check, so no larger number can wrap
         // round into a valid one. The root device is asked by leaving the option out, not by
         // giving 0.
         a.rdm_sub_device = std::uint16_t(whole_number(text, QStringLiteral("--sub-device"), 1, RDM_MAX_SUB_DEVICE));
     }},
    // The levels of a set.
    {"--all", nullptr, SET, "N", "every channel at N, {levels} (in place of a LIST)",
     [](CheckArguments& a, const QString& text) { a.all = whole_number(text, QStringLiteral("--all"), 0, MAX_LEVEL); }},
    {"--pattern", nullptr, SET, "NAME",
     "send a test pattern in place of levels: universe-id, each universe's frame naming its universe (a monitor "
     "that hears it on another universe sees the patch crossed)",
     [](CheckArguments& a, const QString& text) {
         if (text.trimmed() != QLatin1String("universe-id"))
             throw UsageError(QStringLiteral("--pattern is universe-id, not \"%1\"").arg(text));
         a.universe_ids = true;
     }},
    {"--intensity-only", nullptr, SET, nullptr,
     "with --patch: only the slots the fixtures call intensity (SLOT_INFO) go to the level (--all N, default 255); "
     "the others stay at 0, so no control channel is pushed to full",
     [](CheckArguments& a, const QString&) { a.intensity_only = true; }},
    {"--patch", nullptr, SET, "FILE.json", "a survey's JSON (dmxcheck survey --out), whose fixtures say which slots are intensity",
     [](CheckArguments& a, const QString& text) { a.patch = text; }},
    {"--hold", nullptr, SET, "SECONDS", "keep the look alive that long, up to {hold}, then all channels 0",
     [](CheckArguments& a, const QString& text) { a.hold = time_in_seconds(text, "--hold", MAX_HOLD_SECONDS); }},
    {"--leave-on", nullptr, SET, nullptr, "with --hold: leave the look on once the hold has run its time",
     [](CheckArguments& a, const QString&) { a.leave_on = true; }},
    // A survey.
    {"--universes", nullptr, SURVEY, "SET", "sACN universes to listen to besides those the sources announce, such as 1-4,10",
     [](CheckArguments& a, const QString& text) {
         // Kept apart from sacn_set, which belongs to the commands that send or listen through
         // --sacn; a survey has no --sacn.
         a.survey_universes = universe_set_of(text, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, "--universes");
     }},
    {"--ola", nullptr, SURVEY, nullptr, "ask the running OLA daemon too: its universes, and RDM on each",
     [](CheckArguments& a, const QString&) { a.survey_ola = true; }},
    {"--loop", nullptr, SURVEY, nullptr,
     "a short loop test on each node output with a way back (an input of a node); its fixtures take the test frames",
     [](CheckArguments& a, const QString&) { a.survey_loop = true; }},
    {"--wait", nullptr, SURVEY, "SECONDS", "how long to poll for nodes and listen for announcements, {survey wait}", read_wait},
    {"--out", nullptr, SURVEY, "FILE", "the report written, one HTML page, its JSON beside it (FILE with .json)",
     [](CheckArguments& a, const QString& text) { a.out = text; }},
    {"--compare", nullptr, SURVEY, "OLD.json", "an earlier survey's JSON: the report says what changed since",
     [](CheckArguments& a, const QString& text) { a.compare = text; }},
    {"--leave-on", nullptr, PLAY, nullptr, "leave the last look on once the file has played (default: all channels 0)",
     [](CheckArguments& a, const QString&) { a.leave_on = true; }},
    // A sweep.
    {"--delay", nullptr, SWEEP, "MS", "time per channel in milliseconds, {delays}",
     [](CheckArguments& a, const QString& text) {
         a.delay = std::chrono::milliseconds(whole_number(text, QStringLiteral("--delay"), MIN_SCAN_DELAY_MS, MAX_DELAY_MS));
     }},
    {"--channels", nullptr, SWEEP, "A-B", "the channels to sweep, one range (default {channels})",
     [](CheckArguments& a, const QString& text) {
         // Catches what channel_range would also refuse, but with a message about the real
         // mistake: "1-16,20" is a list, and a sweep takes one range. Blanks at the two ends are
         // trimmed first and do no harm.
         if (text.contains(QLatin1Char(',')) || text.trimmed().contains(QLatin1Char(' ')))
             throw UsageError(QStringLiteral("--channels takes one range such as 1-16, not \"%1\"").arg(text));
         // Both ends are assigned at once from the pair, counted from 1 as typed. If channel_range
         // throws, neither of them changes.
         std::tie(a.first_channel, a.last_channel) = channel_range(text.trimmed(), text);
     }},
    {"--across", nullptr, SWEEP, "HOW",
     "with a set of universes: together (each channel lit on every universe at once, the default) or in-turn "
     "(channel 1 to the last of the first universe, then the next; the others dark)",
     [](CheckArguments& a, const QString& text) {
         const QString how = text.trimmed();
         if (how != QLatin1String("together") && how != QLatin1String("in-turn"))
             throw UsageError(QStringLiteral("--across is together or in-turn, not \"%1\"").arg(text));
         a.in_turn = how == QLatin1String("in-turn");
     }},
    {"--passes", nullptr, SWEEP, "N", "how many times to sweep, {passes}",
     [](CheckArguments& a, const QString& text) { a.passes = whole_number(text, QStringLiteral("--passes"), 1, MAX_PASSES); }},
    // Listening.
    {"--sacn", nullptr, MONITOR | RECORD, "UNIVERSE", "the sACN universe to listen to, {sacn universes}, or a set such as 1-4,10", read_sacn_listened},
    {"--artnet", nullptr, MONITOR | RECORD, "UNIVERSE", "the Art-Net universe to listen to, {artnet universes}, or a set such as 1-4,10",
     read_artnet_listened},
    {"--via", nullptr, NODES | SOURCES | MONITOR | RECORD | SNAPSHOT | DIFF | SURVEY, "ADDRESS",
     "poll or listen through the card that has this address (default: every card that is up but the "
     "loopback)",
     read_via},
    {"--wait", nullptr, NODES, "SECONDS", "how long to wait for answers, {nodes wait}", read_wait},
    {"--wait", nullptr, SOURCES, "SECONDS",
     "how long to listen, {sources wait}", read_wait},
    // A snapshot.
    {"--sacn", nullptr, SNAPSHOT | DIFF, "UNIVERSE", "the sACN universes whose look is taken: one, or a set such as 1-4,10",
     read_sacn_listened},
    {"--artnet", nullptr, SNAPSHOT | DIFF, "UNIVERSE", "the Art-Net universes whose look is taken: one, or a set such as 1-4,10",
     read_artnet_listened},
    {"--wait", nullptr, SNAPSHOT | DIFF, "SECONDS",
     "how long to listen at most, {snapshot wait}: the look is taken as soon as every universe has been heard", read_wait},
    {"--out", nullptr, SNAPSHOT, "FILE", "the file the snapshot is written to, as JSON",
     [](CheckArguments& a, const QString& text) { a.out = text; }},
    {"--out", nullptr, RECORD, "FILE", "the capture file written, pcapng, which Wireshark and tshark open",
     [](CheckArguments& a, const QString& text) { a.out = text; }},
    // Playing back.
    {"--map", nullptr, PLAY, "A=B,...",
     "play recorded universe A to universe B of OUTPUT, such as 1=11,2=12 (default: each to the same number)",
     [](CheckArguments& a, const QString& text) {
         try {
             // The last argument is the option's name for the messages. Errors are turned from
             // DMXError to UsageError as in universe_set_of.
             a.universe_map = read_universe_map(text, SACN_MAX_UNIVERSE, QStringLiteral("--map"));
         } catch (const DMXError& error) {
             throw UsageError(error.message());
         }
     }},
    {"--speed", nullptr, PLAY, "X", "play X times as fast, {speeds}",
     [](CheckArguments& a, const QString& text) {
         bool ok = false;
         const double speed = text.trimmed().toDouble(&ok);
         if (!ok || speed < PLAY_SLOWEST || speed > PLAY_FASTEST)
             throw UsageError(QStringLiteral("--speed takes %1 to %2, not \"%3\"").arg(PLAY_SLOWEST).arg(PLAY_FASTEST).arg(text));
         a.speed = speed;
     }},
    {"--loop", nullptr, PLAY, nullptr, "start again at the end, until Ctrl+C (a snapshot: hold it until then)",
     [](CheckArguments& a, const QString&) { a.loop_play = true; }},
    {"--duration", nullptr, MONITOR | RECORD, "SECONDS", "end after that long, up to {duration} (default: at Ctrl+C)",
     [](CheckArguments& a, const QString& text) { a.duration = time_in_seconds(text, "--duration", MAX_DURATION_SECONDS); }},
    // A loop test.
    {"--in", nullptr, LOOP, "INPUT",
     "where the frames come back: sacn:UNIVERSE, artnet:UNIVERSE or enttec-pro:PORT (an Enttec Pro's DMX input)",
     read_loop_input},
    {"--via", nullptr, LOOP, "ADDRESS",
     "listen through the card that has this address, and send sACN multicast through it (default: every card "
     "that is up, for Art-Net but the loopback)",
     read_via},
    {"--frames", nullptr, LOOP, "N", "how many test frames to send, {frames}",
     [](CheckArguments& a, const QString& text) {
         a.frames = whole_number(text, QStringLiteral("--frames"), 1, int(LOOP_MAX_FRAMES));
     }},
    {"--rate", nullptr, LOOP, "FPS", "test frames a second, {rates}",
     [](CheckArguments& a, const QString& text) {
         bool ok = false;
         const double rate = text.trimmed().toDouble(&ok);
         // As in time_in_seconds, !(rate > 0) also refuses "nan", which would slip past rate <= 0.
         // Zero is refused too, since a rate of zero frames a second would never send the next
         // one.
         if (!ok || !(rate > 0) || rate > LOOP_MAX_RATE)
             throw UsageError(QStringLiteral("--rate takes frames a second above 0 and up to %1, not \"%2\"").arg(LOOP_MAX_RATE).arg(text));
         a.rate = rate;
     }},
    {"--json", nullptr, DEVICES | NODES | SOURCES | MONITOR | UNIVERSES | RDM | LOOP | SURVEY, nullptr,
     "print one JSON value instead of lines", [](CheckArguments& a, const QString&) { a.json = true; }},
    // Every command; answered before the rest of the line is read.
    {"--help", "-h", ANY, nullptr, "show the help: after a command, that command's alone", nullptr},
    {"--version", "-V", ANY, nullptr, "print the program's name and version", nullptr},
};

// The row of `name` for `command`, else any row of `name` (one that `command` does not take), else none.
const OptionRule* option_rule(const QString& name, CheckCommand command)
{
    // Remembers a row with the right name but other commands. It lets the caller tell an option
    // that is known but does not go with this command from one that does not exist; a null result
    // means only the latter.
    const OptionRule* other = nullptr;
    for (const OptionRule& rule : OPTIONS) {
        if (name != QLatin1String(rule.name) && !(rule.short_name && name == QLatin1String(rule.short_name)))
            continue;
        // The first row that fits wins, and for the current table it is the only one. If two rows
        // of one name shared a command, the later one could never be reached.
        if (rule.commands & command_bit(command))
            return &rule;
        other = &rule;
    }
    return other;
}

CheckCommand read_command(const QString& word)
{
    // The words are gathered along the way for nearest(), which is asked only when the loop has
    // run to its end, so by then the list is complete.
    QStringList names;
    for (const CheckCommand command : COMMANDS) {
        if (word == command_name(command))
            return command;
        names << command_name(command);
    }
    throw UsageError(QStringLiteral("unknown command %1%2").arg(word, nearest(word, names)));
}

// What the options cannot say one by one, command by command: where the run goes, and which
// options go together. An option that goes with one output only is refused with any other,
// whatever value it is given (the value it would have by default too).
struct Given {
    // A reference to the parser's own set, so a Given must not outlive it; check_together builds
    // one for the length of its call. The set holds long names only, so the checks find "-d" under
    // "--sub-device".
    const QSet<QString>& names;
    bool levels = false; // a channel list was given
    // True when at least one of the names was on the line. It tells what was typed, which the
    // fields cannot always do: a.universe, for one, has a default and looks the same when the
    // option was left out.
    bool any(std::initializer_list<const char*> options) const
    {
        return std::any_of(options.begin(), options.end(), [&](const char* name) { return names.contains(QLatin1String(name)); });
    }
};

// `option` was given without the option it belongs to: "--universe goes with --artnet".
void needs_partner(const Given& given, const char* option, bool partner_given, const char* partner)
{
    // `partner_given` is worked out by the caller, so the partner may be one option or a choice of
    // several. "--universe 1" without --artnet is refused even though 1 is the default, because
    // the option's presence counts and not its value.
    if (given.any({option}) && !partner_given)
        throw UsageError(QStringLiteral("%1 goes with %2").arg(QLatin1String(option), QLatin1String(partner)));
}

// The options that belong to the Art-Net and OLA outputs.
void check_network_partners(const CheckArguments& a, const Given& given)
{
    needs_partner(given, "--ola-server", a.ola.has_value(), "--ola");
    needs_partner(given, "--universe", !a.artnet.isEmpty(), "--artnet");
}

// rdm: one line that carries RDM, and its options alone.
void check_rdm(const CheckArguments& a, const Given& given)
{
    // The readers take a set for --universe and --ola because set and sweep allow one; commands
    // that address one universe have to turn a larger set away here.
    refuse_set(a.universe_set, "--universe", "RDM goes to one universe of a node");
    refuse_set(a.ola_set, "--ola", "RDM goes to one universe");
    if (given.any({"--sub-device"}) && (a.rdm_action == RdmAction::Discover || a.rdm_action == RdmAction::Patch))
        throw UsageError(QStringLiteral("--sub-device goes with info, address, identify, label and get: discover and patch take in "
                                        "every sub-device"));
    // Adding the three as 0 or 1 refuses none as well as two or more. The message takes the
    // outputs from rdm_outputs() and keeps only what follows its first "over ", so that the list
    // is not spelled out a second time.
    if (int(!a.artnet.isEmpty()) + int(!a.port.isEmpty()) + int(a.ola.has_value()) != 1)
        throw UsageError(QStringLiteral("choose where RDM goes: ") + rdm_outputs().section(QStringLiteral("over "), 1));
    // A port alone does not say how to drive it. This comes before the look at the mode itself, so
    // a missing mode gets the list of modes that carry RDM.
    if (!a.port.isEmpty() && !a.mode)
        throw UsageError(QStringLiteral("--port needs --mode ") + mode_option_names(&DriverMode::carries_rdm));
    // The pointer is null when no mode was given, which is no mistake for the other two outputs. A
    // mode that cannot carry RDM is named by its console wording.
    if (const DriverMode* mode = a.mode ? &driver_mode(*a.mode) : nullptr; mode && !mode->carries_rdm)
        throw UsageError(carries_no_rdm(QLatin1String(mode->console)) + QStringLiteral(": ") + rdm_outputs());
    needs_partner(given, "--mode", !a.port.isEmpty(), "--port");
    check_network_partners(a, given);
}

// monitor: one thing listened to; a DMX input only through a mode that reads one.
void check_monitor(const CheckArguments& a, const Given& given)
{
    if (int(a.sacn.has_value()) + int(a.artnet_universe.has_value()) + int(!a.port.isEmpty()) != 1)
        throw UsageError(QStringLiteral("choose what to monitor: --sacn UNIVERSE, --artnet UNIVERSE or --port NAME --mode %1")
                             .arg(mode_option_names(true)));
    // Reached with exactly one input chosen. A port passes only with a mode that reads DMX input;
    // a missing mode and one that only sends get the same message.
    if (const DriverMode* mode = a.mode ? &driver_mode(*a.mode) : nullptr; !a.port.isEmpty() && !(mode && mode->reads_input))
        throw UsageError(QStringLiteral("a port is monitored through an Enttec Pro's DMX input: --port NAME --mode %1")
                             .arg(mode_option_names(true)));
    needs_partner(given, "--mode", !a.port.isEmpty(), "--port");
    if (given.any({"--via"}) && !a.port.isEmpty())
        throw UsageError(QStringLiteral("--via goes with --sacn or --artnet"));
}

// loop: where the frames come back, on another port than they go out on.
void check_loop_input(const CheckArguments& a, const Given& given)
{
    if (!a.loop_in)
        throw UsageError(QStringLiteral("choose where the frames come back: --in sacn:UNIVERSE, artnet:UNIVERSE or enttec-pro:PORT"));
    // Choosing a network card makes no sense when the frames come back over a serial port,
    // whatever output they leave by.
    if (a.loop_in == LoopInput::EnttecPro && given.any({"--via"}))
        throw UsageError(QStringLiteral("--via goes with an sACN or Art-Net input"));
    // Both names were trimmed when they were read, so they are compared as plain text. With
    // another output a.port is empty, and the test is skipped.
    if (a.loop_in == LoopInput::EnttecPro && !a.port.isEmpty() && a.port == a.loop_in_port)
        throw UsageError(QStringLiteral("the frames go out on %1: they come back on another port").arg(a.port));
}

// set, sweep and loop: one output, and its options alone.
void check_output(const CheckArguments& a, const Given& given)
{
    // Each way out counts 1 when its field is filled, and the sum must be 1. The optionals are
    // asked for a value and the texts for not being empty, because universe 0 of OLA is a valid
    // choice.
    const int outputs = int(!a.artnet.isEmpty()) + int(a.sacn.has_value()) + int(!a.port.isEmpty()) + int(a.udmx) +
                        int(!a.device.isEmpty()) + int(a.ola.has_value());
    if (outputs != 1)
        throw UsageError(QStringLiteral(
            "choose one output: --artnet HOST, --sacn UNIVERSE, --port NAME --mode MODE, --udmx, --device LABEL or --ola UNIVERSE"));
    check_network_partners(a, given);
    if (a.command == CheckCommand::Loop)
        refuse_set(a.ola_set, "--ola", "the loop test sends to one universe");
    // a.in_turn is true only after "--across in-turn". With fewer than two universes there is no
    // next one to go on to, so that order would mean nothing.
    if (a.in_turn && a.output_universes().size() < 2)
        throw UsageError(QStringLiteral("--across goes with a set of universes, such as --sacn 1-4"));
    if (a.command == CheckCommand::Loop) {
        refuse_set(a.sacn_set, "--sacn", "the loop test sends to one universe");
        refuse_set(a.universe_set, "--universe", "the loop test sends to one universe");
    }
    // In a loop test --via is left out of this rule, since there it also chooses the card that
    // listens, which is useful with outputs other than sACN. For the other commands it only steers
    // sACN multicast.
    if (a.command == CheckCommand::Loop) { // --via is the card listened through, whatever the output
        if (given.any({"--to", "--priority"}) && !a.sacn)
            throw UsageError(QStringLiteral("--to and --priority go with --sacn"));
    } else if (given.any({"--to", "--via", "--priority"}) && !a.sacn) {
        throw UsageError(QStringLiteral("--to, --via and --priority go with --sacn"));
    }
    // One receiver and the multicast group exclude each other, except in a loop test, where --to
    // can name the receiver while --via names the card listened through.
    if (!a.to.isEmpty() && !a.via.isEmpty() && a.command != CheckCommand::Loop)
        throw UsageError(QStringLiteral("--to sends to one receiver, --via to the multicast group: choose one"));
    // Only --port demands a mode: with --device the proposed mode serves unless --mode replaces
    // it, so the last check accepts --mode beside either of the two.
    if (!a.port.isEmpty() && !a.mode)
        throw UsageError(QStringLiteral("--port needs --mode ") + mode_option_names());
    needs_partner(given, "--mode", !a.port.isEmpty() || !a.device.isEmpty(), "--port or --device");
}

// set: the levels one way, and --leave-on only after a hold.
void check_levels(const CheckArguments& a, const Given& given)
{
    needs_partner(given, "--patch", a.intensity_only, "--intensity-only");
    // This way of setting levels is checked on its own and returns early. The rule further down,
    // that --all or a list must be given, would refuse a line without --all, which here is allowed
    // and means 255.
    if (a.intensity_only) {
        if (a.patch.isEmpty())
            throw UsageError(QStringLiteral("--intensity-only needs --patch FILE.json: a survey's JSON, which says which slots are intensity"));
        if (given.levels || a.universe_ids)
            throw UsageError(QStringLiteral("--intensity-only sets the intensity slots alone: give the level as --all N, or none for 255"));
        // Counts the universes of whichever output was chosen, so it holds for --sacn, --universe
        // and --ola alike.
        if (a.output_universes().size() > 1)
            throw UsageError(QStringLiteral("--intensity-only goes to one universe: its fixtures' slots are that universe's"));
        needs_partner(given, "--leave-on", a.hold.has_value(), "--hold");
        return;
    }
    if (a.universe_ids) {
        if (a.all || given.levels)
            throw UsageError(QStringLiteral("--pattern universe-id takes the place of the levels: give it alone, without --all or a list"));
        // The pattern writes a universe's own number into its frame, so it needs an output that
        // has numbered universes; a serial port, the uDMX and --device have none to name.
        if (!a.sacn && a.artnet.isEmpty() && !a.ola)
            throw UsageError(QStringLiteral("--pattern universe-id goes over --sacn, --artnet or --ola: the universes it names are theirs"));
    } else if (a.all.has_value() == given.levels) {
        throw UsageError(QStringLiteral("give the levels as --all N or as a channel list such as 1-16@255,20@128"));
    }
    // Reached by plain levels and by the pattern; the branch for intensity makes the same test
    // before it returns.
    needs_partner(given, "--leave-on", a.hold.has_value(), "--hold");
}

// snapshot and diff: the universes listened to one way; a snapshot's file; diff's files.
void check_snapshot(const CheckArguments& a, const Given& given)
{
    // True when something live is to be heard. The rules for both commands are built on this and
    // on the number of files.
    const bool network = a.sacn.has_value() || a.artnet_universe.has_value();
    if (a.sacn && a.artnet_universe)
        throw UsageError(QStringLiteral("listen to one protocol: --sacn SET or --artnet SET"));
    if (a.command == CheckCommand::Snapshot) {
        if (!network)
            throw UsageError(QStringLiteral("choose what to take the look of: --sacn SET or --artnet SET"));
        if (a.out.isEmpty())
            throw UsageError(QStringLiteral("snapshot needs --out FILE: the file it writes"));
        // Bare words are collected for snapshot only so that they can be refused here with a
        // pointer to --out, which is what somebody who types a file name most likely needs.
        if (!a.files.isEmpty())
            throw UsageError(QStringLiteral("unexpected argument \"%1\": the file written is --out FILE").arg(a.files.first()));
        return;
    }
    // Three tests leave two valid shapes: one file with a live set, or two files without one. The
    // more telling messages come first, and the general one is left for no file or more than two.
    if (a.files.size() == 2 && network)
        throw UsageError(QStringLiteral("diff compares two files, or one file with what is live (--sacn SET or --artnet SET): not both"));
    if (a.files.size() == 1 && !network)
        throw UsageError(QStringLiteral("diff FILE compares with what is live: give --sacn SET or --artnet SET, or a second file"));
    if (a.files.isEmpty() || a.files.size() > 2)
        throw UsageError(QStringLiteral("diff takes one snapshot file and --sacn SET or --artnet SET, or two snapshot files"));
    // Reached without a network only when two files are compared. Nothing is listened to then, so
    // a card or a waiting time would have no effect.
    if (!network && (given.any({"--via"}) || given.any({"--wait"})))
        throw UsageError(QStringLiteral("--via and --wait go with what is live: --sacn SET or --artnet SET"));
}

// record: what the monitor would listen to, and the file it writes.
void check_record(const CheckArguments& a, const Given& given)
{
    // The same count as in check_monitor, made first so that the message speaks of recording.
    // check_monitor then adds the rules on the port's mode and on --via, its own count being
    // already met.
    if (int(a.sacn.has_value()) + int(a.artnet_universe.has_value()) + int(!a.port.isEmpty()) != 1)
        throw UsageError(QStringLiteral("choose what to record: --sacn SET, --artnet SET or --port NAME --mode %1")
                             .arg(mode_option_names(true)));
    check_monitor(a, given);
    if (a.out.isEmpty())
        throw UsageError(QStringLiteral("record needs --out FILE: the capture file it writes"));
    if (!a.files.isEmpty())
        throw UsageError(QStringLiteral("unexpected argument \"%1\": the file written is --out FILE").arg(a.files.first()));
}

// play: one file, one output.
void check_play(const CheckArguments& a, const Given& given)
{
    // The number of files is settled before the output, so "play" alone asks for the file first.
    // The words were gathered without a limit by the parser, and this is where their number is
    // judged.
    if (a.files.size() != 1)
        throw UsageError(a.files.isEmpty() ? QStringLiteral("play needs the FILE to play: a capture (pcap, pcapng) or a snapshot")
                                           : QStringLiteral("play takes one FILE, not %1").arg(a.files.size()));
    check_output(a, given);
}

// Runs once, after all options have been read, so the order of options on the line does not
// matter. Each command has its own case and there is no default, so a compiler that warns about
// unhandled enum values can point out a new command left out here.
void check_together(const CheckArguments& a, const QSet<QString>& names, bool levels_given)
{
    const Given given{names, levels_given};
    switch (a.command) {
    case CheckCommand::Devices:
    case CheckCommand::Nodes:
    case CheckCommand::Sources:
    case CheckCommand::Universes: return;
    case CheckCommand::Rdm: return check_rdm(a, given);
    case CheckCommand::Monitor: return check_monitor(a, given);
    case CheckCommand::Snapshot:
    case CheckCommand::Diff: return check_snapshot(a, given);
    case CheckCommand::Record: return check_record(a, given);
    case CheckCommand::Play: return check_play(a, given);
    case CheckCommand::Survey:
        // In a survey --ola is a switch stored in survey_ola, not the universe in a.ola, so
        // check_network_partners would ask the wrong field. A survey without any port is allowed,
        // unlike rdm without an output.
        needs_partner(given, "--ola-server", a.survey_ola, "--ola");
        needs_partner(given, "--mode", !a.port.isEmpty(), "--port");
        if (!a.port.isEmpty() && !(a.mode && driver_mode(*a.mode).carries_rdm))
            throw UsageError(QStringLiteral("--port needs --mode ") + mode_option_names(&DriverMode::carries_rdm) +
                             QStringLiteral(": the survey reads its line over RDM"));
        return;
    case CheckCommand::Loop:
        check_loop_input(a, given);
        return check_output(a, given);
    case CheckCommand::Sweep: return check_output(a, given);
    case CheckCommand::Set:
        // The output comes first because check_levels builds on it: it counts the output's
        // universes and asks which kind of output was chosen.
        check_output(a, given);
        return check_levels(a, given);
    }
}

} // namespace

// Takes the words after the program's name, the command first. Help and version return early with
// only their own fields filled, so the caller has to look at those before it uses the command or
// anything else in the result.
CheckArguments read_check_arguments(const QStringList& arguments)
{
    CheckArguments result;
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    const QString first = arguments.first();
    const auto is_help = [](const QString& word) { return word == QLatin1String("--help") || word == QLatin1String("-h"); };
    const auto is_version = [](const QString& word) { return word == QLatin1String("--version") || word == QLatin1String("-V"); };
    // "help [COMMAND]" and "--help [COMMAND]": the help, that command's alone when one is named.
    if (first == QLatin1String("help") || is_help(first)) {
        // Only the word right after it is looked at, and an unknown command there is an error.
        // With no word, help_command stays as it was, which means the help for everything.
        result.help = true;
        if (arguments.size() > 1)
            result.help_command = read_command(arguments[1]);
        return result;
    }
    if (is_version(first)) {
        result.version = true;
        return result;
    }
    result.command = read_command(first);
    // "--" ends the options: what follows is taken as words, "-Spot" a label, "--help" too.
    const qsizetype options_end = std::max<qsizetype>(arguments.indexOf(QStringLiteral("--")), -1);
    // Only the words before "--" are searched for --help and --version, so "set -- --help" does
    // not ask for help. With no "--" on the line the whole of it is searched.
    const auto options = options_end < 0 ? arguments : arguments.mid(0, options_end);
    // "COMMAND ... --help": that command's help, whatever else the line holds.
    if (std::any_of(options.begin(), options.end(), is_help)) {
        result.help = true;
        result.help_command = result.command;
        return result;
    }
    if (std::any_of(options.begin(), options.end(), is_version)) {
        result.version = true;
        return result;
    }
    
    // Holds the long names of the options seen so far. It catches doubles and later tells the
    // checks what was typed.
    QSet<QString> given;
    bool levels_given = false;
    // Kept aside until the loop is over, so that the words of an rdm line are read in one go even
    // with options standing between them.
    QStringList rdm_words;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Passes over the separator itself. The index cannot jump past it while taking a value,
        // because a word that begins with "--" is not accepted as a value from the next place.
        if (i == options_end)
            continue;
        // Before the separator a leading dash makes an option; after it everything is a word. A
        // channel list such as "1-16@255" begins with a digit and is not mistaken for an option.
        if (!argument.startsWith(QLatin1Char('-')) || (options_end >= 0 && i > options_end)) {
            if (result.command == CheckCommand::Rdm) {
                rdm_words << argument;
                continue;
            }
            // These commands take file names. They are gathered here without counting, since how
            // many are right depends on the options, which may still follow.
            if (result.command == CheckCommand::Diff || result.command == CheckCommand::Snapshot ||
                result.command == CheckCommand::Record || result.command == CheckCommand::Play) {
                result.files << argument;
                continue;
            }
            // "set 1@255 2@128" arrives as two words, most likely one list cut at a blank by the
            // shell, so the message explains the commas. Other surplus words get the plain message
            // below.
            if (result.command == CheckCommand::Set && levels_given && argument.contains(QLatin1Char('@')))
                throw UsageError(QStringLiteral("unexpected argument \"%1\": the channel list is one argument, its items "
                                                "separated by commas, such as 1-16@255,20@128")
                                     .arg(argument));
            if (result.command != CheckCommand::Set || levels_given)
                throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(argument));
            result.levels = parse_channel_levels(argument);
            levels_given = true;
            continue;
        }
        // "--option=value" as well as "--option value".
        std::optional<QString> inline_value;
        QString name = argument;
        // Only the first "=" divides, so "--map=1=11" is --map with the value "1=11". The index
        // must be above 2, so that "--=x" is not split into an empty name; short options are not
        // split at all.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) && equals > 2) {
            name = argument.left(equals);
            inline_value = argument.mid(equals + 1);
        }
        const OptionRule* rule = option_rule(name, result.command);
        if (!rule) {
            // Long names only, a name with several rows appearing several times; the list serves
            // nothing but the suggestion in the message.
            QStringList names;
            for (const OptionRule& known : OPTIONS)
                names << QLatin1String(known.name);
            throw UsageError(QStringLiteral("unknown option %1%2").arg(name, nearest(name, names)));
        }
        // An output that cannot carry RDM has an explanation of its own, which must come before
        // the general refusal below or it would never be shown.
        if (!(rule->commands & command_bit(result.command)) && result.command == CheckCommand::Rdm && !no_rdm_output(name).isEmpty())
            throw UsageError(no_rdm_output(name));
        if (!(rule->commands & command_bit(result.command)))
            throw UsageError(QStringLiteral("%1 does not go with %2").arg(name, command_name(result.command)));
        // An option is itself by its short name too: "-d 1 --sub-device 2" gives it twice.
        const QString long_name = QLatin1String(rule->name);
        // Refused even when both values are the same, so that no value silently replaces another.
        // The row's long name is the key, whichever spelling was typed.
        if (given.contains(long_name))
            throw UsageError(QStringLiteral("%1 is given twice").arg(long_name));
        given.insert(long_name);
        QString value;
        // Without "=" the next word is the value unless it begins with "--", and the index moves
        // on so that it is not read again. One dash is allowed, so "--device -Spot" gives a label;
        // a value that begins with two dashes has to be written after "=".
        if (rule->value) {
            // A blank value, or the next option where the value should be, is no value.
            if (inline_value)
                value = *inline_value;
            else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
                value = arguments[++i];
            // Catches "--out=", a blank in quotes, an option at the end of the line and one
            // followed directly by another option, all of which leave the value empty.
            if (value.trimmed().isEmpty())
                throw UsageError(name + QStringLiteral(" needs a value"));
        } else if (inline_value) {
            throw UsageError(name + QStringLiteral(" takes no value"));
        }
        // The value goes over as typed, blanks included, and each reader trims if it needs to. The
        // null readers are not reached: a plain --help was answered above, and "--help=x" has just
        // been refused because that row takes no value.
        rule->read(result, value);
    }
    // Comes before check_together because check_rdm looks at the RDM action, which no option row
    // sets.
    if (result.command == CheckCommand::Rdm)
        read_rdm_words(result, rdm_words);
    check_together(result, given, levels_given);
    return result;
}

// Gives pairs of channel and level, the channels counted from 0 and in ascending order, each at
// most once. "1-3@255,2@0" gives 0 at 255, 1 at 0 and 2 at 255: where items overlap, the later one
// wins.
std::vector<std::pair<int, int>> parse_channel_levels(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw UsageError(QStringLiteral("the channel list is empty"));
    // A map, so that a later item overwrites an earlier one for the same channel and the result
    // comes out sorted whatever the order typed.
    std::map<int, int> levels;
    const QStringList items = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        // Where an item is missing, say where: a list cut at a blank by the shell ends with a comma.
        if (item.isEmpty() && i == items.size() - 1)
            throw UsageError(QStringLiteral("the channel list \"%1\" ends with a comma: a blank after a comma splits the list "
                                            "into two arguments; quote it or leave the blank out, such as 1-16@255,20@128")
                                 .arg(text.trimmed()));
        if (item.isEmpty())
            throw UsageError(QStringLiteral("the channel list \"%1\" has an empty item between two commas").arg(text.trimmed()));
        // "1@255 2@128" within one argument has a blank and two @ signs, which points to a
        // forgotten comma. The general message below would not say so.
        if (item.contains(QLatin1Char(' ')) && item.count(QLatin1Char('@')) > 1)
            throw UsageError(QStringLiteral("\"%1\" holds more than one item: separate them with commas, such as 1-16@255,20@128")
                                 .arg(item));
        // Exactly one @ is needed. "@255" passes this test with an empty channel, which
        // channel_range then refuses, and "5@" fails at the empty level.
        const qsizetype at = item.indexOf(QLatin1Char('@'));
        if (item.isEmpty() || at < 0 || item.indexOf(QLatin1Char('@'), at + 1) >= 0)
            throw UsageError(QStringLiteral("\"%1\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL").arg(item));
        const auto [first, last] = channel_range(item.left(at), item);
        bool ok = false;
        const QString level_text = item.mid(at + 1);
        const int level = level_text.toInt(&ok);
        if (!ok || level < 0 || level > MAX_LEVEL)
            throw UsageError(QStringLiteral("level \"%1\" in \"%2\" is not a level from 0 to 255").arg(level_text, item));
        // Both ends are included. Typed channels run from 1 to 512 and stored ones from 0 to 511,
        // so taking 1 off fits the index of a slot in the frame.
        for (int channel = first; channel <= last; ++channel)
            levels[channel - 1] = level;
    }
    return {levels.begin(), levels.end()};
}

QString mode_option_name(DriverModeId driver_mode)
{
    // The leading :: is needed because the parameter has the same name as the function and hides
    // it. A mode without an option word gives an empty string.
    const DriverMode& mode = ::driver_mode(driver_mode);
    return mode.option ? QString::fromLatin1(mode.option) : QString();
}

// The only place where the command words are spelled: read_command compares with them and the help
// prints them. The switch has no default, and the empty string after it serves only a value
// outside the enum.
QString command_name(CheckCommand command)
{
    switch (command) {
    case CheckCommand::Devices:
        return QStringLiteral("devices");
    case CheckCommand::Set:
        return QStringLiteral("set");
    case CheckCommand::Sweep:
        return QStringLiteral("sweep");
    case CheckCommand::Nodes:
        return QStringLiteral("nodes");
    case CheckCommand::Sources:
        return QStringLiteral("sources");
    case CheckCommand::Monitor:
        return QStringLiteral("monitor");
    case CheckCommand::Universes:
        return QStringLiteral("universes");
    case CheckCommand::Rdm:
        return QStringLiteral("rdm");
    case CheckCommand::Loop:
        return QStringLiteral("loop");
    case CheckCommand::Snapshot:
        return QStringLiteral("snapshot");
    case CheckCommand::Diff:
        return QStringLiteral("diff");
    case CheckCommand::Record:
        return QStringLiteral("record");
    case CheckCommand::Play:
        return QStringLiteral("play");
    case CheckCommand::Survey:
        return QStringLiteral("survey");
    }
    return {};
}

// Builds the help rows from OPTIONS in table order. An option that has several rows appears
// several times here, each time with its own commands and text.
std::vector<OptionHelp> dmxcheck_options()
{
    std::vector<OptionHelp> rows;
    for (const OptionRule& rule : OPTIONS) {
        // Mode names, ranges, defaults and waits come from their tables, the protocols and their
        // constants, never typed again here.
        const auto seconds = [](auto duration) { return QString::number(std::chrono::duration<double>(duration).count()); };
        // Every replacement is tried on every row, and one whose placeholder is absent changes
        // nothing. The braces belong to the search text, so "{modes}" does not match inside
        // "{reading modes}" or "{rdm modes}".
        const QString text = QString::fromLatin1(rule.text)
                                 .replace(QLatin1String("{ola universes}"), QStringLiteral("0 to %1").arg(OLA_MAX_UNIVERSE))
                                 .replace(QLatin1String("{sub-devices}"), QString::number(RDM_MAX_SUB_DEVICE))
                                 .replace(QLatin1String("{ola server}"), OlaServer{}.text())
                                 .replace(QLatin1String("{levels}"), QStringLiteral("0 to %1").arg(MAX_LEVEL))
                                 .replace(QLatin1String("{hold}"), QString::number(MAX_HOLD_SECONDS))
                                 .replace(QLatin1String("{delays}"), QStringLiteral("%1 to %2 (default %3)")
                                                                         .arg(MIN_SCAN_DELAY_MS)
                                                                         .arg(MAX_DELAY_MS)
                                                                         .arg(DEFAULT_SCAN_DELAY_MS))
                                 .replace(QLatin1String("{channels}"), QStringLiteral("1-%1").arg(CHANNELS))
                                 .replace(QLatin1String("{passes}"), QStringLiteral("1 to %1 (default 1)").arg(MAX_PASSES))
                                 .replace(QLatin1String("{nodes wait}"),
                                          QStringLiteral("up to %1 (default %2)").arg(MAX_WAIT_SECONDS).arg(seconds(NODES_WAIT)))
                                 .replace(QLatin1String("{sources wait}"),
                                          QStringLiteral("up to %1 (default %2: a source announces itself every %3)")
                                              .arg(MAX_WAIT_SECONDS)
                                              .arg(seconds(SOURCES_WAIT), seconds_text(SACN_DISCOVERY_INTERVAL)))
                                 .replace(QLatin1String("{duration}"), QString::number(MAX_DURATION_SECONDS))
                                 .replace(QLatin1String("{snapshot wait}"),
                                          QStringLiteral("up to %1 (default %2)").arg(MAX_WAIT_SECONDS).arg(seconds(SNAPSHOT_WAIT)))
                                 .replace(QLatin1String("{frames}"), QStringLiteral("1 to %1 (default %2)").arg(LOOP_MAX_FRAMES).arg(LOOP_DEFAULT_FRAMES))
                                 .replace(QLatin1String("{rates}"), QStringLiteral("above 0 and up to %1 (default %2)")
                                                                        .arg(LOOP_MAX_RATE)
                                                                        .arg(LOOP_DEFAULT_RATE))
                                 .replace(QLatin1String("{modes}"), mode_option_names())
                                 .replace(QLatin1String("{reading modes}"), mode_option_names(true))
                                 .replace(QLatin1String("{rdm modes}"), mode_option_names(&DriverMode::carries_rdm))
                                 .replace(QLatin1String("{artnet universes}"),
                                          QStringLiteral("%1 to %2").arg(ARTNET_MIN_UNIVERSE).arg(ARTNET_MAX_UNIVERSE))
                                 .replace(QLatin1String("{sacn universes}"),
                                          QStringLiteral("%1 to %2").arg(SACN_MIN_UNIVERSE).arg(SACN_MAX_UNIVERSE))
                                 .replace(QLatin1String("{survey wait}"),
                                          QStringLiteral("up to %1 (default %2)").arg(MAX_WAIT_SECONDS).arg(seconds(SURVEY_DISCOVERY_WAIT)))
                                 .replace(QLatin1String("{speeds}"), QStringLiteral("%1 to %2 (default 1)").arg(PLAY_SLOWEST).arg(PLAY_FASTEST))
                                 .replace(QLatin1String("{priorities}"), QStringLiteral("0 to %1 (default %2)")
                                                                             .arg(SACN_MAX_PRIORITY)
                                                                             .arg(SACN_DEFAULT_PRIORITY));
        // A null short name or value becomes an empty string, which synopsis() tests for. The list
        // of commands starts empty and is filled below in the order of COMMANDS.
        OptionHelp row{QLatin1String(rule.name), QLatin1String(rule.short_name), QLatin1String(rule.value), {}, text};
        for (const CheckCommand command : COMMANDS)
            if (rule.commands & command_bit(command))
                row.commands.push_back(command);
        rows.push_back(row);
    }
    return rows;
}

std::vector<CheckCommand> dmxcheck_commands() { return {std::begin(COMMANDS), std::end(COMMANDS)}; }

// The option as the help shows it: "--sub-device, -d N" with a short name and a value, "--udmx"
// for a switch that has neither.
QString OptionHelp::synopsis() const
{
    QString head = name;
    if (!short_name.isEmpty())
        head += QStringLiteral(", ") + short_name;
    if (!value.isEmpty())
        head += QLatin1Char(' ') + value;
    return head;
}

QString OptionHelp::command_list() const
{
    // Comparing lengths is enough, because dmxcheck_options adds each entry of COMMANDS at most
    // once: a list as long as the array must hold them all. It applies to --help and --version.
    if (commands.size() == std::size(COMMANDS))
        return QStringLiteral("every command");
    QStringList names;
    for (const CheckCommand command : commands)
        names << command_name(command);
    return names.join(QStringLiteral(", "));
}
