#pragma once
// The machine's own interfaces, as both programs reach them: UDP, serial ports (the system console's
// left out) and the USB bus where the program was built with them, and the host's addresses.
// Nothing here needs a display.

#include "platform/Platform.h"

// What this build can reach: serial ports through Qt SerialPort, the uDMX through libusb. The
// platform leaves out what is missing, and the programs read it back as Platform::has_serial() and
// Platform::has_usb().
#ifdef TESTER_DMX_HAS_SERIAL
inline constexpr bool HAS_SERIAL = true;
#else
inline constexpr bool HAS_SERIAL = false;
#endif
#ifdef TESTER_DMX_HAS_USB
inline constexpr bool HAS_USB = true;
#else
inline constexpr bool HAS_USB = false;
#endif

// `program` tells the window and dmxcheck apart where each needs an identity of its own (its sACN
// CID).
Platform machine_platform(const QString& program);
