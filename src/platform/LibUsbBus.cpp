/*
 * Finds a USB device by vendor and product id through libusb and hands it back unopened, turning
 * libusb's error codes into exceptions. The handle is opened by the first call that needs it, and
 * again by the next one after a close. Bus, devices and callers of usb_context() share one library
 * context, which ends when the last of them lets go.
 */
#include "LibUsbBus.h"

#include <libusb.h>
#include <mutex>

namespace {

QString usb_message(int code) { return QString::fromUtf8(libusb_strerror(code)); }

class LibUsbDevice final : public UsbDevice {
public:
    LibUsbDevice(std::shared_ptr<libusb_context> context, libusb_device* device)
        : context_(std::move(context)), device_(libusb_ref_device(device))
    {
    }
    ~LibUsbDevice() override
    {
        close();
        libusb_unref_device(device_);
    }

    void open() override { handle(); }

    void set_default_configuration() override
    {
        libusb_config_descriptor* config = nullptr;
        // Reads the first configuration's descriptor (index 0), because libusb selects by the
        // value written in it, not by index.
        check(libusb_get_config_descriptor(device_, 0, &config));
        const int value = config->bConfigurationValue;
        // Freed before the next check, which may throw.
        libusb_free_config_descriptor(config);
        check(libusb_set_configuration(handle(), value));
    }

    int control_transfer(std::uint8_t request_type, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         std::span<const std::uint8_t> data, unsigned timeout_ms) override
    {
        // An OUT transfer only reads the buffer; libusb's signature is shared with IN transfers.
        auto* bytes = const_cast<unsigned char*>(data.data());
        const int sent = libusb_control_transfer(handle(), request_type, request, value, index, bytes,
                                                 static_cast<std::uint16_t>(data.size()), timeout_ms);
        check(sent);
        return sent;
    }

    void close() noexcept override
    {
        if (handle_)
            libusb_close(handle_);
        handle_ = nullptr;
    }

private:
    // Lets zero and positive results through, since a transfer returns its byte count: 8 passes,
    // LIBUSB_ERROR_TIMEOUT throws with kind TimedOut. An unplugged device is told apart first, as
    // DeviceGone.
    static void check(int result)
    {
        if (result == LIBUSB_ERROR_NO_DEVICE)
            throw DeviceGone(usb_message(result));
        if (result < 0)
            throw DMXError(usb_message(result), result == LIBUSB_ERROR_ACCESS    ? ErrorKind::NoPermission
                                                : result == LIBUSB_ERROR_BUSY    ? ErrorKind::Busy
                                                : result == LIBUSB_ERROR_TIMEOUT ? ErrorKind::TimedOut
                                                : result == LIBUSB_ERROR_NOT_FOUND ? ErrorKind::NotFound
                                                                                   : ErrorKind::Other);
    }

    // A failed open leaves handle_ null, so the next call tries again.
    libusb_device_handle* handle()
    {
        if (!handle_)
            check(libusb_open(device_, &handle_));
        return handle_;
    }

    // Members go after the destructor's body, so the context outlives both the handle and the
    // device reference released there.
    std::shared_ptr<libusb_context> context_;
    libusb_device* device_;
    libusb_device_handle* handle_ = nullptr;
};

class LibUsbBus final : public UsbBus {
public:
    bool available() const override { return true; }

    std::unique_ptr<UsbDevice> find_first(std::uint16_t vendor_id, std::uint16_t product_id) override
    {
        if (!context_)
            context_ = usb_context(); // a failure is reported, and tried again at the next search
        const auto& context = context_;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context.get(), &list);
        if (count < 0)
            throw DMXError(usb_message(static_cast<int>(count)));
        std::unique_ptr<UsbDevice> found;
        // Stops at the first match in libusb's order; a device whose descriptor cannot be read is
        // passed over, and no match returns null.
        for (ssize_t i = 0; i < count && !found; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS &&
                descriptor.idVendor == vendor_id && descriptor.idProduct == product_id)
                found = std::make_unique<LibUsbDevice>(context, list[i]);
        }
        libusb_free_device_list(list, 1); // the device found keeps a reference of its own
        return found;
    }

private:
    std::shared_ptr<libusb_context> context_;
};

} // namespace

std::shared_ptr<UsbBus> make_libusb_bus() { return std::make_shared<LibUsbBus>(); }

std::shared_ptr<libusb_context> usb_context()
{
    static std::mutex mutex;
    static std::weak_ptr<libusb_context> current;
    // Held through libusb_init, so that two threads asking at once get the same context rather
    // than starting one each.
    const std::lock_guard lock(mutex);
    // The weak pointer keeps nothing running: once the last holder has gone, this lock fails and
    // the library is started afresh.
    if (auto context = current.lock())
        return context;
    libusb_context* raw = nullptr;
    const int result = libusb_init(&raw);
    if (result != LIBUSB_SUCCESS)
        throw UsbBackendError(usb_message(result));
    std::shared_ptr<libusb_context> context(raw, libusb_exit);
    current = context;
    return context;
}
