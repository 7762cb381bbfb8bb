#pragma once
// The USB bus as the uDMX needs it: find a device by vendor and product id, configure it and
// send vendor control transfers to it.

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "core/DMXError.h"

// Raised by UsbBus::find_first when the USB library cannot be loaded or initialised.
class UsbBackendError : public DMXError {
public:
    using DMXError::DMXError;
};

class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    // Each of these throws DMXError with the USB library's message; DeviceGone once the device has
    // left the bus.
    // Opens the device for transfers, if it is not open yet.
    virtual void open() = 0;
    // Selects the first configuration that the device describes (its default).
    virtual void set_default_configuration() = 0;
    // Opens the device on first use; returns the number of bytes transferred.
    virtual int control_transfer(std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::span<const std::uint8_t> data,
                                 unsigned timeout_ms) = 0;
    // Releases the handle on the device; never throws.
    virtual void close() noexcept = 0;
};

class UsbBus {
public:
    virtual ~UsbBus() = default;
    // Whether a USB access layer is present at all.
    virtual bool available() const = 0;
    // The first attached device with these ids in the library's order, or null when none is.
    // Throws UsbBackendError when the library cannot start, DMXError for any other failure.
    virtual std::unique_ptr<UsbDevice> find_first(std::uint16_t vendor_id, std::uint16_t product_id) = 0;
};
