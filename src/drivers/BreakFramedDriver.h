#pragma once
// DMX-512 made by the computer itself on a serial line at 250000 8N2: for every frame a break,
// a mark after break, then start code 0 and the 512 levels in one write, drained before returning.
// Open DMX (FTDI) adapters and generic RS-485 converters both work this way.

#include <chrono>

#include "SerialDMXDriver.h"
#include "platform/PreciseSleep.h"

inline constexpr SerialSettings BREAK_FRAMED_SETTINGS{250000, 8, SerialSettings::Parity::None,
                                                      SerialSettings::StopBits::Two, 0};
// DMX-512 asks for a break of at least 92 µs and a mark after break of at least 12 µs. The waits
// are minimums; the time the calls around them take only lengthens both.
inline constexpr std::chrono::microseconds DMX_BREAK{100};
inline constexpr std::chrono::microseconds DMX_MARK_AFTER_BREAK{12};
// A receiver that sees no break for about a second takes the signal as lost: the current frame
// goes out again when the levels have stood still this long.
inline constexpr std::chrono::milliseconds BREAK_FRAMED_KEEPALIVE{800};

// The Open DMX and the generic RS-485 driver modes both make this driver: they differ only in the
// name the operator picks to match the adapter's label.
class BreakFramedDriver final : public SerialDMXDriver {
public:
    BreakFramedDriver(SerialPortFactory make_port, QString port_name, MicroSleep sleep = precise_sleep);
    KeepAlive keepalive_interval() const override { return BREAK_FRAMED_KEEPALIVE; }

private:
    void transmit(SerialPort& port, DMXFrame channels) override;

    MicroSleep sleep_;
};
