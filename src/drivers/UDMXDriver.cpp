/*
 * Finds one USB interface and hands it each frame as a single control transfer. send() opens the
 * device on demand, and one that vanishes is dropped, so the following frame searches the bus
 * again.
 */
#include "UDMXDriver.h"

UDMXDriver::UDMXDriver(std::shared_ptr<UsbBus> bus) : bus_(std::move(bus)) {}

UDMXDriver::~UDMXDriver() { close(); }

void UDMXDriver::open()
{
    close();
    if (!bus_ || !bus_->available())
        throw DMXError(USB_NOT_AVAILABLE);
    std::unique_ptr<UsbDevice> found;
    try {
        found = bus_->find_first(UDMX_VENDOR_ID, UDMX_PRODUCT_ID);
    } catch (const UsbBackendError& error) {
        throw DMXError("USB Backend missing (libusb): " + error.message());
    } catch (const std::exception& error) {
        throw DMXError("USB error: " + error_message(error));
    }
    if (!found)
        throw DMXError(UDMX_NOT_DETECTED, ErrorKind::NotFound);
    open_error_.reset();
    try {
        found->open();
    } catch (const DMXError& error) {
        // Not rethrown: the device is still stored below, so send() goes straight to the transfer
        // without another search.
        open_error_ = error.message(); // most often no access right; every transfer tries again
    }
    if (!open_error_) {
        try {
            found->set_default_configuration();
        } catch (...) {
            // A system driver holding the device: the first transfer will say so.
        }
    }
    dev = std::move(found);
}

void UDMXDriver::send(DMXFrame channels)
{
    if (!dev)
        open();
    try {
        dev->control_transfer(UDMX_REQUEST_TYPE, UDMX_SET_CHANNEL_RANGE, static_cast<std::uint16_t>(channels.size()), 0,
                              channels, UDMX_TIMEOUT_MS);
    } catch (const DeviceGone&) {
        // Only a vanished device is dropped; after another error dev stays, and the next frame
        // tries the same device.
        close();
        throw;
    }
}

void UDMXDriver::close() noexcept
{
    if (auto device = std::move(dev))
        device->close();
}
