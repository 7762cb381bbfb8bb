#pragma once
// The platform of the machine the tester runs on.

#include "platform/Platform.h"

// The folder of the program file; inside a macOS bundle, the bundle's Resources folder.
QString default_resource_dir();
Platform real_platform();
