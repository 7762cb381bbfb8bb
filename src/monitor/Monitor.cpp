#include "Monitor.h"

#include <algorithm>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "ArtNetDiscovery.h"
#include "EnttecProInput.h"
#include "protocol/SacnDiscovery.h"

namespace {

const std::vector<MonitorSource> NO_SOURCES;
const std::array<std::uint8_t, CHANNELS> DARK{};

} // namespace

Monitor::Monitor(const Platform& platform, LogSink log)
    : platform_(platform), log_(std::move(log)), timer_(platform.clock->timer([this] { tick(); }))
{
}

Monitor::~Monitor() { stop(); }

void Monitor::start(MonitorProtocol protocol, int universe, std::optional<std::uint32_t> via)
{
    stop();
    protocol_ = protocol;
    universe_ = universe;
    frames_ = 0;
    if (protocol == MonitorProtocol::Sacn) {
        if (universe < SACN_MIN_UNIVERSE || universe > SACN_MAX_UNIVERSE)
            throw DMXError(QStringLiteral("sACN universes run from %1 to %2").arg(SACN_MIN_UNIVERSE).arg(SACN_MAX_UNIVERSE));
        listen_sacn({sacn_multicast_group(universe), sacn_multicast_group(SACN_DISCOVERY_UNIVERSE)}, via);
        sacn_.emplace(universe);
    } else {
        const std::optional<PortAddress> port_address = PortAddress::of_universe(universe);
        if (!port_address)
            throw DMXError(QStringLiteral("Art-Net universes run from %1 to %2").arg(ARTNET_MIN_UNIVERSE).arg(ARTNET_MAX_UNIVERSE));
        auto discovery = std::make_unique<ArtNetDiscovery>(platform_);
        discovery->announce_output(port_address);
        discovery->on_other_datagram = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram) {
            receive(sender, datagram);
        };
        discovery->on_nodes_changed = [this] { name_nodes(); };
        discovery->start(via);
        discovery_ = std::move(discovery);
        artnet_.emplace(*port_address);
    }
    start_ticking();
}

void Monitor::start_ticking()
{
    active_ = true;
    listening_since_ = platform_.clock->now();
    port_taker_said_ = false;
    timer_->start_repeating(MONITOR_TICK);
}

void Monitor::stop()
{
    timer_->stop();
    active_ = false;
    listener_.reset();
    if (discovery_) {
        discovery_->on_nodes_changed = nullptr;
        discovery_.reset();
    }
    input_.reset();
    sacn_.reset();
    artnet_.reset();
    dmx_in_.reset();
    announcers_.clear();
    artdmx_heard_.clear();
    artdmx_senders_ = 0;
}

bool Monitor::port_shared() const
{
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
    return sacn_ ? sacn_->levels() : artnet_ ? artnet_->levels() : dmx_in_ ? dmx_in_->levels() : DARK;
}

const std::vector<MonitorSource>& Monitor::sources() const
{
    return sacn_ ? sacn_->sources() : artnet_ ? artnet_->sources() : dmx_in_ ? dmx_in_->sources() : NO_SOURCES;
}

const std::vector<MonitorSource>& Monitor::lost_sources() const
{
    return sacn_ ? sacn_->lost_sources() : artnet_ ? artnet_->lost_sources() : dmx_in_ ? dmx_in_->lost_sources() : NO_SOURCES;
}

void Monitor::say(const std::vector<MonitorLine>& lines)
{
    for (const MonitorLine& line : lines)
        log_(line.text, line.warning);
}

void Monitor::receive(std::uint32_t sender, std::span<const std::uint8_t> datagram)
{
    std::vector<MonitorLine> lines;
    const std::size_t known = sources().size();
    bool changed = false;
    bool frame = false; // a frame taken into the levels, not a stream's end
    if (protocol_ == MonitorProtocol::Sacn) {
        if (const std::optional<SacnData> data = parse_sacn_data(datagram); data && sacn_) {
            if (data->start_code == 0 && !(data->options & (SACN_STREAM_TERMINATED | SACN_PREVIEW_DATA)))
                hand_over_frame(data->universe, data->levels);
            changed = sacn_->take(*data, sender, platform_.clock->now(), lines);
            frame = changed && !(data->options & SACN_STREAM_TERMINATED);
        } else if (!data) {
            take_discovery(sender, datagram);
        }
    } else if (artnet_) {
        if (const std::optional<ArtDmxIn> dmx = parse_artdmx(datagram)) {
            note_artdmx(dmx->port_address.universe(), sender);
            hand_over_frame(dmx->port_address.universe(), dmx->levels);
            frame = changed = artnet_->take(*dmx, sender, platform_.clock->now(), lines);
        }
    }
    frames_ += frame ? 1 : 0;
    say(lines);
    if (changed && levels_changed)
        levels_changed();
    if ((sources().size() != known || !lines.empty()) && sources_changed)
        sources_changed();
}

