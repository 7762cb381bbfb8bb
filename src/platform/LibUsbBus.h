#pragma once
// The real UsbBus on libusb-1.0: one library context for the whole process, started at the first
// search; device lists are freed at once, and a device is opened only when it is configured or
// sent a transfer, never while searching.

#include <memory>

#include "UsbBus.h"

std::shared_ptr<UsbBus> make_libusb_bus();

struct libusb_context;
// The process's library context, started now if it is not running and kept while anything holds
// it; the bus searches with the same one. Throws UsbBackendError when the library cannot start.
std::shared_ptr<libusb_context> usb_context();
