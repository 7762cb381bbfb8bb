// dmxcheck's help: the commands, the option table's rows, the notes that go with each command and
// the examples, laid out for an 80-column terminal. `dmxcheck --help` shows all of it; `dmxcheck
// set --help` what concerns set alone.

#include <algorithm>

#include "CheckArguments.h"

namespace {

// A line of exactly 79 characters is kept and one of 80 is broken. Only add_wrapped applies the
// limit: usage lines, examples and the fixed opening lines of the whole help are appended as they
// are written.
constexpr int WIDTH = 79;       // the last column used
// Two spaces at least stand between an option and its text, so a head of up to 22 characters, its
// two leading spaces included, shares the line with the text. That leaves 55 columns for the text
// itself.
constexpr int TEXT_COLUMN = 24; // where an option's text starts
// Deeper than the two spaces before a usage line, so that the description reads as belonging to
// the usages above it.
constexpr int COMMAND_TEXT_COLUMN = 6;

// Has every bit set, so it meets the mask of any command, including one added to the enum later.
// Each command takes the bit of its position in CheckCommand, from 0 for Devices to 13 for Survey,
// which is why the enum must not outgrow the bits of an unsigned.
constexpr unsigned ALL = ~0u;
// The names from here on only keep the masks in NOTES short. They combine with |: SET is 1u << 1 =
// 2 and SWEEP is 1u << 2 = 4, so SET | SWEEP is 6 and a row with that mask is shown for either
// command.
constexpr unsigned SET = command_bit(CheckCommand::Set);
constexpr unsigned SWEEP = command_bit(CheckCommand::Sweep);
constexpr unsigned MONITOR = command_bit(CheckCommand::Monitor);
constexpr unsigned RDM = command_bit(CheckCommand::Rdm);
constexpr unsigned LOOP = command_bit(CheckCommand::Loop);
constexpr unsigned RECORD = command_bit(CheckCommand::Record);
constexpr unsigned PLAY = command_bit(CheckCommand::Play);

// One paragraph of the help together with the commands it concerns. A paragraph shared by several
// commands is written once, and its mask decides where it appears.
struct Note {
    // A set of command_bit values. The row is shown when this shares at least one bit with the
    // commands asked for; it need not match them all.
    unsigned commands;
    // Read as Latin-1, so a character outside ASCII typed in a UTF-8 source would come out as
    // several wrong ones. The text is split at spaces and wrapped anew, so the breaks between the
    // literals mean nothing, but each piece needs its own space at the join or two words run
    // together.
    const char* text;
};

// Rows are printed in this order, so the general ones with ALL stay at the end, after what is
// particular to a command. Help for nodes shows only those two; help for set shows five rows of
// its own before them. The figures in the texts are plain words tied to no constant: when an
// interval, a default or an exit status changes in the code, the sentence here has to be changed
// by hand.
const Note NOTES[] = {
    {SET | SWEEP | LOOP | PLAY,
     "OUTPUT is exactly one of --artnet, --sacn, --port with --mode, --udmx, --device and --ola; an "
     "option that goes with another output is refused, whatever its value. Universe N is Art-Net "
     "Port-Address N-1, which a node may show as Net (bits 14-8), Sub-Net (bits 7-4) and Universe "
     "(bits 3-0): --universe 1 is 0:0:0, --universe 258 is Port-Address 257, that is Net 1, Sub-Net 0, "
     "Universe 1."},
    {SET,
     "LIST gives channels and levels, such as 1-16@255,20@128: channels 1 to 512, alone or as a rising "
     "range, each at a level from 0 to 255, the items separated by commas; a channel named twice takes "
     "its last level."},
    {SET,
     "Once dmxcheck has ended, the Enttec Pro, the uDMX and OLA go on sending the last look; sACN "
     "receivers let go at once (dmxcheck terminates its stream); an Open DMX or RS-485 line gets no more "
     "frames, and fixtures keep the look as their loss-of-signal setting says; Art-Net nodes keep it as "
     "their fail-safe setting says (most hold the last frame, some go dark after a few seconds). Where "
     "the look cannot stay, a set without --hold (or with --leave-on) says so on stderr."},
    {SET | SWEEP,
     "While it holds or sweeps, dmxcheck keeps the line alive as its receivers expect (Open DMX and "
     "RS-485: a frame at least every 800 ms; sACN: every 900 ms; Art-Net: every 4 s), and on a terminal "
     "shows its progress on stderr, in place. A sweep of several passes starts each with a line such as "
     "\"pass 2 of 5\". A USB or serial interface pulled out during a hold or a sweep is picked up again "
     "when it is plugged back in (a \"reconnected\" line); one still away at the end fails the run."},
    {SET | SWEEP,
     "Ending early never leaves the rig lit: Ctrl+C, SIGTERM, a hang-up (the terminal or the SSH session "
     "closed) or a closed output pipe stops a set, a hold or a sweep at once, and all channels go to 0 "
     "first, with --leave-on too."},
    {MONITOR,
     "Sources are merged as receivers merge them (sACN: the highest priority wins, equal priorities "
     "highest takes precedence; Art-Net: two sources, highest takes precedence). With --json, one object "
     "when the run ends: the sources with their frames, frames per second and sequence errors (an Enttec "
     "Pro's input: its receive errors), and the 512 levels."},
    {RECORD,
     "A recording keeps every frame of the universes recorded as it came, with its sender and the moment "
     "it arrived, and the discovery and poll traffic beside them, in a pcapng file that Wireshark, tshark "
     "and tcpdump read (Wireshark decodes sACN once its ACN protocol is enabled). The file's comment says "
     "what was recorded, from where, when, by which version, and which sources were heard. An Enttec "
     "Pro's input frames are kept as sACN universe 1 from the tester's own source name. On a terminal "
     "the time, size and frames recorded show on stderr, in place. Ctrl+C, --duration or a full disk "
     "ends it with the file whole: every frame written until then is readable."},
    {PLAY,
     "FILE is a capture (the tester's, Wireshark's or tcpdump's: pcap or pcapng) or a snapshot. Each "
     "sACN and Art-Net frame of levels in it leaves at its recorded time after the start (other packets "
     "are passed over and counted); a snapshot plays as one frame per universe. OUTPUT's universes are "
     "the ones played to: each recorded universe goes to the same number, or where --map sends it, and "
     "one OUTPUT does not send to is left out. An output of one line (--port, --udmx, --device) plays "
     "recorded universe 1, or the one --map sends to 1. Between frames, each universe's last look is kept "
     "alive as set --hold keeps it. At the end all channels go to 0 unless --leave-on; Ctrl+C and the "
     "other early ends go dark as set's do. A file that is no capture, breaks off or holds no DMX is "
     "refused and nothing is sent. To hold a rig while its console restarts, play a recording of it at "
     "a higher priority than the console's, with --loop."},
    {command_bit(CheckCommand::Survey),
     "A survey polls for Art-Net nodes and listens for sACN announcements together (11 s: E1.31 sources announce "
     "every 10 s), listens to the universes found (and --universes) for their sources' priorities, rates and "
     "sequence errors, asks the OLA daemon with --ola, then reads every fixture on each node's output ports, "
     "each OLA universe and an Enttec Pro's line (--port NAME --mode enttec-pro) over RDM: model, label, address, footprint, personality, software, sensors, status, lamp "
     "and device hours, slot names. It says what needs attention: two sources at one priority, a node merging "
     "Art-Net sources, a universe fixtures take and nobody sends, overlaps, a footprint past 512, a duplicate "
     "UID, a sensor outside its normal range, a warning or error a fixture reports, a node that does not answer "
     "RDM, sequence errors. With --loop, each node output whose frames can come back (through an input of "
     "its node, or of another node heard sending) gets a 3 s loop test, its fixtures taking the test frames "
     "and then 0; every other path says why it has none. --out writes the report as one HTML page (nothing fetched from outside, printable "
     "on A4) and its JSON beside it; --compare names what changed since that JSON. Exit 0 when nothing needs "
     "attention, 1 when something does. Ctrl+C ends it with what was found so far."},
    {RDM,
     "RDM (ANSI E1.20) talks to the fixtures themselves. OUTPUT is --ola UNIVERSE (any interface OLA "
     "drives), --artnet HOST with --universe N (the node's output port of that universe), or --port NAME "
     "--mode enttec-pro (an Enttec DMX USB Pro with RDM firmware); sACN, Open DMX, RS-485 and uDMX "
     "carry no RDM. UID is manufacturer:device in hexadecimal, such as 7a70:ffffff00; PID is its E1.20 "
     "name in any case, such as lamp_hours, or its number, such as 0x0401. Every set is read back. "
     "patch lists each fixture with its channels, those that take none marked -, then every overlap, "
     "and exits 1 when there is one. Ctrl+C ends a discovery or a wait at its next step."},
    {LOOP,
     "A loop test sends test frames through OUTPUT and reads them back on --in, after they have been "
     "through a cable, a node, a merger or a whole network. Each frame carries its number and a check "
     "over all 512 slots, and over a run every slot takes every bit both ways. The run counts the frames "
     "sent, back, lost, corrupted (with the first slots that changed), duplicated and out of order, the "
     "latency from send to receipt (median, p99, max) and the rate achieved; a path that moves the "
     "frames along the channels or to another universe, cuts them short or merges another source into "
     "them is named as such. "
     "After the last frame it waits at most 2 s for stragglers, then sends every channel 0 (also when "
     "it is ended early). It passes only with frames back and none lost or corrupted. With --json, one "
     "object: sent, received, lost, corrupted, duplicated, reordered, latency_ms (median, p99, max), "
     "rate_fps (null where nothing was measured) and verdict (pass or fail; stopped for a run ended "
     "early, with stopped_after and on_the_way). On a terminal it shows its progress on stderr, in place."},
    {ALL,
     "Error lines go to stderr as \"dmxcheck: \" and the window's own words. With --json, stdout always "
     "holds one JSON value: on an error, {\"error\": \"...\", \"exit\": N}."},
    {ALL,
     "Exit status: 0 done; 1 an output error (nodes, sources: none answered; monitor: no frame arrived; "
     "universes: no daemon answered; rdm: no answer, a NACK or an overlap; loop: failed, or no frame came back; record: no frame "
     "heard, or the file could not be written whole; play: a file that is no capture or snapshot, or an output error); "
     "2 a usage error, nothing opened; 129 hung up; 130 interrupted; "
     "141 output closed; 143 terminated."},
};

// The second word of each example must be spelled exactly as the command's name, separated by
// single spaces, because add_notes_and_examples chooses by that word. An example whose second word
// names no command appears in no help, not even the whole one. Examples are shown in this order
// and are not wrapped.
const char* const EXAMPLES[] = {
    "dmxcheck devices",
    "dmxcheck nodes --wait 5",
    "dmxcheck sources --via 192.168.1.20",
    "dmxcheck monitor --sacn 1 --duration 10 --json",
    "dmxcheck monitor --port /dev/ttyUSB0 --mode enttec-pro",
    "dmxcheck universes --json",
    "dmxcheck set --artnet 192.168.1.255 --universe 2 --all 255 --hold 10",
    "dmxcheck set --sacn 1 --via 192.168.1.20 1-16@255 --hold 30",
    "dmxcheck set --port /dev/ttyUSB0 --mode open-dmx 1-16@255,20@128 --hold 30",
    "dmxcheck set --device \"[/dev/ttyUSB0] FT232R USB UART (FTDI (Open DMX / Pro))\" --mode enttec-pro --all 0",
    "dmxcheck set --ola 1 --all 255 --hold 10",
    "dmxcheck sweep --udmx --delay 250 --channels 1-24 --passes 2",
    "dmxcheck record --sacn 1-4 --out rig.pcapng --duration 600",
    "dmxcheck play rig.pcapng --sacn 1-4 --priority 150 --loop",
    "dmxcheck play rig.pcapng --sacn 11-12 --to 10.0.0.1 --map 1=11,2=12",
    "dmxcheck survey --ola --out rig.html",
    "dmxcheck survey --via 10.0.0.2 --compare rig.json --json",
    "dmxcheck survey --loop --out rig.html",
    "dmxcheck rdm discover --ola 1",
    "dmxcheck rdm info 7a70:ffffff00 --artnet 10.0.0.2 --universe 1 --json",
    "dmxcheck rdm address 7a70:ffffff00 101 --port /dev/ttyUSB0 --mode enttec-pro",
    "dmxcheck rdm patch --ola 1",
    "dmxcheck loop --sacn 1 --in artnet:1 --via 10.0.0.2",
    "dmxcheck loop --port /dev/ttyUSB0 --mode open-dmx --in enttec-pro:/dev/ttyUSB1 --frames 1000 --rate 40",
    "dmxcheck loop --artnet 10.0.0.5 --in enttec-pro:/dev/ttyUSB0 --json",
};

// `text` after `head`, its words wrapped to WIDTH and indented to `column`; on the next line when
// `head` reaches into that column.
void add_wrapped(QStringList& lines, const QString& head, const QString& text, int column)
{
    // Holds the line being built. It goes into `lines` only when the next word no longer fits or
    // when the text ends.
    QString line = head;
    // With column 24, a head of 22 characters stays on the line and one of 23 goes on a line of
    // its own. The test for an empty head is needed for column 0, where the limit is -2: a size of
    // 0 would exceed it and put a blank line before each paragraph.
    if (!head.isEmpty() && head.size() > column - 2) {
        lines << line;
        line.clear();
    }
    // Pads with spaces up to the column and cuts nothing. After a head that had a line to itself,
    // or with no head, this gives the bare indentation; at column 0 it leaves the line empty.
    line = line.leftJustified(column);
    bool first_word = true;
    // Empty parts are skipped, so doubled, leading or trailing spaces in a text leave no gaps in
    // the output.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 counts the space before the word: on a line of 70 characters a word of 8 still
        // fits (70 + 1 + 8 = 79), while one of 9 moves down. The first word of a line is placed
        // whatever its length, so a word wider than the space left runs past WIDTH instead of
        // leaving an indented line with nothing on it.
        if (!first_word && line.size() + 1 + word.size() > WIDTH) {
            lines << line;
            line = QString(column, QLatin1Char(' '));
            // Set again for every new line, as otherwise the joining space would push the
            // continuation one column to the right of the text above it.
            first_word = true;
        }
        line += (first_word ? QString() : QStringLiteral(" ")) + word;
        first_word = false;
    }
    // The last line is still pending when the words run out. Appending it here also means that an
    // empty text yields one line, made of the padded head.
    lines << line;
}

