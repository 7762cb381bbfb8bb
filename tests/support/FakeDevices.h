#pragma once
// A port listing and a USB bus that show whatever the test attaches, and fail on demand; word of
// interfaces coming and going when the test gives it.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/UDMXDriver.h"
#include "core/DMXError.h"
#include "platform/DeviceWatcher.h"
#include "platform/PortLister.h"
#include "platform/UsbBus.h"
#include "ErrorText.h"

class FakePortLister final : public PortLister {
public:
    std::vector<SerialPortInfo> ports;
    // When set, the listing fails with `error` after handing over this many ports.
    std::optional<int> fail_after;
    QString error = QStringLiteral("Access is denied");
    int listings = 0;

    void list_ports(const Visit& visit) override
    {
        ++listings;
        for (int i = 0; i <= int(ports.size()); ++i) {
            if (fail_after && *fail_after == i)
                throw system_failure(error);
            if (i < int(ports.size()))
                visit(ports[std::size_t(i)]);
        }
    }
};

// Word of interfaces coming and going only when the test gives it.
class FakeDeviceWatcher final : public DeviceWatcher {
public:
    bool start(std::function<void()> changed) override
    {
        changed_ = std::move(changed);
        return true;
    }
    void stop() override { changed_ = nullptr; }
    void fire()
    {
        if (changed_)
            changed_();
    }
    bool listening() const { return bool(changed_); }

private:
    std::function<void()> changed_;
};

struct UsbTransfer {
    int device = 0; // which attached uDMX, in the bus's order
    std::uint8_t request_type = 0, request = 0;
    std::uint16_t value = 0, index = 0;
    std::vector<std::uint8_t> data;
    unsigned timeout_ms = 0;
};

struct UsbLog {
    bool available = true;
    int attached = 0; // how many uDMX are plugged in
    // find_first raises UsbBackendError / DMXError with these; configuring or transferring, DMXError.
    std::optional<QString> backend_error, lookup_error, open_error, configure_error, transfer_error;
    // The device has left the bus: transfers raise DeviceGone.
    bool gone = false;
    int finds = 0, configures = 0, closes = 0;
    std::vector<UsbTransfer> transfers;
};

class FakeUsbDevice final : public UsbDevice {
public:
    FakeUsbDevice(std::shared_ptr<UsbLog> log, int device) : log_(std::move(log)), device_(device) {}
    void open() override
    {
        if (log_->open_error)
            throw system_failure(*log_->open_error);
    }
    void set_default_configuration() override
    {
        ++log_->configures;
        if (log_->configure_error)
            throw system_failure(*log_->configure_error);
    }
    int control_transfer(std::uint8_t request_type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::span<const std::uint8_t> data, unsigned timeout_ms) override
    {
        if (log_->gone)
            throw DeviceGone(QStringLiteral("No such device (it may have been disconnected)"));
        if (log_->transfer_error)
            throw system_failure(*log_->transfer_error);
        log_->transfers.push_back({device_, request_type, request, value, index, {data.begin(), data.end()}, timeout_ms});
        return int(data.size());
    }
    void close() noexcept override { ++log_->closes; }

private:
    std::shared_ptr<UsbLog> log_;
    int device_;
};

class FakeUsbBus final : public UsbBus {
public:
    explicit FakeUsbBus(std::shared_ptr<UsbLog> log) : log_(std::move(log)) {}
    bool available() const override { return log_->available; }
    std::unique_ptr<UsbDevice> find_first(std::uint16_t vendor_id, std::uint16_t product_id) override
    {
        ++log_->finds;
        if (log_->backend_error)
            throw UsbBackendError(*log_->backend_error);
        if (log_->lookup_error)
            throw system_failure(*log_->lookup_error);
        if (vendor_id != UDMX_VENDOR_ID || product_id != UDMX_PRODUCT_ID || log_->attached == 0)
            return nullptr;
        return std::make_unique<FakeUsbDevice>(log_, 0);
    }

private:
    std::shared_ptr<UsbLog> log_;
};
