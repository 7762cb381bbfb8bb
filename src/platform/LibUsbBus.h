#pragma once
// The real UsbBus on libusb-1.0: one library context for the whole process, started at the first
// search; device lists are freed at once, and a device is opened only when it is configured or
// sent a transfer, never while searching.

#include <memory>

#include "UsbBus.h"

std::shared_ptr<UsbBus> make_libusb_bus();
