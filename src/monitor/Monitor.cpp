/*
 * Follows a set of universes from sACN or Art-Net datagrams, or one DMX input, and keeps for each
 * the merged levels, its sources and a watch on what its frames say. start() builds one merge and
 * one watch per universe; receive() parses a datagram, gives it to the merge of its universe and
 * then calls the owner's callbacks. tick() does what no datagram can trigger: it expires silent
 * sources and old announcements. The free functions at the end turn this state into text and table
 * rows. One universe, `universe_`, is the shown one, and it alone drives `levels_changed` for
 * network frames.
 */
#include "Monitor.h"

#include <algorithm>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "ArtNetDiscovery.h"
#include "EnttecProInput.h"
#include "protocol/SacnDiscovery.h"

namespace {

// The accessors return references, so the answer for a universe without a merge has to outlive the
// call.
const std::vector<MonitorSource> NO_SOURCES;
const std::array<std::uint8_t, CHANNELS> DARK{};

} // namespace

Monitor::Monitor(const Platform& platform, LogSink log)
    : platform_(platform), log_(std::move(log)), timer_(platform.clock->timer([this] { tick(); }))
{
}

Monitor::~Monitor() { stop(); }

void Monitor::start(MonitorProtocol protocol, const UniverseSet& set, std::optional<std::uint32_t> via)
{
    // The earlier run ends even when the new one then throws for a universe out of range or a port
    // that cannot be opened.
    stop();
    protocol_ = protocol;
    monitored_ = set;
    universe_ = set.first();
    frames_ = 0;
    const std::vector<int> universes = set.universes();
    if (protocol == MonitorProtocol::Sacn) {
        // Testing only the two ends relies on the universes being listed in ascending order.
        if (universes.front() < SACN_MIN_UNIVERSE || universes.back() > SACN_MAX_UNIVERSE)
            throw DMXError(QStringLiteral("sACN universes run from %1 to %2").arg(SACN_MIN_UNIVERSE).arg(SACN_MAX_UNIVERSE));
        // The universes' groups first, so that a limit on groups costs the announcements before a
        // universe.
        std::vector<std::uint32_t> groups;
        for (const int universe : universes)
            groups.push_back(sacn_multicast_group(universe));
        groups.push_back(sacn_multicast_group(SACN_DISCOVERY_UNIVERSE));
        const std::size_t joined = listen_sacn(groups, via);
        // Groups were asked for in the order of the universes, so the count joined splits the
        // list: with 25 universes and 20 joined, indexes 20 to 24 are marked unjoined. They still
        // get a merge, as their frames may arrive another way.
        for (std::size_t i = 0; i < universes.size(); ++i) {
            sacn_.emplace(universes[i], SacnMerge(universes[i]));
            watches_[universes[i]].unjoined = i >= joined;
        }
    } else {
        std::vector<PortAddress> outputs;
        for (const int universe : universes) {
            const std::optional<PortAddress> port_address = PortAddress::of_universe(universe);
            if (!port_address)
                throw DMXError(QStringLiteral("Art-Net universes run from %1 to %2").arg(ARTNET_MIN_UNIVERSE).arg(ARTNET_MAX_UNIVERSE));
            outputs.push_back(*port_address);
        }
        // Held locally until its start() succeeds, so an exception leaves `discovery_` empty. The
        // merges are made afterwards; receive() ignores ArtDmx while there are none.
        auto discovery = std::make_unique<ArtNetDiscovery>(platform_);
        discovery->announce_outputs(outputs);
        discovery->on_other_datagram = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram) {
            receive(sender, datagram);
        };
        discovery->on_nodes_changed = [this] { name_nodes(); };
        discovery->start(via);
        discovery_ = std::move(discovery);
        for (std::size_t i = 0; i < universes.size(); ++i) {
            artnet_.emplace(universes[i], ArtNetMerge(outputs[i]));
            // The lookup itself creates the watch. Without it show_universe() would refuse this
            // universe until a frame came.
            watches_[universes[i]];
        }
    }
    start_ticking();
}

