// The USB / COM device list: scans, Refresh, the driver for a device in a mode, and interfaces
// plugged in and pulled out.

#include "OutputConfig.h"

#include <algorithm>

#include "DriverModes.h"
#include "core/DMXError.h"
#include "drivers/UDMXDriver.h"

namespace {

bool is_udmx(const DetectedDevice& device) { return device.type == QLatin1String(DEVICE_UDMX); }

// `chosen` among `devices`: by its identity, under any port name. Where that identity is not the
// interface's alone (twins, now or when it was chosen), or the listing never knew it (a port named
// by hand), only by its port's name: never its twin.
const DetectedDevice* match_of(const std::vector<DetectedDevice>& devices, const DetectedDevice& chosen)
{
    std::vector<const DetectedDevice*> same;
    for (const DetectedDevice& device : devices)
        if (device.type == chosen.type && device.identity == chosen.identity)
            same.push_back(&device);
    if (!chosen.identity.isEmpty() && !chosen.twin && same.size() == 1)
        return same.front();
    for (const DetectedDevice* device : same)
        if (device->port == chosen.port)
            return device;
    if (chosen.identity.isEmpty())
        for (const DetectedDevice& device : devices)
            if (device.port == chosen.port && device.type == chosen.type)
                return &device;
    return nullptr;
}

// Opens a USB / COM output, on its sender's thread. A uDMX that was found but cannot be opened (most
// often: no access right) gives its reason instead of failing.
std::optional<QString> open_usb_driver(BaseDMXDriver& driver)
{
    driver.open();
    if (const auto* udmx = dynamic_cast<const UDMXDriver*>(&driver))
        return udmx->open_error();
    return std::nullopt;
}

} // namespace

std::vector<DetectedDevice> OutputConfig::scan_usb_dmx_devices() { return scan_usb_dmx_devices(log_); }

std::vector<DetectedDevice> OutputConfig::scan_usb_dmx_devices(const LogSink& log)
{
    return ::scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                  platform_.has_usb() ? platform_.usb.get() : nullptr, log);
}

const DetectedDevice* OutputConfig::chosen_device() const
{
    for (const DetectedDevice& device : detected_devices)
        if (device.label == selected_usb_device)
            return &device;
    return nullptr;
}

void OutputConfig::show_usb_settings()
{
    update_polling();
    if (usb_settings_changed)
        usb_settings_changed();
}

void OutputConfig::refresh_usb_devices(bool initial)
{
    std::vector<DetectedDevice> found = scan_usb_dmx_devices();
    const std::size_t count = found.size();
    const auto refreshed = [&] {
        if (!initial)
            log_(QStringLiteral("Devices refreshed: %1 device(s) found").arg(count), false);
    };
    const DetectedDevice* chosen = chosen_device();
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    if (chosen_missing_ && main_category == QLatin1String(MODE_USB_DMX)) {
        // The chosen interface is away: found again, it is reopened; else it stays chosen, quietly.
        follow_interfaces(std::move(found));
        refreshed();
        return;
    }
    set_device_list(std::move(found));
    if (detected_devices.empty()) {
        selected_usb_device = device_entries.first();
        show_usb_settings();
        apply_driver_config();
        if (!initial)
            log_(QStringLiteral("No USB DMX devices found. Connect hardware and click \u21BB Refresh"), false);
        return;
    }
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        // The same interface, maybe under another name: the mode in use stays.
        selected_usb_device = same->label;
        show_usb_settings();
        apply_driver_config();
    } else {
        selected_usb_device = device_entries.first();
        on_usb_device_selected();
    }
    refreshed();
}

void OutputConfig::take_mode(const DetectedDevice& device, const QString& driver_mode)
{
    driver_list_enabled = device.type != QLatin1String(DEVICE_UDMX);
    selected_driver = driver_list_enabled ? driver_mode : QString::fromLatin1(DRIVER_UDMX);
}

void OutputConfig::on_usb_device_selected()
{
    if (const DetectedDevice* device = chosen_device())
        take_mode(*device, device->suggested_driver);
    show_usb_settings();
    apply_driver_config();
}

const DriverMode* OutputConfig::mode_of(const DetectedDevice& device, const QString& mode)
{
    return driver_mode(is_udmx(device) ? QString::fromLatin1(DRIVER_UDMX) : mode);
}