// The notes that concern `commands`, a paragraph each, and the examples of those commands.
void add_notes_and_examples(QStringList& lines, unsigned commands)
{
    // A bitwise test serves both callers: with ALL each row matches, and with one command's bit a
    // row matches when its mask holds that bit.
    for (const Note& note : NOTES)
        if (note.commands & commands) {
            // The blank line comes before the paragraph, not after it, so notes are set apart from
            // whatever the caller wrote last and from one another.
            lines << QString();
            add_wrapped(lines, QString(), QLatin1String(note.text), 0);
        }
    lines << QString() << QStringLiteral("Examples:");
    // Goes through the examples first and the commands second, so the output keeps the order of
    // EXAMPLES whatever order dmxcheck_commands returns.
    for (const char* example : EXAMPLES) {
        const QString line = QLatin1String(example);
        // The word compared is the one after the program's name: "dmxcheck rdm info 7a70:ffffff00
        // ..." gives "rdm". It is compared whole with the command's name, so options and file
        // names later in the line play no part in the choice.
        for (const CheckCommand command : dmxcheck_commands())
            if ((commands & command_bit(command)) && line.section(QLatin1Char(' '), 1, 1) == command_name(command))
                lines << QStringLiteral("  ") + line;
    }
}

} // namespace

// The one table of usages and descriptions, read by both forms of dmxcheck_help. The order of the
// rows is the order in which the whole help lists the commands, which need not be that of the
// enum.
std::vector<CommandHelp> dmxcheck_command_help()
{
    // Each usage starts with the command's own name, since the readers add only "dmxcheck " or an
    // indentation. Descriptions begin in lower case and end without a full stop: the whole help
    // prints them so, and the help for one command adds the capital and the stop, so a stop
    // written here would appear twice. A command without a row would get help with neither usage
    // nor description.
    return {
        {CheckCommand::Devices, {QStringLiteral("devices [--json]")},
         QStringLiteral("list the interfaces found, tab-separated: label, port, proposed driver mode and its --mode "
                        "name (- where --mode has none); with --json, a list of objects that also give each "
                        "interface's identity")},
        {CheckCommand::Set, {QStringLiteral("set OUTPUT (--all N | LIST) [--hold SECONDS [--leave-on]]"),
                             QStringLiteral("set OUTPUT --intensity-only --patch FILE.json [--all N] [--hold SECONDS [--leave-on]]")},
         QStringLiteral("send the levels once, or hold them with --hold; with --intensity-only, the intensity slots "
                        "of a survey's fixtures alone")},
        {CheckCommand::Sweep, {QStringLiteral("sweep OUTPUT [--delay MS] [--channels A-B] [--passes N]")},
         QStringLiteral("light one channel after the other at 255, then all channels 0")},
        {CheckCommand::Nodes, {QStringLiteral("nodes [--via ADDRESS] [--wait SECONDS] [--json]")},
         QStringLiteral("poll for Art-Net nodes and list those that answer: address, short and long name, "
                        "universes, MAC, firmware")},
        {CheckCommand::Sources, {QStringLiteral("sources [--via ADDRESS] [--wait SECONDS] [--json]")},
         QStringLiteral("list the sACN sources that announce their universes: name, address, CID, universes")},
        {CheckCommand::Monitor,
         {QStringLiteral("monitor (--sacn U | --artnet U) [--via ADDRESS] [--duration SECONDS] [--json]"),
          QStringLiteral("monitor --port NAME --mode enttec-pro [--duration SECONDS] [--json]")},
         QStringLiteral("show what one universe carries on the network, or what reaches an Enttec Pro's DMX "
                        "input: the sources as they come and go, then each channel whose level changes")},
        {CheckCommand::Universes, {QStringLiteral("universes [--ola-server HOST:PORT] [--json]")},
         QStringLiteral("list the universes of the running OLA daemon: number and name")},
        {CheckCommand::Rdm,
         {QStringLiteral("rdm discover OUTPUT [--json]"), QStringLiteral("rdm info UID OUTPUT [--sub-device N] [--json]"),
          QStringLiteral("rdm address UID N OUTPUT [--sub-device N] [--json]"),
          QStringLiteral("rdm identify UID on|off OUTPUT [--sub-device N] [--json]"),
          QStringLiteral("rdm label UID TEXT OUTPUT [--sub-device N] [--json]"),
          QStringLiteral("rdm get UID PID [DATA] OUTPUT [--sub-device N] [--json]"), QStringLiteral("rdm patch OUTPUT [--json]")},
         QStringLiteral("talk RDM to the fixtures on a line: list their UIDs, read one whole with its sub-devices and "
                        "sensors, set its DMX start address or label, make it identify, read one parameter in words "
                        "(with the data its PID takes, such as sensor_value 0), or show the patch, sub-devices "
                        "included, with its overlaps")},
        {CheckCommand::Snapshot, {QStringLiteral("snapshot (--sacn SET | --artnet SET) [--via ADDRESS] [--wait SECONDS] --out FILE")},
         QStringLiteral("take the look of every universe of a set from the network, with its sources and priorities, "
                        "and keep it as a small JSON file")},
        {CheckCommand::Diff,
         {QStringLiteral("diff FILE (--sacn SET | --artnet SET) [--via ADDRESS] [--wait SECONDS]"), QStringLiteral("diff FILE FILE")},
         QStringLiteral("compare a snapshot with what is live, or two snapshots, naming each channel that differs; "
                        "exit 0 when they match, 1 when they differ, 2 for a file that is no snapshot")},
        {CheckCommand::Record,
         {QStringLiteral("record (--sacn SET | --artnet SET) [--via ADDRESS] --out FILE [--duration SECONDS]"),
          QStringLiteral("record --port NAME --mode enttec-pro --out FILE [--duration SECONDS]")},
         QStringLiteral("keep every frame a set of universes carries, or an Enttec Pro's DMX input reads, with its "
                        "source and time of arrival, in a capture file")},
        {CheckCommand::Play,
         {QStringLiteral("play FILE OUTPUT [--map A=B,...] [--loop] [--speed X] [--leave-on]")},
         QStringLiteral("send a capture or a snapshot out again through OUTPUT, each frame at its recorded time")},
        {CheckCommand::Survey,
         {QStringLiteral("survey [--via ADDRESS] [--universes SET] [--ola] [--port NAME --mode enttec-pro] [--wait SECONDS] "
                         "[--loop] [--out FILE.html] [--compare OLD.json] [--json]")},
         QStringLiteral("check the whole rig in one pass: the Art-Net nodes, the sACN and Art-Net sources, the OLA "
                        "daemon's universes, the fixtures on every path that carries RDM (an Enttec Pro's line with --port), read whole; then what needs "
                        "attention, and a report")},
        {CheckCommand::Loop,
         {QStringLiteral("loop OUTPUT --in INPUT [--via ADDRESS] [--frames N] [--rate FPS] [--json]")},
         QStringLiteral("send test frames out through OUTPUT, read them back on --in, and say what the path did to "
                        "every frame: how many came back, intact, how late")},
    };
}

