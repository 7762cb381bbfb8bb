#include "CheckArguments.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "config/DriverModes.h"
#include "drivers/ArtNetPacket.h"
#include "drivers/OlaDriver.h"
#include "core/Ipv4.h"
#include "drivers/SacnPacket.h"

namespace {

constexpr int MAX_HOLD_SECONDS = 24 * 3600;
constexpr int MAX_DELAY_MS = 3'600'000;
constexpr int MAX_PASSES = 1'000'000;

int whole_number(const QString& text, const QString& what, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(what).arg(low).arg(high).arg(text));
    return value;
}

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
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() > 2)
        throw UsageError(QStringLiteral("\"%1\" is no channel or channel range").arg(item));
    const int first = channel_number(ends.first(), item);
    const int last = channel_number(ends.last(), item);
    if (last < first)
        throw UsageError(QStringLiteral("the range in \"%1\" runs backwards").arg(item));
    return {first, last};
}

constexpr unsigned DEVICES = 1u << int(CheckCommand::Devices);
constexpr unsigned SET = 1u << int(CheckCommand::Set);
constexpr unsigned SWEEP = 1u << int(CheckCommand::Sweep);
constexpr unsigned NODES = 1u << int(CheckCommand::Nodes);
constexpr unsigned SOURCES = 1u << int(CheckCommand::Sources);
constexpr unsigned MONITOR = 1u << int(CheckCommand::Monitor);
constexpr unsigned UNIVERSES = 1u << int(CheckCommand::Universes);
constexpr unsigned ANY = DEVICES | SET | SWEEP | NODES | SOURCES | MONITOR | UNIVERSES;
constexpr int MAX_DURATION_SECONDS = 24 * 3600;
constexpr CheckCommand COMMANDS[] = {CheckCommand::Devices, CheckCommand::Set,     CheckCommand::Sweep,
                                     CheckCommand::Nodes,   CheckCommand::Sources, CheckCommand::Monitor,
                                     CheckCommand::Universes};
constexpr int MAX_WAIT_SECONDS = 60;

const char* command_name(CheckCommand command)
{
    switch (command) {
    case CheckCommand::Devices:
        return "devices";
    case CheckCommand::Set:
        return "set";
    case CheckCommand::Sweep:
        return "sweep";
    case CheckCommand::Nodes:
        return "nodes";
    case CheckCommand::Sources:
        return "sources";
    case CheckCommand::Monitor:
        return "monitor";
    case CheckCommand::Universes:
        return "universes";
    }
    return "";
}

// One option: its name, the commands that take it, and how its value (empty for a switch) is read.
struct OptionRule {
    const char* name;
    unsigned commands;
    bool takes_value;
    void (*read)(CheckArguments&, const QString& value);
};

// Seconds above 0 and up to `most`, with fractions, to the millisecond.
std::chrono::milliseconds time_in_seconds(const QString& text, const char* option, int most)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > most)
        throw UsageError(QStringLiteral("%1 takes seconds above 0 and up to %2, not \"%3\"").arg(QLatin1String(option)).arg(most).arg(text));
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

QString ipv4_address(const QString& text, const char* option)
{
    if (!parse_dotted_ipv4(text.trimmed()))
        throw UsageError(QStringLiteral("%1 \"%2\" is not an IPv4 address").arg(QLatin1String(option), text));
    return text.trimmed();
}