QString OutputConfig::usb_output_name(const DetectedDevice& device, const QString& mode)
{
    const DriverMode* found = mode_of(device, mode);
    return found ? QString::fromLatin1(found->console) : QString();
}

std::unique_ptr<BaseDMXDriver> OutputConfig::usb_driver(const DetectedDevice& device, const QString& mode, QString& name) const
{
    const DriverMode* found = mode_of(device, mode);
    name = found ? QString::fromLatin1(found->console) : QString();
    if (!found)
        return nullptr;
    if (found->serial && !platform_.make_serial_port)
        throw DMXError("serial ports are not available on this system");
    return found->make(platform_, device.port);
}

void OutputConfig::apply_usb()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        log_(QStringLiteral("No USB DMX device selected"), false);
        return;
    }
    open_usb(*device);
}

bool OutputConfig::monitor_offered() const
{
    if (main_category == QLatin1String(MODE_ARTNET) || main_category == QLatin1String(MODE_SACN))
        return true;
    const DetectedDevice* device = chosen_device();
    return main_category == QLatin1String(MODE_USB_DMX) && device && !is_udmx(*device) &&
           selected_driver == QLatin1String(DRIVER_ENTTEC_PRO);
}

void OutputConfig::start_input()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        log_(QStringLiteral("No USB DMX device selected"), false);
        return;
    }
    monitor_.start_input(device->port);
    log_(QStringLiteral("Monitoring the DMX input of the %1 on %2").arg(usb_output_name(*device, selected_driver), device->port), false);
}

void OutputConfig::on_input_ended(const QString& reason, bool gone)
{
    const DetectedDevice* device = chosen_device();
    if (gone && device) {
        log_(disconnected_line(*device), true);
        mark_chosen_missing();
    } else {
        log_(QStringLiteral("Error reading the DMX input: ") + reason, true);
    }
    if (applied)
        applied();
}

void OutputConfig::open_usb(const DetectedDevice& device)
{
    QString name;
    std::unique_ptr<BaseDMXDriver> driver = usb_driver(device, selected_driver, name);
    if (!driver) {
        log_("Unknown driver mode: " + selected_driver, true);
        return;
    }
    // An output that cannot be opened stays active all the same, and its next frame tries again.
    const bool udmx = dynamic_cast<const UDMXDriver*>(driver.get()) != nullptr;
    control_.set_driver(std::move(driver));
    std::optional<QString> refused;
    control_.with_driver([&refused](BaseDMXDriver& opening) { refused = open_usb_driver(opening); });
    if (udmx) {
        log_(QStringLiteral("uDMX (Anyma) connected successfully via Native USB"), false);
        // Found but not to be opened (most often: no access right): said now, not at the first level.
        if (refused)
            log_("Error initializing controller: " + *refused, true);
        return;
    }
    log_(QStringLiteral("%1 connected on %2").arg(name, device.port), false);
}

// --- Interfaces plugged in and pulled out ----------------------------------------------------

void OutputConfig::set_device_list(std::vector<DetectedDevice> devices)
{
    detected_devices = std::move(devices);
    device_entries.clear();
    for (const DetectedDevice& device : detected_devices)
        device_entries << device.label;
    if (device_entries.isEmpty())
        device_entries << QString::fromUtf8(NO_DEVICE_PLACEHOLDER);
}

void OutputConfig::start_following(std::shared_ptr<DeviceWatcher> watcher)
{
    if (!poll_) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(DEVICE_POLL_INTERVAL);
        poll_->callOnTimeout([this] { follow_interfaces(); });
        control_.on_output_gone = [this] { mark_chosen_missing(); };
    }
    watcher_ = std::move(watcher);
    if (watcher_)
        watcher_->start([this] { follow_interfaces(); });
    update_polling();
}

bool OutputConfig::waiting_for_device() const
{
    return chosen_missing_ || device_entries == QStringList{QString::fromUtf8(NO_DEVICE_PLACEHOLDER)};
}

void OutputConfig::update_polling()
{
    if (!poll_)
        return;
    if (!waiting_for_device())
        poll_->stop();
    else if (!poll_->isActive())
        poll_->start();
}

