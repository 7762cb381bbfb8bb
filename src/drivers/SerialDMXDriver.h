#pragma once
// What the serial drivers share: a port opened by name with fixed line settings, opened lazily by
// the first frame that finds no open port, and closed without ever failing.

#include <QString>
#include <memory>

#include "BaseDMXDriver.h"
#include "platform/SerialPort.h"

class SerialDMXDriver : public BaseDMXDriver {
public:
    ~SerialDMXDriver() override;

    // Opens `port_name` with the driver's settings; an empty name opens nothing and raises nothing.
    void open() override;
    // Reopens when there is no port or it reports itself closed, then transmits one frame. A port
    // whose device has gone is closed before its DeviceGone rises.
    void send(DMXFrame channels) override;
    void close() noexcept override;


    bool is_open() const { return port && port->is_open(); }

protected:
    SerialDMXDriver(SerialPortFactory make_port, QString port_name, const SerialSettings& settings);

    // Puts one frame on the open port; errors rise and the port stays as it is.
    virtual void transmit(SerialPort& port, DMXFrame channels) = 0;

private:
    // The port as discovery named it; may be empty.
    const QString port_name_;
    SerialPortFactory make_port_;
    SerialSettings settings_;
    std::unique_ptr<SerialPort> port;
};
