#pragma once
// A serial port as the serial drivers use it: opened for writing only, never read.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

struct SerialSettings {
    enum class Parity { None, Even, Odd };
    enum class StopBits { One, Two };

    std::int32_t baud_rate = 9600;
    int data_bits = 8;
    Parity parity = Parity::None;
    StopBits stop_bits = StopBits::One;
    // Only meaningful to a port that reads; ours never do, so it is carried for completeness.
    int read_timeout_ms = 0;

    friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Each of these throws DMXError with the serial facility's own message on failure; DeviceGone
    // when the port's device has left the machine.
    virtual void open(const QString& name, const SerialSettings& settings) = 0;
    virtual bool is_open() const = 0;
    // Returns once the system has taken every byte.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // Waits until every written byte has left the port.
    virtual void drain() = 0;
    virtual void set_break(bool on) = 0;
    virtual void close() = 0;
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
