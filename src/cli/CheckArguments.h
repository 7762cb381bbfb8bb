#pragma once
// dmxcheck's command line: the grammar, the checks that refuse what cannot be carried out as written
// (before anything is opened), and the help. Each option is one row of a table that says which
// commands take it, what its value is called, what it does and how the value is read; the help is
// written from that table.

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "config/DriverModes.h"
#include "control/ChannelSweep.h"
#include "control/LoopRun.h"
#include "core/DMXError.h"
#include "core/Dmx.h"
#include "core/UniverseSet.h"
#include "drivers/OlaDriver.h"
#include "protocol/RdmPacket.h"

// A command line that cannot be carried out as written; nothing has been opened.
class UsageError : public DMXError {
public:
    using DMXError::DMXError;
};

enum class CheckCommand { Devices, Set, Sweep, Nodes, Sources, Monitor, Universes, Rdm, Loop, Snapshot, Diff, Record, Play, Survey };

// What `dmxcheck rdm` does: its first word.
enum class RdmAction { Discover, Info, Address, Identify, Label, Get, Patch };

struct CheckArguments {
    CheckCommand command = CheckCommand::Devices;
    bool help = false;
    std::optional<CheckCommand> help_command; // with help: the command whose help alone is shown
    bool version = false;
    bool json = false;

    // The output: exactly one of these for set and sweep.
    QString artnet;
    int universe = 1; // as the window counts it, from 1
    std::optional<int> sacn; // the sACN universe
    QString to, via;         // sACN: a receiver's address, or the interface for multicast
    int priority = 100;
    QString port;
    bool udmx = false;
    QString device;
    std::optional<DriverModeId> mode; // the driver mode --mode names; nothing when not given
    std::optional<int> ola;   // the OLA universe
    OlaServer ola_server;     // this machine's daemon unless --ola-server names another

    // set: every channel at `all`, or the final level of each channel that the list names, by
    // channel (index 0 is channel 1).
    std::optional<int> all;
    std::vector<std::pair<int, int>> levels;
    std::optional<std::chrono::milliseconds> hold;
    bool leave_on = false;

    // nodes, sources: how long to listen for answers; none: the command's own default
    std::optional<std::chrono::milliseconds> wait;

    // monitor: the Art-Net universe listened to (the sACN one is `sacn`), and for how long; none:
    // until the run is ended.
    std::optional<int> artnet_universe;
    std::optional<std::chrono::milliseconds> duration;

    // rdm: the action and what it names, in the order the action takes them (a UID first).
    RdmAction rdm_action = RdmAction::Discover;
    RdmUid rdm_uid;
    int rdm_address = 0;
    bool rdm_on = false;
    QString rdm_label;
    std::uint16_t rdm_pid = 0;
    std::vector<std::uint8_t> rdm_data;  // get: the parameter data the PID takes
    std::uint16_t rdm_sub_device = 0;    // --sub-device; 0: the root device
    UniverseSet sacn_set;                // --sacn as a set (its first is `sacn`)
    UniverseSet universe_set;            // --universe as a set (its first is `universe`)
    UniverseSet artnet_set;              // monitor --artnet as a set (its first is `artnet_universe`)
    QString out;                         // snapshot, record --out: the file written
    QStringList files;                   // diff: the snapshot files compared; play: the file played
    // play: where each recorded universe goes, how fast, and whether it starts again at its end
    std::map<int, int> universe_map;
    double speed = 1.0;
    bool loop_play = false;
    // survey: the OLA daemon asked too, and an earlier survey's JSON to compare with
    bool survey_ola = false;
    bool survey_loop = false;
    QString compare;
    UniverseSet ola_set;                 // --ola as a set (its first is `ola`)
    UniverseSet survey_universes;        // survey --universes: listened to besides those announced
    bool universe_ids = false;           // set --pattern universe-id
    bool intensity_only = false;         // set --intensity-only: the intensity slots of --patch's fixtures alone
    QString patch;                       // set --patch: a survey's JSON
    bool in_turn = false;                // sweep --across in-turn: a universe of the set after the other
    // The set of the network output given (--sacn, --ola, else --universe); empty for none.
    const UniverseSet& output_universes() const { return sacn ? sacn_set : ola ? ola_set : universe_set; }
    // The universes monitor, record, snapshot and diff listen to: --sacn's or --artnet's.
    const UniverseSet& listened_universes() const { return sacn ? sacn_set : artnet_set; }

    // loop: where the frames come back (a universe, or an Enttec Pro's port), how many go out and
    // how fast.
    std::optional<LoopInput> loop_in;
    int loop_in_universe = 0;
    QString loop_in_port;
    long long frames = LOOP_DEFAULT_FRAMES;
    double rate = LOOP_DEFAULT_RATE;

    // sweep
    std::chrono::milliseconds delay{DEFAULT_SCAN_DELAY_MS};
    int first_channel = 1, last_channel = CHANNELS;
    int passes = 1;
};

// How long nodes waits for replies by default (a poll is answered at once), and sources for
// announcements (E1.31 sources announce their universes every 10 s).
inline constexpr std::chrono::milliseconds NODES_WAIT{3000};
inline constexpr std::chrono::milliseconds SOURCES_WAIT{11000};
// How long a snapshot listens at most: the look is taken once every universe has been heard, and
// an Art-Net sender that stands still repeats its frame every 4 s.
inline constexpr std::chrono::milliseconds SNAPSHOT_WAIT{5000};

// Reads and checks a command line (without the program name). Throws UsageError saying what is
// wrong. With --help the rest is not checked.
CheckArguments read_check_arguments(const QStringList& arguments);

// "1-16@255,20@128": channels (1 to 512, single or a rising range) each with a level (0 to 255).
// Returns each named channel once with its final level (a later item overrides an earlier one),
// by channel, index 0 being channel 1. Throws UsageError naming the item that is wrong.
std::vector<std::pair<int, int>> parse_channel_levels(const QString& text);

// The words of `dmxcheck rdm` after the command: "discover", "info", … and what each names.
QStringList rdm_action_names();

// The --mode name of a driver mode ("open-dmx"), or empty for one that --mode cannot name (uDMX).
QString mode_option_name(DriverModeId driver_mode);

// A command's bit in a set of commands.
constexpr unsigned command_bit(CheckCommand command) { return 1u << int(command); }
QString command_name(CheckCommand command); // "set"
std::vector<CheckCommand> dmxcheck_commands();

// One row of the option table, as the help, the man page and the README describe it.
struct OptionHelp {
    QString name;       // "--help"
    QString short_name; // "-h", or empty
    QString value;      // what its value is called ("HOST"), empty for a switch
    std::vector<CheckCommand> commands;
    QString text; // what it does

    QString synopsis() const;    // "--help, -h", "--artnet HOST"
    QString command_list() const; // "set, sweep", or "every command"
};
std::vector<OptionHelp> dmxcheck_options();

// One command as the help and the man page describe it.
struct CommandHelp {
    CheckCommand command;
    QStringList usage; // each way to give it, after "dmxcheck "
    QString text;      // what it does
};
std::vector<CommandHelp> dmxcheck_command_help();

// The whole help (`dmxcheck --help`), or one command's (`dmxcheck set --help`), for 80 columns.
QString dmxcheck_help();
QString dmxcheck_help(CheckCommand command);
