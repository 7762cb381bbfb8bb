#include "ArtNetDriver.h"

#include "ArtNetPacket.h"

ArtNetDriver::ArtNetDriver(DatagramSocketFactory open_socket, QString ip_, int universe_)
    : ip(std::move(ip_)), universe(universe_), open_socket_(std::move(open_socket))
{
}

ArtNetDriver::~ArtNetDriver() { close(); }

void ArtNetDriver::open()
{
    close();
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
    const auto packet = encode_artdmx(universe, channels);
    sock->send_to(ip, ARTNET_PORT, packet);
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
