#pragma once
// Anyma uDMX: one USB vendor control request per frame carries all 512 levels; the interface makes
// the DMX signal and holds the last frame itself.

#include <cstdint>
#include <memory>
#include <optional>

#include "BaseDMXDriver.h"
#include "platform/UsbBus.h"

inline constexpr std::uint16_t UDMX_VENDOR_ID = 0x16C0;
inline constexpr std::uint16_t UDMX_PRODUCT_ID = 0x05DC;
inline constexpr std::uint8_t UDMX_REQUEST_TYPE = 0x40; // host to device, vendor request, to the device
inline constexpr std::uint8_t UDMX_SET_CHANNEL_RANGE = 2;
inline constexpr unsigned UDMX_TIMEOUT_MS = 1000;

inline constexpr const char* UDMX_NOT_DETECTED = "uDMX device (0x16c0:0x05dc) not detected";
inline constexpr const char* USB_NOT_AVAILABLE = "USB access layer (libusb) is not available on this system";

class UDMXDriver final : public BaseDMXDriver {
public:
    // `bus` may be empty or unavailable: the driver then refuses to open.
    explicit UDMXDriver(std::shared_ptr<UsbBus> bus);
    ~UDMXDriver() override;

    // Finds the first uDMX on the bus, opens it and selects its default configuration. A device
    // that cannot be opened (most often: no access right) stays the driver's, its reason in
    // open_refusal(); every transfer then tries again.
    void open() override;
    // One control transfer: request 2, value = channel count, index 0 (channel 1), the levels. A
    // device that has left the bus is let go before its DeviceGone rises.
    void send(DMXFrame channels) override;
    // Forgets the device; nothing is sent to it.
    void close() noexcept override;

    bool is_open() const { return dev != nullptr; }
    std::optional<QString> open_refusal() const override { return open_error_; }

private:
    std::optional<QString> open_error_;
    std::shared_ptr<UsbBus> bus_;
    std::unique_ptr<UsbDevice> dev;
};
