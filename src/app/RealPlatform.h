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

// Where an installed program finds its icons, relative to the program's folder.
#ifndef INSTALLED_RESOURCE_DIR
#define INSTALLED_RESOURCE_DIR "../share/zelqo-dmx-tester"
#endif

// The folder that holds the window icons for a program in `program_dir`: that folder itself when
// the icons lie beside the program (a build tree, a Windows folder), the Resources of a macOS
// bundle, or the installed data folder (INSTALLED_RESOURCE_DIR); else the program's folder.
QString resource_dir_for(const QString& program_dir);
QString default_resource_dir();
Platform real_platform();
