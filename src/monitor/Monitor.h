#pragma once
// The monitor: what the rig sends on one universe or a set of them, heard on the network (sACN or
// Art-Net) and merged as receivers merge it, universe by universe; each source named in the console when it starts and stops, and
// listed with its rate and health; the universes that sources and nodes announce, so that a live
// one is picked instead of guessed.
//
// sACN is heard on the universe's multicast group and the discovery group (through the card named,
// or every card that is up), and by unicast where the port is ours; Art-Net through node discovery,
// whose reply then announces the monitored universe as an output port, so that controllers that
// send to the nodes they find send to the tester too. A DMX input is an Enttec Pro's, read on a
// thread of its own whose news reaches the monitor's thread through its event loop.

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>


#include "core/LogSink.h"
#include "core/UniverseSet.h"
#include "MonitorMerge.h"
#include "protocol/UniverseIdPattern.h"
#include "platform/Mailbox.h"
#include "platform/Platform.h"

class ArtNetDiscovery;
class DatagramListener;
class EnttecProInput;

enum class MonitorProtocol { Sacn, ArtNet, DmxInput };

// How often silent sources are looked for, and the rates brought up to date.
inline constexpr std::chrono::milliseconds MONITOR_TICK{500};
// How long a network monitor hears nothing before it looks for another program on its port.
inline constexpr std::chrono::seconds SILENCE_BEFORE_PORT_LOOK{3};
// A universe announced by discovery is forgotten after three announcements missed.
inline constexpr std::chrono::seconds ANNOUNCEMENT_TIMEOUT{30};
inline constexpr std::size_t MAX_ANNOUNCERS = 256;

// Levels that changed within this long are marked as moving (a flicker, a chase, a console live).
inline constexpr std::chrono::seconds LEVELS_MOVING_WINDOW{3};
// What `net.ipv4.igmp_max_memberships` lets a socket join on Linux unless raised.
inline constexpr int LINUX_DEFAULT_GROUP_LIMIT = 20;

// One universe of those monitored, beside its sources and levels.
struct UniverseWatch {
    using Clock = std::chrono::steady_clock;
    long long frames = 0;          // frames taken into its levels
    bool heard = false;            // a frame of levels arrived
    std::optional<Clock::time_point> moved; // when its merged levels last changed after the first frame
    // The ID pattern its last frame carried; nothing where that frame was no ID frame.
    std::optional<UniverseId> identity;
    bool unjoined = false;         // its multicast group was refused: nothing of it can be heard
    std::array<std::uint8_t, CHANNELS> last{};
};

// A universe that a source or node announces, and who announces it.
struct AnnouncedUniverse {
    int universe = 0;
    QStringList by;

    friend bool operator==(const AnnouncedUniverse&, const AnnouncedUniverse&) = default;
};

class Monitor {
public:
    using Clock = std::chrono::steady_clock;
    // While listening, tick() runs every MONITOR_TICK on a timer of the platform's clock.
    Monitor(const Platform& platform, LogSink log);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Listens to `universe` of `protocol` (sACN 1 to 63999, Art-Net 1 to 32768) through the card
    // with the address `via`, or every card that is up. Replaces what was listened to; the sources
    // are forgotten. Throws DMXError when the port cannot be listened on or a group joined.
    void start(MonitorProtocol protocol, int universe, std::optional<std::uint32_t> via = std::nullopt)
    {
        start(protocol, UniverseSet(universe), via);
    }
    // Listens to every universe of `set` at once, each merged on its own; the first is shown. sACN
    // joins each universe's group: where the system refuses more groups, those joined are heard and
    // the rest are marked unjoined, said once (group_limit_text). Throws as above, and when not even
    // the first group can be joined.
    void start(MonitorProtocol protocol, const UniverseSet& set, std::optional<std::uint32_t> via = std::nullopt);
    // Listens to sACN universe discovery alone: the sources that announce themselves, through
    // the card `via` or every card that is up. Throws DMXError as start() does.
    void start_discovery(std::optional<std::uint32_t> via = std::nullopt);
    // Reads the DMX arriving at the input of the Enttec Pro on `port`. Throws DMXError when the
    // port cannot be opened.
    void start_input(const QString& port);
    // Stops listening, without a word.
    void stop();
    bool active() const { return active_; }
    MonitorProtocol protocol() const { return protocol_; }
    // The universe shown: the levels, sources and frames below are its.
    int universe() const { return universe_; }
    // Every universe listened to (one, unless a set was started).
    const UniverseSet& monitored() const { return monitored_; }
    // Shows `universe`, one of those monitored: levels_changed and sources_changed run.
    void show_universe(int universe);
    // A monitored universe's levels, sources, lost sources and its watch; nothing (empty) for a
    // universe not monitored.
    const std::array<std::uint8_t, CHANNELS>& levels_of(int universe) const;
    const std::vector<MonitorSource>& sources_of(int universe) const;
    const std::vector<MonitorSource>& lost_sources_of(int universe) const;
    const UniverseWatch* watch_of(int universe) const;
    // Its levels changed within LEVELS_MOVING_WINDOW before `now`.
    bool moving(int universe, Clock::time_point now) const;
    // The universes whose multicast group the system refused, and what to say of it once: "The
    // system joined 20 multicast groups and refused more …: universes 21-64 are not heard".
    UniverseSet unjoined() const;
    std::optional<QString> group_limit_text() const;
    // What to say once the monitor has started: the shared port's warning and the refused groups'.
    QStringList start_warnings() const;
    // What the ID pattern says of each universe monitored (universe_identity_lines).
    QStringList identity_lines() const;
    // The port a DMX input is read through (also once its reading has ended).
    QString input_port() const;
    // Another program held the port first: what is sent to this machine's own addresses stays
    // with it, and only multicast and broadcast are heard.
    bool port_shared() const;
    // What to tell the operator when the port is shared: "sACN port 5568 is in use by another
    // program: only frames sent to multicast or broadcast addresses are seen" (for discovery
    // alone: only announcements to the discovery group are heard). Nothing while the port is ours.
    std::optional<QString> shared_port_warning() const;