const std::array<OptionRule, 25> OPTIONS{{
    {"--help", ANY, false, [](CheckArguments& a, const QString&) { a.help = true; }},
    {"-h", ANY, false, [](CheckArguments& a, const QString&) { a.help = true; }},
    {"--version", ANY, false, [](CheckArguments& a, const QString&) { a.version = true; }},
    {"-V", ANY, false, [](CheckArguments& a, const QString&) { a.version = true; }},
    {"--json", DEVICES | NODES | SOURCES | MONITOR | UNIVERSES, false, [](CheckArguments& a, const QString&) { a.json = true; }},
    {"--ola", SET | SWEEP, true,
     [](CheckArguments& a, const QString& text) { a.ola = whole_number(text, QStringLiteral("--ola"), 0, OLA_MAX_UNIVERSE); }},
    {"--ola-server", SET | SWEEP | UNIVERSES, true,
     [](CheckArguments& a, const QString& text) {
         const std::optional<OlaServer> server = parse_ola_server(text);
         if (!server)
             throw UsageError(QStringLiteral("--ola-server takes HOST:PORT with an IPv4 address or localhost, not \"%1\"").arg(text));
         a.ola_server = *server;
     }},
    {"--wait", NODES | SOURCES, true,
     [](CheckArguments& a, const QString& text) { a.wait = time_in_seconds(text, "--wait", MAX_WAIT_SECONDS); }},
    {"--artnet", SET | SWEEP | MONITOR, true,
     [](CheckArguments& a, const QString& host) {
         if (a.command == CheckCommand::Monitor) { // the universe listened to
             a.artnet_universe = whole_number(host, QStringLiteral("--artnet"), ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE);
             return;
         }
         if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0) {
             bool port = false;
             host.mid(colon + 1).toUInt(&port);
             if (port)
                 throw UsageError(QStringLiteral("Art-Net always uses port 6454; give the address alone (--artnet %1)").arg(host.left(colon)));
         }
         // Digits and dots are an address, never a name for the resolver.
         if (looks_dotted(host) && !parse_dotted_ipv4(host))
             throw UsageError(QStringLiteral("--artnet \"%1\" is not an IPv4 address").arg(host));
         if (parse_dotted_ipv4(host) == std::optional<std::uint32_t>(0))
             throw UsageError(QStringLiteral("--artnet 0.0.0.0 is no target: give a node's address or a broadcast address"));
         a.artnet = host;
     }},
    {"--universe", SET | SWEEP, true,
     [](CheckArguments& a, const QString& text) {
         a.universe = whole_number(text, QStringLiteral("--universe"), ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE);
     }},
    {"--sacn", SET | SWEEP | MONITOR, true,
     [](CheckArguments& a, const QString& text) {
         a.sacn = whole_number(text, QStringLiteral("--sacn"), SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE);
     }},
    {"--to", SET | SWEEP, true, [](CheckArguments& a, const QString& host) { a.to = ipv4_address(host, "--to"); }},
    {"--via", SET | SWEEP | NODES | SOURCES | MONITOR, true, [](CheckArguments& a, const QString& address) { a.via = ipv4_address(address, "--via"); }},
    {"--priority", SET | SWEEP, true,
     [](CheckArguments& a, const QString& text) {
         a.priority = whole_number(text, QStringLiteral("--priority"), 0, SACN_MAX_PRIORITY);
     }},
    {"--port", SET | SWEEP | MONITOR, true, [](CheckArguments& a, const QString& name) { a.port = name; }},
    {"--mode", SET | SWEEP | MONITOR, true,
     [](CheckArguments& a, const QString& name) {
         const DriverMode* mode = driver_mode_by_option(name);
         if (!mode)
             throw UsageError(QStringLiteral("--mode is %1, not \"%2\"").arg(mode_option_names(), name));
         a.mode = QString::fromLatin1(mode->text);
     }},
    {"--udmx", SET | SWEEP, false, [](CheckArguments& a, const QString&) { a.udmx = true; }},
    {"--device", SET | SWEEP, true, [](CheckArguments& a, const QString& label) { a.device = label; }},
    {"--all", SET, true,
     [](CheckArguments& a, const QString& text) { a.all = whole_number(text, QStringLiteral("--all"), 0, MAX_LEVEL); }},
    {"--hold", SET, true,
     [](CheckArguments& a, const QString& text) { a.hold = time_in_seconds(text, "--hold", MAX_HOLD_SECONDS); }},
    {"--leave-on", SET, false, [](CheckArguments& a, const QString&) { a.leave_on = true; }},
    {"--delay", SWEEP, true,
     [](CheckArguments& a, const QString& text) {
         a.delay = std::chrono::milliseconds(whole_number(text, QStringLiteral("--delay"), MIN_SCAN_DELAY_MS, MAX_DELAY_MS));
     }},
    {"--channels", SWEEP, true,
     [](CheckArguments& a, const QString& text) {
         if (text.contains(QLatin1Char(',')) || text.trimmed().contains(QLatin1Char(' ')))
             throw UsageError(QStringLiteral("--channels takes one range such as 1-16, not \"%1\"").arg(text));
         std::tie(a.first_channel, a.last_channel) = channel_range(text.trimmed(), text);
     }},
    {"--duration", MONITOR, true,
     [](CheckArguments& a, const QString& text) { a.duration = time_in_seconds(text, "--duration", MAX_DURATION_SECONDS); }},
    {"--passes", SWEEP, true,
     [](CheckArguments& a, const QString& text) { a.passes = whole_number(text, QStringLiteral("--passes"), 1, MAX_PASSES); }},
}};

