#pragma once
// The real SerialPort: Qt SerialPort opens and configures the port; the frame bytes go straight to
// the system handle, so that nothing is buffered or signalled behind the driver's back.

#include <chrono>

#include "SerialPort.h"

// How long a write may wait for a port that takes no byte at all, and a drain for the output to
// leave, before the frame fails with "Operation timed out". A real line at 57600 baud puts a whole
// frame out in 90 ms; only a wedged adapter or a terminal nobody reads stalls.
inline constexpr std::chrono::milliseconds SERIAL_WRITE_STALL_LIMIT{2000};

std::unique_ptr<SerialPort> make_qt_serial_port();