    // A datagram as the port hands it.
    void receive(std::uint32_t sender, std::span<const std::uint8_t> datagram);
    // Sources silent past their time-out go; rates and announcements are brought up to date.
    void tick();

    // The merged levels, channel 1 first.
    const std::array<std::uint8_t, CHANNELS>& levels() const;
    // The sources on the universe, in the order they were found.
    const std::vector<MonitorSource>& sources() const;
    // The sources that have gone since start(), each with why, oldest first.
    const std::vector<MonitorSource>& lost_sources() const;
    // Every source heard has gone: "no source (Console A stream terminated)", "no source (Console A:
    // no data for 2.5 s)"; the levels are nobody's then. Nothing while one sends, or before any.
    std::optional<QString> no_source_left() const { return no_source_left(universe_); }
    std::optional<QString> no_source_left(int universe) const;
    // The universes announced on the network, in ascending order.
    std::vector<AnnouncedUniverse> universes() const;
    // The sACN sources that announce their universes.
    struct Announcer {
        QString name;
        std::uint32_t address = 0;
        std::vector<int> universes;
        Clock::time_point seen{};
    };
    const std::map<std::array<std::uint8_t, 16>, Announcer>& announcers() const { return announcers_; }
    // Art-Net universes heard in ArtDmx, on any Port-Address: who sent each, and when last.
    const std::map<int, std::map<std::uint32_t, Clock::time_point>>& artdmx_heard() const { return artdmx_heard_; }
    // Frames taken into the levels since start().
    long long frames() const { return frames_; }

    // Every frame of levels heard on the universe, as it came: its slots (as many as it carried)
    // and when it was taken. Before the merge and its sequence check, so that a loop test sees
    // each frame, late or repeated ones too (a DMX input's, every frame its reading kept).
    std::function<void(std::span<const std::uint8_t> frame, Clock::time_point when)> frame_heard;
    // A frame of levels of the same protocol on another universe, as it reached the port (every
    // ArtDmx does; sACN by unicast, or on a group joined for another reason).
    std::function<void(int universe, std::span<const std::uint8_t> frame)> frame_elsewhere;
    // Every datagram the port hands over to the monitor, with the moment it was read, before
    // anything is made of it; and every frame a DMX input delivers, with the moment the input
    // read it. What a recording keeps.
    std::function<void(std::uint32_t sender, std::span<const std::uint8_t> datagram, Clock::time_point read)> datagram_read;
    std::function<void(std::span<const std::uint8_t> frame, Clock::time_point read)> input_frame_read;
    // Runs as the monitor stops listening (and so before each new start), while what it heard is
    // still there: a recording ends on it.
    std::function<void()> stopping;
    // The merged levels shown may have changed.
    std::function<void()> levels_changed;
    // The merged levels of a monitored universe may have changed (any of the set, the shown one too).
    std::function<void(int universe)> universe_levels_changed;
    // Sources came, went, or their figures moved (at least every MONITOR_TICK while any send).
    std::function<void()> sources_changed;
    // The universes announced have changed.
    std::function<void()> universes_changed;
    // The DMX input's reading ended by itself (the monitor is no longer active; its sources and
    // levels stay as they were): the reason, and whether the widget has left the machine. Said
    // once; nothing runs afterwards.
    std::function<void(const QString& reason, bool gone)> input_ended;

private:
    // The lines of `universe`'s merge; those of one universe of a set name it.
    void say(const std::vector<MonitorLine>& lines, int universe = 0);
    // Listens on sACN's port to `groups`, through `via` or every card that is up. Returns how many
    // of them, from the first, the system joined.
    std::size_t listen_sacn(const std::vector<std::uint32_t>& groups, std::optional<std::uint32_t> via);
    // A frame taken into `universe`'s levels: its watch brought up to date, and in a set, what a
    // new identity says appended to `lines`.
    void watch_frame(int universe, std::span<const std::uint8_t> frame, std::vector<MonitorLine>& lines);
    void levels_moved(int universe);
    // What `part` gives of `universe`'s merge, whichever protocol it is; `none` for a universe not
    // monitored.
    template <class Part, class Fallback>
    const Fallback& merge_part(int universe, Part part, const Fallback& none) const;
    void take_discovery(std::uint32_t sender, std::span<const std::uint8_t> datagram);
    // A frame of levels on `universe`, to frame_heard or frame_elsewhere.
    void hand_over_frame(int universe, std::span<const std::uint8_t> frame);
    // An ArtDmx on any universe: the universe is live, sent by `sender`.
    void note_artdmx(int universe, std::uint32_t sender);
    // What the DMX input received since the last take.
    void take_input();
    void start_ticking();
    // A network monitor that has heard nothing for a while says once whether another program on
    // this machine holds its port too (and may take the frames sent here).
    void look_for_port_taker(Clock::time_point now);
    void name_nodes();

