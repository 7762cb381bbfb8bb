#include "ArtNetDriver.h"

#include "ArtNetPacket.h"

ArtNetDriver::ArtNetDriver(DatagramSocketFactory open_socket, std::shared_ptr<HostResolver> resolver, QString ip_, int universe_,
                           ArtNetTarget::Now now)
    : ip(std::move(ip_)), universe(universe_), target(ip, std::move(resolver), std::move(now)),
      open_socket_(std::move(open_socket))
{
}

ArtNetDriver::~ArtNetDriver() { close(); }

void ArtNetDriver::open()
{
    close();
    target.check_and_resolve();
    auto socket = open_socket_();
    socket->set_broadcast(true);
    sock = std::move(socket);
}

void ArtNetDriver::send(DMXFrame channels)
{
    if (!sock)
        open();
    if (!sock || ip.isEmpty())
        return;
    const auto address = target.address();
    if (!address)
        return;
    const auto packet = encode_artdmx(universe, channels);
    try {
        sock->send_to(*address, ARTNET_PORT, packet);
    } catch (...) {
        target.send_failed();
        throw;
    }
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
