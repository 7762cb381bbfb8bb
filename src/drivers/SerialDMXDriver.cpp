#include "SerialDMXDriver.h"

#include "core/DMXError.h"

SerialDMXDriver::SerialDMXDriver(SerialPortFactory make_port, QString port_name, const SerialSettings& settings)
    : port_name_(std::move(port_name)), make_port_(std::move(make_port)), settings_(settings)
{
}

SerialDMXDriver::~SerialDMXDriver() { close(); }

void SerialDMXDriver::open()
{
    close();
    if (port_name_.isEmpty())
        return;
    auto opened = make_port_();
    opened->open(port_name_, settings_);
    port = std::move(opened);
}

void SerialDMXDriver::send(DMXFrame channels)
{
    if (!is_open())
        open();
    if (!is_open())
        return;
    try {
        transmit(*port, channels);
    } catch (const DeviceGone&) {
        close(); // the system can give the name to the next device at once
        throw;
    }
}

void SerialDMXDriver::close() noexcept
{
    auto closing = std::move(port);
    if (!closing || !closing->is_open())
        return;
    try {
        closing->close();
    } catch (...) {
        // A port that fails to close is forgotten all the same.
    }
}