    const Platform& platform_;
    LogSink log_;
    std::unique_ptr<Timer> timer_;
    // The DMX input's reading thread hands its batches over through it.
    Mailbox mailbox_;
    bool active_ = false;
    MonitorProtocol protocol_ = MonitorProtocol::Sacn;
    int universe_ = 1;
    UniverseSet monitored_{1};
    long long frames_ = 0;
    std::unique_ptr<DatagramListener> listener_;
    std::unique_ptr<ArtNetDiscovery> discovery_;
    // One merge per universe monitored, of the protocol listened to.
    std::map<int, SacnMerge> sacn_;
    std::map<int, ArtNetMerge> artnet_;
    std::map<int, UniverseWatch> watches_;
    std::unique_ptr<EnttecProInput> input_;
    std::optional<DmxInputMerge> dmx_in_;
    // sACN sources' announcements, by CID.
    std::map<std::array<std::uint8_t, 16>, Announcer> announcers_;
    std::map<int, std::map<std::uint32_t, Clock::time_point>> artdmx_heard_;
    // Since when the network has been listened to, and whether a program taking the frames sent to
    // this machine has been looked for and found (said once a start).
    Clock::time_point listening_since_{};
    bool port_taker_said_ = false;
    std::size_t artdmx_senders_ = 0; // pairs of universe and sender in artdmx_heard_
};

// The sources as the window lists them, a line each: "Console A (10.0.0.5) · priority 100 ·
// 44.0 fps · 0 sequence errors · 0.1 s ago"; for none, the one line "No source heard yet", or
// "No source (Console A stream terminated)" once every source heard has gone.
QStringList monitor_source_lines(const Monitor& monitor, Monitor::Clock::time_point now);

// One universe of a monitored set as the universe overview lists it.
struct UniverseRow {
    enum class Mark { Plain, Good, Warning, Fault };
    int universe = 0;
    QString sources;  // "Console A (10.0.0.5) @100, Desk B (10.0.0.6) @90"; "none" (or why) where none sends
    QString rate;     // "44.0 fps", the fastest source's
    QString errors;   // sequence errors, the sources' together: "0"
    QString identity; // "its own", "universe 3's frames", "not the ID pattern", "not heard: group refused"
    Mark identity_mark = Mark::Plain;
    QString highest;  // the highest level: "255"; "" where none sends
    bool moving = false; // levels changed within LEVELS_MOVING_WINDOW: "moving"
    bool silent = true;  // no source sends now
};
UniverseRow universe_row(const Monitor& monitor, int universe, Monitor::Clock::time_point now);
// The overview's word for moving levels.
inline const QString MOVING_MARK = QStringLiteral("\u223F moving");

// The protocol as files and JSON name it: "sacn", "artnet", "enttec-pro".
QString monitor_protocol_name(MonitorProtocol protocol);

// The line of a monitor that could not start, before why.
inline const QString MONITOR_START_ERROR = QStringLiteral("Error starting the monitor: ");
// What a network receiver whose port another program held first can still hear: "sACN port 5568
// is in use by another program: " and `what_is_heard` ("only frames sent to multicast or broadcast
// addresses are seen"). Art-Net for any protocol but sACN.
QString port_shared_text(MonitorProtocol protocol, const QString& what_is_heard);
// The universes announced on the network as lines name them: "1 (Console A), 5 (Console A, Stage
// Left Node)".
QString announced_universes_text(const std::vector<AnnouncedUniverse>& universes);
// Why a DMX input's reading ended by itself (Monitor::input_ended): "Enttec DMX USB Pro
// disconnected from /dev/ttyUSB0" for a widget pulled out, else "Error reading the DMX input: …".
QString input_ended_text(const QString& port, const QString& reason, bool gone);