// The frame that found the interface gone has said so; the list says it too from now on.
void OutputConfig::mark_chosen_missing()
{
    if (chosen_missing_)
        return;
    for (DetectedDevice& device : detected_devices) {
        if (device.label != selected_usb_device)
            continue;
        chosen_missing_ = true;
        device.label += QString::fromLatin1(MISSING_MARK);
        selected_usb_device = device.label;
        set_device_list(std::move(detected_devices));
        show_usb_settings();
        return;
    }
}

// Opens `found`, the chosen interface back under whatever name, in the mode it had; the current
// levels go out at once. A device that cannot be opened yet (its rights not set this early) stays
// missing, without a word, for the next scan.
bool OutputConfig::reopen_chosen(const DetectedDevice& found)
{
    control_.close_driver();
    QString name;
    const bool reading = monitoring && monitor_offered(); // an Enttec Pro's input, read again
    try {
        if (reading) {
            name = usb_output_name(found, selected_driver);
            monitor_.start_input(found.port);
        } else {
            std::unique_ptr<BaseDMXDriver> driver = usb_driver(found, selected_driver, name);
            if (!driver)
                return false;
            control_.set_driver(std::move(driver));
            control_.with_driver([](BaseDMXDriver& opening) {
                if (const std::optional<QString> refused = open_usb_driver(opening))
                    throw DMXError(*refused);
            });
        }
    } catch (const std::exception&) {
        if (!reading)
            control_.output_gone();
        return false;
    }
    chosen_missing_ = false;
    selected_usb_device = found.label;
    log_(is_udmx(found) ? name + QStringLiteral(" reconnected via Native USB")
                        : QStringLiteral("%1 reconnected on %2").arg(name, found.port),
         false);
    if (!reading)
        control_.send_current_frame();
    else if (applied)
        applied();
    return true;
}

// "Open DMX FTDI disconnected from /dev/ttyUSB0", "uDMX (Anyma) disconnected"
QString OutputConfig::disconnected_line(const DetectedDevice& device) const
{
    const QString name = usb_output_name(device, selected_driver);
    return is_udmx(device) ? name + QStringLiteral(" disconnected") : QStringLiteral("%1 disconnected from %2").arg(name, device.port);
}

void OutputConfig::follow_interfaces() { follow_interfaces(scan_usb_dmx_devices([](const QString&, bool) {})); }

void OutputConfig::follow_interfaces(std::vector<DetectedDevice> found)
{
    const bool usb_output = main_category == QLatin1String(MODE_USB_DMX);
    const DetectedDevice* chosen = chosen_device();
    const DetectedDevice* back = chosen ? match_of(found, *chosen) : nullptr;
    // A port named by hand that the listing does not show cannot be seen leaving it.
    const bool pulled = chosen && !back && !chosen->identity.isEmpty();
    const bool renamed = chosen && back && back->port != chosen->port;

    if (usb_output && chosen && (chosen_missing_ || pulled || renamed)) {
        if (!chosen_missing_) {
            // Pulled out before any frame found it gone: let go of its port now, and say so once.
            control_.output_gone();
            const bool was_reading = monitor_.active();
            monitor_.stop();
            log_(disconnected_line(*chosen), true);
            mark_chosen_missing();
            chosen = chosen_device();
            if (was_reading && applied)
                applied();
        }
        const DetectedDevice missing = *chosen;
        if (back) {
            const DetectedDevice device = *back;
            set_device_list(found);
            selected_usb_device = device.label;
            if (reopen_chosen(device)) {
                show_usb_settings();
                return;
            }
        }
        // Still away: it stays chosen, first in the list, marked missing.
        found.insert(found.begin(), missing);
        selected_usb_device = missing.label;
        set_device_list(std::move(found));
        show_usb_settings();
        return;
    }

    const bool was_empty = waiting_for_device();
    if (chosen && !back && chosen->identity.isEmpty())
        found.insert(found.begin(), *chosen); // named by hand: it stays
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    set_device_list(std::move(found));
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        selected_usb_device = same->label;
        show_usb_settings();
        return;
    }
    // Nothing chosen any more: the first interface, as the start-up scan would take it.
    selected_usb_device = device_entries.first();
    if (const DetectedDevice* first = chosen_device())
        take_mode(*first, first->suggested_driver);
    show_usb_settings();
    if (usb_output && was_empty && !detected_devices.empty())
        apply_driver_config();
}