void Monitor::start_ticking()
{
    active_ = true;
    // The silence that look_for_port_taker() measures counts from here.
    listening_since_ = platform_.clock->now();
    port_taker_said_ = false;
    timer_->start_repeating(MONITOR_TICK);
}

void Monitor::stop()
{
    if (stopping) {
        // Emptied before it is called, so it runs once, even if it calls stop() itself. It runs
        // before anything is cleared and can still read the levels and sources of the ending run.
        const std::function<void()> told = std::exchange(stopping, nullptr);
        told();
    }
    timer_->stop();
    active_ = false;
    listener_.reset();
    if (discovery_) {
        // Unhooked first, so name_nodes() is not called for a discovery that is going away.
        discovery_->on_nodes_changed = nullptr;
        discovery_.reset();
    }
    input_.reset();
    sacn_.clear();
    artnet_.clear();
    watches_.clear();
    dmx_in_.reset();
    announcers_.clear();
    artdmx_heard_.clear();
    artdmx_senders_ = 0;
}

bool Monitor::port_shared() const
{
    // sACN listens through `listener_` and Art-Net through the discovery. A DMX input has neither,
    // which makes the answer false.
    if (listener_)
        return !listener_->hears_unicast();
    return discovery_ && discovery_->port_shared();
}

std::optional<QString> Monitor::shared_port_warning() const
{
    if (!port_shared())
        return std::nullopt;
    if (protocol_ == MonitorProtocol::Sacn && universe_ == SACN_DISCOVERY_UNIVERSE)
        return port_shared_text(protocol_, QStringLiteral("only announcements to the discovery group are heard"));
    return port_shared_text(protocol_, QStringLiteral("only frames sent to multicast or broadcast addresses are seen"));
}

const std::array<std::uint8_t, CHANNELS>& Monitor::levels() const
{
    return dmx_in_ ? dmx_in_->levels() : levels_of(universe_);
}

const std::vector<MonitorSource>& Monitor::sources() const
{
    return dmx_in_ ? dmx_in_->sources() : sources_of(universe_);
}

const std::vector<MonitorSource>& Monitor::lost_sources() const
{
    return dmx_in_ ? dmx_in_->lost_sources() : lost_sources_of(universe_);
}

// Applies `part` to the merge of the universe, whichever protocol it belongs to, or returns
// `none`. start() clears both maps and fills one, so the order of the two lookups does not matter.
// `part` must return a reference into the merge, because that reference is passed on to the
// caller.
template <class Part, class Fallback>
const Fallback& Monitor::merge_part(int universe, Part part, const Fallback& none) const
{
    if (const auto found = sacn_.find(universe); found != sacn_.end())
        return part(found->second);
    if (const auto found = artnet_.find(universe); found != artnet_.end())
        return part(found->second);
    return none;
}

const std::array<std::uint8_t, CHANNELS>& Monitor::levels_of(int universe) const
{
    // The spelled-out reference return type matters: plain `auto` would copy the levels, and the
    // caller would be left with a reference to a dead temporary.
    return merge_part(universe, [](const auto& merge) -> const auto& { return merge.levels(); }, DARK);
}

const std::vector<MonitorSource>& Monitor::sources_of(int universe) const
{
    return merge_part(universe, [](const auto& merge) -> const auto& { return merge.sources(); }, NO_SOURCES);
}

const std::vector<MonitorSource>& Monitor::lost_sources_of(int universe) const
{
    return merge_part(universe, [](const auto& merge) -> const auto& { return merge.lost_sources(); }, NO_SOURCES);
}

const UniverseWatch* Monitor::watch_of(int universe) const
{
    // Looks up without creating, so asking about a universe that is not monitored adds no watch
    // for it.
    const auto found = watches_.find(universe);
    return found == watches_.end() ? nullptr : &found->second;
}

bool Monitor::moving(int universe, Clock::time_point now) const
{
    const UniverseWatch* watch = watch_of(universe);
    // A universe whose levels have not changed since the start has no `moved` time and counts as
    // still.
    return watch && watch->moved && now - *watch->moved < LEVELS_MOVING_WINDOW;
}