const OptionRule* option_rule(const QString& name)
{
    for (const OptionRule& rule : OPTIONS)
        if (name == QLatin1String(rule.name))
            return &rule;
    return nullptr;
}

// How many single-character edits (a letter added, dropped, changed, or two neighbours swapped)
// turn `a` into `b`.
int edit_distance(const QString& a, const QString& b)
{
    const auto n = std::size_t(a.size()), m = std::size_t(b.size());
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[qsizetype(i - 1)] == b[qsizetype(j - 1)] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[qsizetype(i - 1)] == b[qsizetype(j - 2)] && a[qsizetype(i - 2)] == b[qsizetype(j - 1)])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// "; did you mean X?" for the candidate nearest to `typed`: one that it begins (three letters at
// least), or one within a third of its length in edits (one edit at least); nothing when none is
// near. Leading dashes do not count.
QString nearest(const QString& typed, const QStringList& candidates)
{
    const auto bare = [](const QString& text) {
        qsizetype dashes = 0;
        while (dashes < text.size() && text[dashes] == QLatin1Char('-'))
            ++dashes;
        return text.mid(dashes);
    };
    const QString word = bare(typed);
    QString best;
    int best_distance = std::max<int>(1, int(word.size()) / 3) + 1;
    for (const QString& candidate : candidates) {
        const QString other = bare(candidate);
        const int distance = other.startsWith(word) && word.size() >= 3 ? 0 : edit_distance(word, other);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(best);
}

CheckCommand read_command(const QString& word)
{
    QStringList names;
    for (const CheckCommand command : COMMANDS) {
        if (word == QLatin1String(command_name(command)))
            return command;
        names << QLatin1String(command_name(command));
    }
    throw UsageError(QStringLiteral("unknown command %1%2").arg(word, nearest(word, names)));
}

// What the options cannot say one by one: one output, the levels of a set, what goes together.
// An option that goes with one output only is refused with any other, whatever value it is given
// (the value it would have by default too).
void check_together(const CheckArguments& a, const QSet<QString>& given, bool levels_given)
{
    const auto any_given = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* name) { return given.contains(QLatin1String(name)); });
    };
    if (a.command == CheckCommand::Devices || a.command == CheckCommand::Nodes || a.command == CheckCommand::Sources ||
        a.command == CheckCommand::Universes)
        return;
    if (a.command == CheckCommand::Monitor) {
        if (int(a.sacn.has_value()) + int(a.artnet_universe.has_value()) + int(!a.port.isEmpty()) != 1)
            throw UsageError(QStringLiteral("choose what to monitor: --sacn UNIVERSE, --artnet UNIVERSE or --port NAME --mode enttec-pro"));
        if (!a.port.isEmpty() && a.mode != QLatin1String(DRIVER_ENTTEC_PRO))
            throw UsageError(QStringLiteral("a port is monitored through an Enttec Pro's DMX input: --port NAME --mode enttec-pro"));
        if (any_given({"--mode"}) && a.port.isEmpty())
            throw UsageError(QStringLiteral("--mode goes with --port"));
        if (any_given({"--via"}) && !a.port.isEmpty())
            throw UsageError(QStringLiteral("--via goes with --sacn or --artnet"));
        return;
    }
    const int outputs = int(!a.artnet.isEmpty()) + int(a.sacn.has_value()) + int(!a.port.isEmpty()) + int(a.udmx) +
                        int(!a.device.isEmpty()) + int(a.ola.has_value());
    if (outputs != 1)
        throw UsageError(QStringLiteral(
            "choose one output: --artnet HOST, --sacn UNIVERSE, --port NAME --mode MODE, --udmx, --device LABEL or --ola UNIVERSE"));
    if (any_given({"--ola-server"}) && !a.ola)
        throw UsageError(QStringLiteral("--ola-server goes with --ola"));
    if (any_given({"--universe"}) && a.artnet.isEmpty())
        throw UsageError(QStringLiteral("--universe goes with --artnet"));
    if (any_given({"--to", "--via", "--priority"}) && !a.sacn)
        throw UsageError(QStringLiteral("--to, --via and --priority go with --sacn"));
    if (!a.to.isEmpty() && !a.via.isEmpty())
        throw UsageError(QStringLiteral("--to sends to one receiver, --via to the multicast group: choose one"));
    if (!a.port.isEmpty() && a.mode.isEmpty())
        throw UsageError(QStringLiteral("--port needs --mode ") + mode_option_names());
    if (any_given({"--mode"}) && a.port.isEmpty() && a.device.isEmpty())
        throw UsageError(QStringLiteral("--mode goes with --port or --device"));
    if (a.command == CheckCommand::Set) {
        if (a.all.has_value() == levels_given)
            throw UsageError(QStringLiteral("give the levels as --all N or as a channel list such as 1-16@255,20@128"));
        if (a.leave_on && !a.hold)
            throw UsageError(QStringLiteral("--leave-on goes with --hold"));
    }
}

} // namespace

