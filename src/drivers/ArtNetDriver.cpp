#include "ArtNetDriver.h"

#include "protocol/ArtNetPacket.h"
#include "core/DMXError.h"

ArtNetDriver::ArtNetDriver(DatagramSocketFactory open_socket, std::shared_ptr<HostResolver> resolver, QString ip, int universe,
                           std::shared_ptr<Timekeeper> clock)
    : ip_(std::move(ip)), universe_(universe), targets_(universe), target_(ip_, std::move(resolver), clock), clock_(std::move(clock)),
      open_socket_(std::move(open_socket))
{
}

ArtNetDriver::~ArtNetDriver() { close(); }

void ArtNetDriver::open()
{
    close();
    target_.check_and_resolve();
    auto socket = open_socket_();
    socket->set_broadcast(true);
    sock = std::move(socket);
}

void ArtNetDriver::send(DMXFrame channels)
{
    if (!sock)
        open();
    if (!sock || ip_.isEmpty())
        return;
    const auto address = target_.address();
    if (!address)
        return;
    // A set to a broadcast address: each universe a node takes goes to that node.
    const bool to_nodes = !routes_.empty() && targets_.all().size() > 1 && broadcast_address(cards_up(), *address);
    try {
        targets_.send_each([&](int universe) {
            const auto packet = encode_artdmx(universe, targets_.frame_for(universe, channels));
            if (to_nodes)
                if (const auto nodes = routes_.find(universe); nodes != routes_.end()) {
                    for (const std::uint32_t node : nodes->second)
                        sock->send_to(node, ARTNET_PORT, packet);
                    return;
                }
            if (*address == LIMITED_BROADCAST && cards_)
                send_out_of_each_card(packet);
            else
                sock->send_to(*address, ARTNET_PORT, packet);
        });
    } catch (...) {
        target_.send_failed();
        throw;
    }
}

void ArtNetDriver::set_universes(const UniverseSet& universes)
{
    if (universes.empty())
        return;
    targets_.set(universes);
    universe_ = targets_.first();
}

// Out of every card that is up; a card that refuses is passed over while another takes the frame.
const std::vector<Ipv4Interface>& ArtNetDriver::cards_up()
{
    // The table is read again at most once a second, not for every frame of a fader drag.
    const auto now = clock_->now();
    if (!cards_read_at_ || now - *cards_read_at_ >= CARDS_REREAD) {
        cards_up_ = usable_cards(cards_.get());
        cards_read_at_ = now;
    }
    return cards_up_;
}

void ArtNetDriver::send_out_of_each_card(std::span<const std::uint8_t> packet)
{
    std::optional<DMXError> failure;
    bool sent = false;
    for (const Ipv4Interface& card : cards_up()) {
        try {
            sock->send_via(card.index, LIMITED_BROADCAST, ARTNET_PORT, packet);
            sent = true;
        } catch (const DMXError& error) {
            failure = error;
        }
    }
    if (sent)
        return;
    if (failure)
        throw *failure;
    sock->send_to(LIMITED_BROADCAST, ARTNET_PORT, packet); // no card up: the system's own error
}

void ArtNetDriver::close() noexcept
{
    auto socket = std::move(sock);
    if (!socket)
        return;
    try {
        socket->close();
    } catch (...) {
        // Releasing a socket has nothing useful to report.
    }
}