// Builds the help from top to bottom as a list of lines: a fixed opening, the commands, the option
// table, then the notes and examples. A new command, option or note therefore shows up here
// through its own table, without a change to this function.
QString dmxcheck_help()
{
    // These lines do not pass through add_wrapped, so they are broken by hand and have to be kept
    // within the width when edited. The spaces that start the second and third line put "dmxcheck"
    // under the one after "Usage: ".
    QStringList lines{
        QStringLiteral("Usage: dmxcheck COMMAND [OPTIONS]"),
        QStringLiteral("       dmxcheck help COMMAND | dmxcheck COMMAND --help"),
        QStringLiteral("       dmxcheck --help | --version"),
        QStringLiteral("Sends DMX frames through the ZELQO DMX Tester's outputs without a window, and"),
        QStringLiteral("watches what a rig sends. Every option that takes a value takes it as"),
        QStringLiteral("--option VALUE or --option=VALUE."),
        QString(),
        QStringLiteral("Commands:"),
    };
    for (const CommandHelp& command : dmxcheck_command_help()) {
        // A command with several forms, such as rdm with seven, lists them all first and then has
        // its description once beneath them.
        for (const QString& usage : command.usage)
            lines << QStringLiteral("  ") + usage;
        // With an empty head the text starts directly at its column on a new line, instead of
        // following the usage.
        add_wrapped(lines, QString(), command.text, COMMAND_TEXT_COLUMN);
    }
    lines << QString() << QStringLiteral("Options, with the commands that take them:");
    // The commands in brackets are part of the wrapped text, so a long list breaks at its spaces
    // like any other words. Both values are given to a single arg call, which fills them in one
    // pass: a percent sign followed by a digit inside the first is not taken for a place marker.
    for (const OptionHelp& option : dmxcheck_options())
        add_wrapped(lines, QStringLiteral("  ") + option.synopsis(), QStringLiteral("[%1] %2").arg(option.command_list(), option.text),
                    TEXT_COLUMN);
    add_notes_and_examples(lines, ALL);
    // The line breaks stand only between lines, so the result has none at its end and whoever
    // prints it has to add one.
    return lines.join(QLatin1Char('\n'));
}