CheckArguments read_check_arguments(const QStringList& arguments)
{
    CheckArguments result;
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    const QString first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        result.help = true;
        return result;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-V")) {
        result.version = true;
        return result;
    }
    result.command = read_command(first);
    const unsigned command_bit = 1u << int(result.command);

    QSet<QString> given;
    bool levels_given = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1Char('-'))) {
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
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) && equals > 2) {
            name = argument.left(equals);
            inline_value = argument.mid(equals + 1);
        }
        const OptionRule* rule = option_rule(name);
        if (!rule) {
            QStringList names;
            for (const OptionRule& known : OPTIONS)
                if (QLatin1String(known.name).startsWith(QLatin1String("--")))
                    names << QLatin1String(known.name);
            throw UsageError(QStringLiteral("unknown option %1%2").arg(name, nearest(name, names)));
        }
        if (!(rule->commands & command_bit))
            throw UsageError(QStringLiteral("%1 does not go with %2").arg(name, QLatin1String(command_name(result.command))));
        if (given.contains(name) && rule->commands != ANY)
            throw UsageError(QStringLiteral("%1 is given twice").arg(name));
        given.insert(name);
        QString value;
        if (rule->takes_value) {
            // A blank value, or the next option where the value should be, is no value.
            if (inline_value)
                value = *inline_value;
            else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
                value = arguments[++i];
            if (value.trimmed().isEmpty())
                throw UsageError(name + QStringLiteral(" needs a value"));
        } else if (inline_value) {
            throw UsageError(name + QStringLiteral(" takes no value"));
        }
        rule->read(result, value);
    }
    if (!result.help && !result.version)
        check_together(result, given, levels_given);
    return result;
}

