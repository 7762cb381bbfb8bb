#pragma once
// The real SerialPort: Qt SerialPort opens and configures the port; the frame bytes go straight to
// the system handle, so that nothing is buffered or signalled behind the driver's back.

#include <chrono>

#include "SerialPort.h"

// How long a write may wait for a port that takes no byte at all before it gives up. A real line
// at 57600 baud takes a whole frame in 90 ms; only a wedged port or a terminal nobody reads stalls.
inline constexpr std::chrono::milliseconds SERIAL_WRITE_STALL_LIMIT{2000};

std::unique_ptr<SerialPort> make_qt_serial_port();
