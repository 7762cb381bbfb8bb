#pragma once
// The platform of the machine the tester runs on: serial ports (the system console's left out) and
// the USB bus where the program was built with them.

#include "platform/Platform.h"

// What this build can reach: serial ports through Qt SerialPort, the uDMX through libusb. The real
// platform leaves out what is missing, and the window reads it back as Platform::has_serial() and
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

// The folder of the program file; inside a macOS bundle, the bundle's Resources folder.
QString default_resource_dir();
Platform real_platform();