std::vector<std::pair<int, int>> parse_channel_levels(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw UsageError(QStringLiteral("the channel list is empty"));
    std::map<int, int> levels;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        if (item.contains(QLatin1Char(' ')) && item.count(QLatin1Char('@')) > 1)
            throw UsageError(QStringLiteral("\"%1\" holds more than one item: separate them with commas, such as 1-16@255,20@128")
                                 .arg(item));
        const qsizetype at = item.indexOf(QLatin1Char('@'));
        if (item.isEmpty() || at < 0 || item.indexOf(QLatin1Char('@'), at + 1) >= 0)
            throw UsageError(QStringLiteral("\"%1\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL").arg(item));
        const auto [first, last] = channel_range(item.left(at), item);
        bool ok = false;
        const QString level_text = item.mid(at + 1);
        const int level = level_text.toInt(&ok);
        if (!ok || level < 0 || level > MAX_LEVEL)
            throw UsageError(QStringLiteral("level \"%1\" in \"%2\" is not a level from 0 to 255").arg(level_text, item));
        for (int channel = first; channel <= last; ++channel)
            levels[channel - 1] = level;
    }
    return {levels.begin(), levels.end()};
}

QString mode_option_name(const QString& driver_mode)
{
    const DriverMode* mode = ::driver_mode(driver_mode);
    return mode && mode->option ? QString::fromLatin1(mode->option) : QString();
}

