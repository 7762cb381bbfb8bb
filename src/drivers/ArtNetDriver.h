#pragma once
// Sends each DMX frame as one ArtDmx datagram to `ip`, UDP port 6454.

#include <QString>
#include <memory>

#include "BaseDMXDriver.h"
#include "platform/DatagramSocket.h"

class ArtNetDriver final : public BaseDMXDriver {
public:
    ArtNetDriver(DatagramSocketFactory open_socket, QString ip, int universe);
    ~ArtNetDriver() override;

    void open() override;
    void send(DMXFrame channels) override;
    void close() noexcept override;

    // The target exactly as the settings gave it; may be empty, is never validated here.
    QString ip;
    // Counted from 1; the output settings change it on a live driver, the next frame uses it.
    int universe;

    bool is_open() const { return sock != nullptr; }

private:
    DatagramSocketFactory open_socket_;
    std::unique_ptr<DatagramSocket> sock;
};