// Uses the same tables as the whole help but keeps only what concerns the command, in the order
// usage, description, options, notes and examples.
QString dmxcheck_help(CheckCommand command)
{
    QStringList lines;
    // Every row for the command is used and the loop does not stop at the first, so a second row
    // for the same command would add its usages and text as well.
    for (const CommandHelp& help : dmxcheck_command_help())
        if (help.command == command) {
            // `lines` is empty only before the first usage, which is how that one alone gets the
            // "Usage:" label. Both prefixes are 16 characters long, so further usages line up
            // under the first.
            for (const QString& usage : help.usage)
                lines << (lines.isEmpty() ? QStringLiteral("Usage: dmxcheck ") : QStringLiteral("       dmxcheck ")) + usage;
            // Turns the table's phrase into a sentence: "poll for Art-Net nodes ..." becomes "Poll
            // for Art-Net nodes ..." with a full stop. Only the first character is touched, so
            // names such as sACN or OLA further on keep their spelling.
            add_wrapped(lines, QString(), help.text.left(1).toUpper() + help.text.mid(1) + QLatin1Char('.'), 0);
        }
    lines << QString() << QStringLiteral("Options:");
    // An option carries its commands as a list, not as a mask like the notes. One that applies
    // everywhere must therefore name each command in that list, or it is left out of the help of
    // those it lacks. The bracketed command list is dropped here because the reader has already
    // chosen the command.
    for (const OptionHelp& option : dmxcheck_options())
        if (std::find(option.commands.begin(), option.commands.end(), command) != option.commands.end())
            add_wrapped(lines, QStringLiteral("  ") + option.synopsis(), option.text, TEXT_COLUMN);
    // A single bit brings in the command's own notes, those it shares and the ones marked ALL. For
    // nodes, bit 3 or the value 8, only the ALL rows match.
    add_notes_and_examples(lines, command_bit(command));
    return lines.join(QLatin1Char('\n'));
}
