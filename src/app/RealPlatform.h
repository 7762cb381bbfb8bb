#pragma once
// The platform of the machine the tester runs on: serial ports (the system console's left out) and
// the USB bus where the program was built with them.

#include "platform/Platform.h"

// The folder of the program file; inside a macOS bundle, the bundle's Resources folder.
QString default_resource_dir();
Platform real_platform();