QString dmxcheck_help()
{
    return QStringLiteral(
        "Usage: dmxcheck COMMAND [OPTIONS]\n"
        "       dmxcheck --help | --version\n"
        "Sends DMX frames through the ZELQO DMX Tester's outputs, without a window.\n"
        "Every option that takes a value takes it as --option VALUE or --option=VALUE.\n"
        "\n"
        "Commands:\n"
        "  devices [--json]        list the interfaces found: label, port, proposed driver mode\n"
        "                          and its --mode name (tab-separated; '-' where --mode has none)\n"
        "  set OUTPUT LEVELS       send the levels once, or hold them with --hold\n"
        "  sweep OUTPUT            light one channel after the other at 255, then all channels 0\n"
        "  nodes [--via ADDRESS] [--wait SECONDS] [--json]\n"
        "                          poll for Art-Net nodes (through the card with that address, else\n"
        "                          every card) and list those that answer within SECONDS (3):\n"
        "                          address, short and long name, universes, MAC, firmware\n"
        "  sources [--via ADDRESS] [--wait SECONDS] [--json]\n"
        "                          list the sACN sources that announce their universes within\n"
        "                          SECONDS (3): name, address, CID, universes\n"
        "  monitor (--sacn U | --artnet U) [--via ADDRESS] [--duration SECONDS] [--json]\n"
        "                          what the network carries on one universe, merged as receivers\n"
        "                          merge it: sources as they come and go, then each channel whose\n"
        "                          level changes; --json: one object when it ends (Ctrl+C or the\n"
        "                          duration). Exit status 0 when a frame arrived, 1 when none did\n"
        "  monitor --port NAME --mode enttec-pro [--duration SECONDS] [--json]\n"
        "                          the same for the DMX arriving at an Enttec Pro's input, with the\n"
        "                          receive errors the widget reports\n"
        "  universes [--ola-server HOST:PORT] [--json]\n"
        "                          list the universes of the running OLA daemon (127.0.0.1:9010):\n"
        "                          number and name; exit status 1 when no daemon answers\n"
        "\n"
        "OUTPUT, exactly one of:\n"
        "  --artnet HOST [--universe N]   Art-Net to HOST (unicast or broadcast), universe 1 to 32768 (1)\n"
        "  --sacn UNIVERSE [--to ADDRESS | --via ADDRESS] [--priority N]\n"
        "                                 sACN (E1.31) universe 1 to 63999: to its multicast group\n"
        "                                 239.255.hi.lo, through the interface with the --via address,\n"
        "                                 or to one receiver --to; priority 0 to 200 (100)\n"
        "  --port NAME --mode MODE        a serial port; MODE is open-dmx, enttec-pro or generic\n"
        "  --udmx                         the first Anyma uDMX on the USB bus\n"
        "  --device LABEL [--mode MODE]   an interface as 'dmxcheck devices' lists it\n"
        "  --ola UNIVERSE [--ola-server HOST:PORT]\n"
        "                                 a universe of the running OLA daemon (127.0.0.1:9010), sent\n"
        "                                 wherever OLA patches it\n"
        "\n"
        "Universe N is Art-Net Port-Address N-1, which a node may show as Net (bits 14-8),\n"
        "Sub-Net (bits 7-4) and Universe (bits 3-0): --universe 1 is 0:0:0, --universe 258 is\n"
        "Port-Address 257, that is Net 1, Sub-Net 0, Universe 1.\n"
        "\n"
        "LEVELS (set):\n"
        "  --all N                 every channel at N (0 to 255)\n"
        "  LIST                    channels and levels, such as 1-16@255,20@128 (channels 1 to 512;\n"
        "                          a later item overrides an earlier one)\n"
        "  --hold SECONDS          keep the look alive that long, then all channels 0\n"
        "  --leave-on              with --hold: leave the levels on when the hold has run its time\n"
        "Once dmxcheck has ended, Enttec Pro, uDMX and OLA go on sending the last look; sACN\n"
        "receivers let go at once (the stream is terminated); an Open DMX or RS-485 line gets no\n"
        "more frames (fixtures keep the look as their loss-of-signal setting says); Art-Net nodes\n"
        "keep it as their fail-safe setting says. A set that cannot stay says so on stderr.\n"
        "On a terminal, a long hold or sweep shows its progress on stderr, in place.\n"
        "\n"
        "Sweep options:\n"
        "  --delay MS              time per channel, at least 10 (100)\n"
        "  --channels A-B          the channels to sweep (1-512)\n"
        "  --passes N              how many times (1); with several, each starts with \"pass 2 of 5\"\n"
        "\n"
        "While it holds or sweeps, dmxcheck keeps the line alive as its receivers expect\n"
        "(Open DMX and RS-485: a frame at least every 800 ms; sACN: every 900 ms; Art-Net: every 4 s).\n"
        "sACN receivers are told when dmxcheck leaves the universe (three packets marked\n"
        "Stream_Terminated), so they let go at once. A USB or serial interface pulled out during\n"
        "a hold or a sweep is picked up again when it is plugged back in (a \"reconnected\" line);\n"
        "one still away at the end fails the run.\n"
        "Ending early never leaves the rig lit: Ctrl+C, SIGTERM, a hang-up (terminal or SSH\n"
        "session closed) or a closed output pipe stops a hold or a sweep at once, and all\n"
        "channels go to 0 first, with --leave-on too.\n"
        "Exit status: 0 done (nodes: one answered at least), 1 an output error (nodes: none\n"
        "answered), 2 a usage error, 129 hung up, 130 interrupted,\n"
        "141 output closed, 143 terminated.\n"
        "\n"
        "Examples:\n"
        "  dmxcheck devices\n"
        "  dmxcheck nodes --wait 5\n"
        "  dmxcheck monitor --sacn 1 --duration 10 --json\n"
        "  dmxcheck monitor --port /dev/ttyUSB0 --mode enttec-pro\n"
        "  dmxcheck set --artnet 192.168.1.255 --universe 2 --all 255 --hold 10\n"
        "  dmxcheck set --sacn 1 --via 192.168.1.20 1-16@255 --hold 30\n"
        "  dmxcheck set --port /dev/ttyUSB0 --mode open-dmx 1-16@255,20@128 --hold 30\n"
        "  dmxcheck set --device \"[/dev/ttyUSB0] FT232R USB UART (FTDI (Open DMX / Pro))\" --mode enttec-pro --all 0\n"
        "  dmxcheck sweep --udmx --delay 250 --channels 1-24 --passes 2\n"
        "  dmxcheck set --ola 1 --all 255 --hold 10\n");
}
