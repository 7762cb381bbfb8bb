#pragma once
// A serial port as the serial drivers use it: opened for writing only, unless its settings ask to
// read as well (an Enttec Pro's DMX input).

#include <QString>
#include <chrono>
#include <cstddef>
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
    // Only meaningful to a port that reads; carried for completeness (read() takes its own wait).
    int read_timeout_ms = 0;
    // Opened to read as well as write. A port that only writes costs nothing once its device has
    // been pulled out; one that reads must be read through read() alone.
    bool reads = false;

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
    // A port opened to read: waits up to `wait` for bytes and takes what has come, up to the size
    // of `into`; 0 when nothing came in time. DeviceGone once the device has left the machine, at
    // the first read that finds it so (never a stream of empty reads).
    virtual std::size_t read(std::span<std::uint8_t> into, std::chrono::milliseconds wait) = 0;
    virtual void close() = 0;
};

using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
