/*
 * Streams DMX frames as sACN packets over a socket that the first frame opens if open() has not. A
 * frame passes from send() through the target list, which picks each universe's levels, to
 * send_packet(), which adds that universe's address and sequence number. The last levels sent are
 * kept so that terminate() can end the stream, which close() and a change of universes both do
 * first.
 */
#include "SacnDriver.h"

#include <algorithm>

#include "core/DMXError.h"
#include "protocol/SacnDiscovery.h"

SacnDriver::SacnDriver(DatagramSocketFactory open_socket, const SacnSource& source, SacnDestination destination, int universe,
                       int priority, std::shared_ptr<Timekeeper> clock)
    : open_socket_(std::move(open_socket)), destination_(destination), universe_(universe), targets_(universe),
      priority_(priority), packet_(source, priority), source_(source), clock_(std::move(clock))
{
}

SacnDriver::~SacnDriver() { close(); }

std::uint32_t SacnDriver::address(int universe) const
{
    return destination_.unicast ? *destination_.unicast : sacn_multicast_group(universe);
}

void SacnDriver::open()
{
    close();
    auto socket = open_socket_();
    if (!destination_.unicast && destination_.via)
        socket->set_multicast_interface(*destination_.via);
    // Stored last: if the factory or the interface choice throws, the driver stays without a
    // socket and the next frame tries again.
    sock_ = std::move(socket);
}

void SacnDriver::send_packet(int universe, std::uint8_t options, DMXFrame levels)
{
    std::uint8_t& sequence = sequences_[universe];
    // A throw here skips the increment, so the next packet on this universe reuses the number.
    sock_->send_to(address(universe), SACN_PORT, packet_.encode(universe, sequence, options, levels));
    ++sequence; // wraps at 255
}

bool SacnDriver::set_priority(int priority)
{
    priority_ = std::clamp(priority, 0, SACN_MAX_PRIORITY);
    packet_ = SacnPacket(source_, priority_);
    return true;
}

void SacnDriver::send(DMXFrame channels)
{
    if (!sock_)
        open();
    targets_.send_each([&](int universe) { send_packet(universe, 0, targets_.frame_for(universe, channels)); });
    announce_when_due();
    if (!streaming_)
        streaming_.emplace();
    const std::size_t count = std::min<std::size_t>(channels.size(), CHANNELS);
    std::copy_n(channels.begin(), count, streaming_->begin());
    std::fill(streaming_->begin() + std::ptrdiff_t(count), streaming_->end(), 0);
}

void SacnDriver::announce_when_due() noexcept
{
    const auto now = clock_->now();
    // With steady frames from 0 s, the first announcement goes out at about 10 s; changing the set
    // at 7 s puts it off to about 17 s.
    if (announced_ != targets_.all() || !announced_at_) {
        // A stream on new universes: its first announcement comes one interval in, as every
        // later one does.
        announced_ = targets_.all();
        announced_at_ = now;
        return;
    }
    if (now - *announced_at_ < SACN_DISCOVERY_INTERVAL)
        return;
    // Set before sending, so a failed announcement waits a full interval instead of being retried
    // with every frame.
    announced_at_ = now;
    try {
        for (const auto& page : encode_sacn_discovery(source_, targets_.all()))
            sock_->send_to(sacn_multicast_group(SACN_DISCOVERY_UNIVERSE), SACN_PORT, page);
    } catch (...) {
        // An announcement that cannot go out costs the frames nothing; the next one tries again.
    }
}

void SacnDriver::terminate() noexcept
{
    const auto levels = std::move(streaming_);
    // Moving from an optional leaves it engaged; this reset is what makes a second terminate()
    // send nothing.
    streaming_.reset();
    if (!levels || !sock_)
        return;
    for (const int universe : targets_.all()) {
        try {
            for (int i = 0; i < SACN_TERMINATION_PACKETS; ++i)
                send_packet(universe, SACN_STREAM_TERMINATED, *levels);
        } catch (...) {
            // The receivers will let go after their time-out instead.
        }
    }
}

void SacnDriver::set_universe(int universe)
{
    if (universe == universe_ && targets_.all().size() == 1)
        return;
    set_universes(UniverseSet(universe));
}

void SacnDriver::set_universes(const UniverseSet& universes)
{
    if (universes.empty() || universes == targets_.universes())
        return;
    // Must come before the new set is stored, because terminate() reads the universes to end from
    // targets_.
    terminate();
    targets_.set(universes);
    universe_ = targets_.first();
}

void SacnDriver::close() noexcept
{
    terminate();
    auto socket = std::move(sock_);
    if (!socket)
        return;
    try {
        socket->close();
    } catch (...) {
        // Releasing a socket has nothing useful to report.
    }
}
