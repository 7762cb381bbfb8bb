#pragma once
// Sends each DMX frame as one ArtDmx datagram to `ip`, UDP port 6454.

#include <QString>
#include <memory>

#include "ArtNetTarget.h"
#include "BaseDMXDriver.h"
#include "platform/DatagramSocket.h"

// Art-Net's keep-alive: a node that has had no ArtDmx for 4 s may drop its output (after a power
// blip it has nothing to show until the next frame), so unchanged levels go out again after 4 s.
inline constexpr std::chrono::milliseconds ARTNET_KEEPALIVE{4000};

class ArtNetDriver final : public BaseDMXDriver {
public:
    ArtNetDriver(DatagramSocketFactory open_socket, std::shared_ptr<HostResolver> resolver, QString ip, int universe,
                 ArtNetTarget::Now now = ArtNetTarget::Clock::now);
    ~ArtNetDriver() override;

    // Creates the socket; a host name starts its lookup in the background. Throws for text that is
    // meant as an address and is none.
    void open() override;
    // Sends nothing while `ip` is empty or a name's first lookup runs.
    void send(DMXFrame channels) override;
    void close() noexcept override;
    KeepAlive keepalive_interval() const override { return ARTNET_KEEPALIVE; }

    // The target exactly as the settings gave it; may be empty.
    const QString ip;
    // Counted from 1; the output settings change it on a live driver, the next frame uses it.
    int universe;
    // Where the frames go; a name is looked up in the background.
    ArtNetTarget target;

    bool is_open() const { return sock != nullptr; }

private:
    DatagramSocketFactory open_socket_;
    std::unique_ptr<DatagramSocket> sock;
};