void Monitor::show_universe(int universe)
{
    // Universes without a watch are ignored, and choosing the shown one again calls nobody.
    if (!watches_.count(universe) || universe == universe_)
        return;
    universe_ = universe;
    if (levels_changed)
        levels_changed();
    if (sources_changed)
        sources_changed();
}

UniverseSet Monitor::unjoined() const
{
    std::vector<int> refused;
    for (const auto& [universe, watch] : watches_)
        if (watch.unjoined)
            refused.push_back(universe);
    return UniverseSet::of(refused);
}

std::optional<QString> Monitor::group_limit_text() const
{
    const UniverseSet refused = unjoined();
    if (refused.empty())
        return std::nullopt;
    // Counts universes only, leaving out the group for announcements.
    const long long joined = monitored_.size() - refused.size();
    return QStringLiteral("The system joined %1 multicast groups and refused more (Linux allows %2 by default): %3 %4 not "
                          "heard. Raise the limit with sysctl -w net.ipv4.igmp_max_memberships=%5, or monitor fewer at once")
        .arg(joined)
        .arg(LINUX_DEFAULT_GROUP_LIMIT)
        .arg(refused.words())
        .arg(refused.single() ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(std::max<long long>(monitored_.size() + 1, 2 * LINUX_DEFAULT_GROUP_LIMIT));
}

QStringList Monitor::start_warnings() const
{
    QStringList warnings;
    for (const std::optional<QString>& warning : {shared_port_warning(), group_limit_text()})
        if (warning)
            warnings << *warning;
    return warnings;
}

QStringList Monitor::identity_lines() const
{
    std::map<int, std::optional<UniverseId>> heard;
    std::vector<int> listened;
    for (const auto& [universe, watch] : watches_) {
        // An entry with an empty identity means frames came without the ID pattern; no entry at
        // all means that nothing came.
        if (watch.heard)
            heard.emplace(universe, watch.identity);
        if (!watch.unjoined || watch.heard) // a universe that could not be heard is not silent
            listened.push_back(universe);
    }
    QStringList lines = universe_identity_lines(listened, heard);
    if (const UniverseSet refused = unjoined(); !refused.empty())
        lines << QStringLiteral("%1: not heard, the system refused %2 multicast group%3")
                     .arg(refused.words().left(1).toUpper() + refused.words().mid(1),
                          refused.single() ? QStringLiteral("its") : QStringLiteral("their"),
                          refused.single() ? QString() : QStringLiteral("s"));
    return lines;
}

void Monitor::say(const std::vector<MonitorLine>& lines, int universe)
{
    // Universe 0 stands for lines that belong to no universe, such as those of the DMX input. With
    // a single universe monitored, the prefix would add nothing.
    const bool named = universe != 0 && !monitored_.single();
    for (const MonitorLine& line : lines) {
        // A line that names its universe already ("… on universe 3: …", "Universe 3 carries …") is
        // left as it is.
        if (named && !line.text.contains(QStringLiteral("universe %1").arg(universe), Qt::CaseInsensitive))
            log_(QStringLiteral("Universe %1: ").arg(universe) + line.text, line.warning);
        else
            log_(line.text, line.warning);
    }
}

void Monitor::receive(std::uint32_t sender, std::span<const std::uint8_t> datagram)
{
    // Read once: a recording keeps the moment the merge takes the frame at.
    const Clock::time_point read = platform_.clock->now();
    // Called before any parsing, so it also gets datagrams that are dropped further down.
    if (datagram_read)
        datagram_read(sender, datagram, read);
    std::vector<MonitorLine> lines;
    bool changed = false;
    bool frame = false; // a frame taken into the levels, not a stream's end
    std::size_t known = 0;
    const std::vector<MonitorSource>* sources = nullptr; // the universe's, once its merge is found
    int universe = 0;
    if (protocol_ == MonitorProtocol::Sacn) {
        if (const std::optional<SacnData> data = parse_sacn_data(datagram)) {
            universe = data->universe;
            // Preview data and the end of a stream are not handed over as frames, though the merge
            // below still sees them.
            const bool levels = data->start_code == 0 && !(data->options & (SACN_STREAM_TERMINATED | SACN_PREVIEW_DATA));
            // Comes before the merge is looked up, so that frames of universes outside the set can
            // reach `frame_elsewhere`.
            if (levels)
                hand_over_frame(data->universe, data->levels);
            const auto merge = sacn_.find(data->universe);
            if (merge == sacn_.end())
                return;
            sources = &merge->second.sources();
            // Taken before the merge adds anyone; the same vector is measured again at the end to
            // see whether a source came or went.
            known = sources->size();
            changed = merge->second.take(*data, sender, read, lines);
            // The end of a stream can change the levels without bringing any: it is shown, but
            // neither counted nor watched as a frame.
            frame = changed && !(data->options & SACN_STREAM_TERMINATED);
            if (frame)
                watch_frame(universe, data->levels, lines);
        } else {
            // What is not sACN data is tried as a universe announcement, which touches no levels.
            take_discovery(sender, datagram);
            return;
        }
    } else if (const std::optional<ArtDmxIn> dmx = parse_artdmx(datagram); dmx && !artnet_.empty()) {
        universe = dmx->port_address.universe();
        // Noted before the merge lookup, so universes() also lists traffic on universes that are
        // not monitored.
        note_artdmx(universe, sender);
        hand_over_frame(universe, dmx->levels);
        const auto merge = artnet_.find(universe);
        if (merge == artnet_.end())
            return;
        sources = &merge->second.sources();
        known = sources->size();
        frame = changed = merge->second.take(*dmx, sender, read, lines);
        if (frame)
            watch_frame(universe, dmx->levels, lines);
    } else {
        return;
    }
    frames_ += frame ? 1 : 0;
    say(lines, universe);
    // Has to follow watch_frame(), whose frame count levels_moved() uses to tell the first frame
    // from later ones.
    if (changed)
        levels_moved(universe);
    // A frame from a known source that causes no line does not fire this; its rate and age are
    // refreshed by tick().
    if ((sources->size() != known || !lines.empty()) && sources_changed)
        sources_changed();
}

void Monitor::watch_frame(int universe, std::span<const std::uint8_t> frame, std::vector<MonitorLine>& lines)
{
    UniverseWatch& watch = watches_[universe];
    ++watch.frames;
    // The old value comes back from the exchange, so this is true for the first frame since
    // start() only.
    const bool first = !std::exchange(watch.heard, true);
    const std::optional<UniverseId> identity = read_universe_id(frame);
    // In a set, an ID frame that names another universe or came changed is said as it comes (a
    // universe carrying its own is the overview's to show, not a line each).
    const bool own = identity && identity->universe == universe && identity->intact;
    // If universe 3 carries the frames of universe 5, one warning is given and identical frames
    // after it stay quiet. Frames without the pattern reset the identity, so the same wrong one
    // coming back is said again.
    if (identity && !own && (first || identity != watch.identity) && !monitored_.single())
        for (const QString& line : universe_identity_lines({universe}, {{universe, identity}}))
            lines.push_back({line, true});
    watch.identity = identity;
}

void Monitor::levels_moved(int universe)
{
    UniverseWatch& watch = watches_[universe];
    const std::array<std::uint8_t, CHANNELS>& now = levels_of(universe);
    // The first frame's step from the initial levels is no movement. From the second on, a
    // difference in the merged levels is, including one caused by another source.
    if (watch.frames > 1 && now != watch.last)
        watch.moved = platform_.clock->now();
    watch.last = now;
    if (universe == universe_ && levels_changed)
        levels_changed();
    if (universe_levels_changed)
        universe_levels_changed(universe);
}

void Monitor::hand_over_frame(int universe, std::span<const std::uint8_t> frame)
{
    // A universe that is monitored but not shown goes to neither callback; its levels are reached
    // through the merge.
    if (universe == universe_) {
        if (frame_heard)
            frame_heard(frame, platform_.clock->now());
    } else if (frame_elsewhere && !monitored_.contains(universe)) {
        frame_elsewhere(universe, frame);
    }
}

void Monitor::tick()
{
    // A tick that still arrives after stop() finds nothing to do.
    if (!active_)
        return;
    const auto now = platform_.clock->now();
    // Collected here and acted on after the loops, so the level callbacks run once every merge has
    // expired its sources, not while the maps are being walked.
    std::vector<int> changed;
    bool any_sources = false;
    const auto expire = [&](int universe, auto& merge) {
        std::vector<MonitorLine> lines;
        if (merge.expire(now, lines))
            changed.push_back(universe);
        say(lines, universe);
        any_sources = any_sources || !merge.sources().empty();
    };
    for (auto& [universe, merge] : sacn_)
        expire(universe, merge);
    for (auto& [universe, merge] : artnet_)
        expire(universe, merge);
    if (dmx_in_) {
        std::vector<MonitorLine> lines;
        const bool lost = dmx_in_->expire(now, lines);
        say(lines);
        if (lost && levels_changed)
            levels_changed();
        any_sources = !dmx_in_->sources().empty();
    }
    // Entries are only removed between here and the comparison below, so an equal sum proves that
    // nothing went.
    const auto before = announcers_.size() + artdmx_senders_;
    std::erase_if(announcers_, [&](const auto& entry) { return now - entry.second.seen >= ANNOUNCEMENT_TIMEOUT; });
    for (auto universe = artdmx_heard_.begin(); universe != artdmx_heard_.end();) {
        // `artdmx_senders_` is the total over all universes and has to fall by exactly the number
        // erased, or the comparison with `before` would mislead.
        artdmx_senders_ -= std::erase_if(universe->second, [&](const auto& sender) { return now - sender.second >= ARTNET_SOURCE_TIMEOUT; });
        // Erasing returns the next position; stepping on from an erased entry would be invalid.
        universe = universe->second.empty() ? artdmx_heard_.erase(universe) : std::next(universe);
    }
    look_for_port_taker(now);
    for (const int universe : changed)
        levels_moved(universe);
    // While a source is present this fires at each tick, which keeps rates and ages current. When
    // the last one goes, `changed` carries the news.
    if (sources_changed && (any_sources || !changed.empty()))
        sources_changed();
    if (announcers_.size() + artdmx_senders_ != before && universes_changed)
        universes_changed();
}

void Monitor::look_for_port_taker(Clock::time_point now)
{
    // Looks only while a network run has had no frame and no source for SILENCE_BEFORE_PORT_LOOK.
    // The flag is set only when a warning is given, so until then each tick looks again, and a
    // program that opens the port later is still noticed.
    if (port_taker_said_ || (sacn_.empty() && artnet_.empty()) || frames_ > 0 || !sources().empty() ||
        now - listening_since_ < SILENCE_BEFORE_PORT_LOOK || !platform_.other_udp_port_holders || port_shared())
        return; // a port held first was said at the start
    const bool artnet = !artnet_.empty();
    const std::uint16_t port = artnet ? ARTNET_PORT : SACN_PORT;
    const std::optional<int> others = platform_.other_udp_port_holders(port);
    // No value means the holders could not be told, which is not reported as a conflict.
    if (!others || *others == 0)
        return;
    port_taker_said_ = true;
    log_(QStringLiteral("Nothing heard yet, and another program on this machine listens on UDP port %1 too: frames sent "
                        "to this machine's own address may go to it instead. Close that program, or have the sender "
                        "send to %2")
             .arg(port)
             .arg(artnet ? QStringLiteral("a broadcast address") : QStringLiteral("the universe's multicast group")),
         true);
}

std::vector<AnnouncedUniverse> Monitor::universes() const
{
    // Gathers names per universe from three places: sACN announcements, the inputs Art-Net nodes
    // report, and the senders of ArtDmx heard. The ordered map gives the list its ascending
    // universes.
    std::map<int, QStringList> by;
    for (const auto& [cid, announcer] : announcers_)
        for (const int universe : announcer.universes)
            by[universe] << announcer.name;
    // A node by its name where it gives one, else its address.
    const auto node_called = [this](std::uint32_t address) {
        if (discovery_)
            for (const FoundNode& found : discovery_->nodes())
                if (found.address == address && !node_name(found.node).isEmpty())
                    return node_name(found.node);
        // Also reached for a node that gives no name, and for a sender that is no known node.
        return dotted_ipv4(address);
    };
    // Art-Net: what nodes send (their enabled inputs), and what is heard sent.
    if (discovery_)
        for (const FoundNode& found : discovery_->nodes())
            for (const int universe : node_input_universes(found.node))
                by[universe] << node_called(found.address);
    for (const auto& [universe, senders] : artdmx_heard_)
        for (const auto& [sender, seen] : senders)
            if (const QString name = node_called(sender); !by[universe].contains(name))
                by[universe] << name;
    std::vector<AnnouncedUniverse> list;
    for (auto& [universe, names] : by)
        list.push_back({universe, names});
    return list;
}

std::optional<QString> Monitor::no_source_left(int universe) const
{
    const std::vector<MonitorSource>& sources = dmx_in_ ? dmx_in_->sources() : sources_of(universe);
    const std::vector<MonitorSource>& lost = dmx_in_ ? dmx_in_->lost_sources() : lost_sources_of(universe);
    // No value covers two cases: a source is still there, or none was ever lost. Callers supply
    // their own words for the second.
    if (!sources.empty() || lost.empty())
        return std::nullopt;
    const MonitorSource& last = lost.back();
    // The port comes first, as a DMX input has no network address to show; then the name, and the
    // address as the last resort.
    const QString who = !last.port.isEmpty() ? QStringLiteral("DMX in ") + last.port
                        : last.name.isEmpty() ? dotted_ipv4(last.address)
                                              : last.name;
    // The end of a stream reads on from the name after a space, while other reasons follow a
    // colon.
    const bool ended = last.lost == QLatin1String(STREAM_TERMINATED);
    return QStringLiteral("no source (%1%2%3)").arg(who, ended ? QStringLiteral(" ") : QStringLiteral(": "), last.lost);
}

QStringList monitor_source_lines(const Monitor& monitor, Monitor::Clock::time_point now)
{
    const std::vector<MonitorSource>& sources = monitor.sources();
    if (sources.empty()) {
        const std::optional<QString> none = monitor.no_source_left();
        return {none ? none->left(1).toUpper() + none->mid(1) : QStringLiteral("No source heard yet")};
    }
    QStringList lines;
    for (const MonitorSource& source : sources) {
        QStringList fields;
        if (!source.port.isEmpty())
            fields << QStringLiteral("DMX in ") + source.port;
        else
            fields << named_address(source.name, source.address);
        if (source.priority)
            fields << QStringLiteral("priority %1").arg(*source.priority);
        if (!source.merged)
            fields << QStringLiteral("ignored");
        fields << QStringLiteral("%1 fps").arg(source.fps, 0, 'f', 1);
        // A widget's frames carry no sequence numbers, so errors reported on reception take their
        // place.
        if (!source.port.isEmpty())
            fields << QStringLiteral("%1 receive errors").arg(source.receive_errors);
        else
            fields << QStringLiteral("%1 sequence errors").arg(source.sequence_errors);
        // `now` comes from the caller and may be slightly older than the newest frame; the floor
        // prevents a negative age.
        const double ago = std::max(0.0, std::chrono::duration<double>(now - source.last_frame).count());
        fields << QStringLiteral("%1 s ago").arg(ago, 0, 'f', 1);
        lines << fields.join(QStringLiteral(" \u00b7 "));
    }
    return lines;
}

UniverseRow universe_row(const Monitor& monitor, int universe, Monitor::Clock::time_point now)
{
    UniverseRow row;
    row.universe = universe;
    const UniverseWatch* watch = monitor.watch_of(universe);
    const std::vector<MonitorSource>& sources = monitor.sources_of(universe);
    QStringList names;
    double fps = 0;
    long long errors = 0;
    for (const MonitorSource& source : sources) {
        QString name = named_address(source.name, source.address);
        if (source.priority)
            name += QStringLiteral(" @%1").arg(*source.priority);
        if (!source.merged)
            name += QStringLiteral(" (ignored)");
        names << name;
        // The row shows the fastest source but the sum of errors: sources at 44 and 30 fps with 2
        // and 3 errors give 44.0 fps and 5.
        fps = std::max(fps, source.fps);
        errors += source.sequence_errors;
    }
    row.silent = sources.empty();
    // A refused universe that was heard all the same falls through to the normal row. Otherwise
    // rate, errors and highest level stay blank.
    if (watch && watch->unjoined && !watch->heard) {
        row.sources = QStringLiteral("not heard: the system refused the group");
        row.identity = QStringLiteral("not heard");
        row.identity_mark = UniverseRow::Mark::Warning;
        return row;
    }
    const std::optional<QString> none = monitor.no_source_left(universe);
    // Present sources win, then the reason the last one was lost, then the words for a universe
    // never heard.
    row.sources = !names.isEmpty() ? names.join(QStringLiteral(", ")) : none ? *none : QStringLiteral("none heard yet");
    if (!row.silent) {
        row.rate = QStringLiteral("%1 fps").arg(fps, 0, 'f', 1);
        row.errors = QString::number(errors);
        const auto& levels = monitor.levels_of(universe);
        row.highest = QString::number(*std::max_element(levels.begin(), levels.end()));
    }
    row.moving = monitor.moving(universe, now);
    // The order of the tests ranks the findings: frames of universe 5 with altered levels on
    // universe 3 are reported as universe 5's, not as changed. `heard` and the identity outlast
    // the source, so a universe gone silent keeps its last verdict.
    if (!watch || !watch->heard) {
        row.identity = QStringLiteral("nothing arrives");
        row.identity_mark = UniverseRow::Mark::Warning;
    } else if (!watch->identity) {
        row.identity = QStringLiteral("not the ID pattern");
    } else if (watch->identity->universe != universe) {
        row.identity = QStringLiteral("universe %1's frames").arg(watch->identity->universe);
        row.identity_mark = UniverseRow::Mark::Fault;
    } else if (!watch->identity->intact) {
        row.identity = QStringLiteral("its own, levels changed");
        row.identity_mark = UniverseRow::Mark::Fault;
    } else {
        row.identity = QStringLiteral("its own");
        row.identity_mark = UniverseRow::Mark::Good;
    }
    return row;
}

QString monitor_protocol_name(MonitorProtocol protocol)
{
    switch (protocol) {
    case MonitorProtocol::Sacn:
        return QStringLiteral("sacn");
    case MonitorProtocol::ArtNet:
        return QStringLiteral("artnet");
    case MonitorProtocol::DmxInput:
        // Leaves the switch for the return below, so that every path returns a name.
        break;
    }
    return QStringLiteral("enttec-pro");
}

QString port_shared_text(MonitorProtocol protocol, const QString& what_is_heard)
{
    const bool sacn = protocol == MonitorProtocol::Sacn;
    return QStringLiteral("%1 port %2 is in use by another program: %3")
        .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"))
        .arg(sacn ? SACN_PORT : ARTNET_PORT)
        .arg(what_is_heard);
}

// Universes 1 and 2 announced by A, the second also by B, give "1 (A), 2 (A, B)"; an empty list
// gives an empty text.
QString announced_universes_text(const std::vector<AnnouncedUniverse>& universes)
{
    QStringList entries;
    for (const AnnouncedUniverse& announced : universes)
        entries << QStringLiteral("%1 (%2)").arg(announced.universe).arg(announced.by.join(QStringLiteral(", ")));
    return entries.join(QStringLiteral(", "));
}

QString input_ended_text(const QString& port, const QString& reason, bool gone)
{
    // Each outcome uses one of the two texts: the port when the widget has gone, the reason when
    // reading failed otherwise.
    return gone ? QStringLiteral("Enttec DMX USB Pro disconnected from %1").arg(port) : QStringLiteral("Error reading the DMX input: ") + reason;
}