void Monitor::hand_over_frame(int universe, std::span<const std::uint8_t> frame)
{
    if (universe == universe_) {
        if (frame_heard)
            frame_heard(frame, platform_.clock->now());
    } else if (frame_elsewhere) {
        frame_elsewhere(universe, frame);
    }
}

void Monitor::tick()
{
    if (!active_)
        return;
    std::vector<MonitorLine> lines;
    const auto now = platform_.clock->now();
    bool changed = false;
    if (sacn_)
        changed = sacn_->expire(now, lines);
    else if (artnet_)
        changed = artnet_->expire(now, lines);
    else if (dmx_in_)
        changed = dmx_in_->expire(now, lines);
    const auto before = announcers_.size() + artdmx_senders_;
    std::erase_if(announcers_, [&](const auto& entry) { return now - entry.second.seen >= ANNOUNCEMENT_TIMEOUT; });
    for (auto universe = artdmx_heard_.begin(); universe != artdmx_heard_.end();) {
        artdmx_senders_ -= std::erase_if(universe->second, [&](const auto& sender) { return now - sender.second >= ARTNET_SOURCE_TIMEOUT; });
        universe = universe->second.empty() ? artdmx_heard_.erase(universe) : std::next(universe);
    }
    say(lines);
    look_for_port_taker(now);
    if (changed && levels_changed)
        levels_changed();
    if (sources_changed && (!sources().empty() || changed))
        sources_changed();
    if (announcers_.size() + artdmx_senders_ != before && universes_changed)
        universes_changed();
}

void Monitor::look_for_port_taker(Clock::time_point now)
{
    if (port_taker_said_ || (!sacn_ && !artnet_) || frames_ > 0 || !sources().empty() ||
        now - listening_since_ < SILENCE_BEFORE_PORT_LOOK || !platform_.other_udp_port_holders || port_shared())
        return; // a port held first was said at the start
    const bool artnet = artnet_.has_value();
    const std::uint16_t port = artnet ? ARTNET_PORT : SACN_PORT;
    const std::optional<int> others = platform_.other_udp_port_holders(port);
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

std::optional<QString> Monitor::no_source_left() const
{
    if (!sources().empty() || lost_sources().empty())
        return std::nullopt;
    const MonitorSource& last = lost_sources().back();
    const QString who = !last.port.isEmpty() ? QStringLiteral("DMX in ") + last.port
                        : last.name.isEmpty() ? dotted_ipv4(last.address)
                                              : last.name;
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
        if (!source.port.isEmpty())
            fields << QStringLiteral("%1 receive errors").arg(source.receive_errors);
        else
            fields << QStringLiteral("%1 sequence errors").arg(source.sequence_errors);
        const double ago = std::max(0.0, std::chrono::duration<double>(now - source.last_frame).count());
        fields << QStringLiteral("%1 s ago").arg(ago, 0, 'f', 1);
        lines << fields.join(QStringLiteral(" \u00b7 "));
    }
    return lines;
}

QString port_shared_text(MonitorProtocol protocol, const QString& what_is_heard)
{
    const bool sacn = protocol == MonitorProtocol::Sacn;
    return QStringLiteral("%1 port %2 is in use by another program: %3")
        .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"))
        .arg(sacn ? SACN_PORT : ARTNET_PORT)
        .arg(what_is_heard);
}

QString announced_universes_text(const std::vector<AnnouncedUniverse>& universes)
{
    QStringList entries;
    for (const AnnouncedUniverse& announced : universes)
        entries << QStringLiteral("%1 (%2)").arg(announced.universe).arg(announced.by.join(QStringLiteral(", ")));
    return entries.join(QStringLiteral(", "));
}

QString input_ended_text(const QString& port, const QString& reason, bool gone)
{
    return gone ? QStringLiteral("Enttec DMX USB Pro disconnected from %1").arg(port) : QStringLiteral("Error reading the DMX input: ") + reason;
}
