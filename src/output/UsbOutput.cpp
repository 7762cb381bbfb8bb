#include "UsbOutput.h"

#include <algorithm>

#include "config/DriverModes.h"
#include "core/DMXError.h"

namespace {

bool is_udmx(const DetectedDevice& device) { return device.type == DeviceKind::Udmx; }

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
    return driver.open_refusal();
}

// The mode `device` is driven in: a uDMX's own, else `mode`; nullptr for an unknown mode.
const DriverMode* mode_of(const DetectedDevice& device, const QString& mode)
{
    return driver_mode(is_udmx(device) ? QString::fromLatin1(DRIVER_UDMX) : mode);
}

// The output's name in console lines: "Open DMX FTDI".
QString output_name(const DetectedDevice& device, const QString& mode)
{
    const DriverMode* found = mode_of(device, mode);
    return found ? QString::fromLatin1(found->console) : QString();
}

} // namespace

UsbOutput::UsbOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports, Monitor& monitor, Owner owner)
    : control_(control), platform_(platform), reports_(reports), monitor_(monitor), owner_(std::move(owner))
{
}

void UsbOutput::go_quiet()
{
    settings_changed = nullptr;
    if (poll_)
        poll_->stop();
    if (watcher_)
        watcher_->stop();
    watcher_.reset();
}

std::vector<DetectedDevice> UsbOutput::scan() { return scan(reports_.log); }

std::vector<DetectedDevice> UsbOutput::scan(const LogSink& log)
{
    return ::scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                  platform_.has_usb() ? platform_.usb.get() : nullptr, log);
}

const DetectedDevice* UsbOutput::chosen_device() const
{
    for (const DetectedDevice& device : detected_devices)
        if (device.label == selected_device)
            return &device;
    return nullptr;
}

void UsbOutput::show_settings()
{
    update_polling();
    if (settings_changed)
        settings_changed();
}

void UsbOutput::refresh(bool initial)
{
    std::vector<DetectedDevice> found = scan();
    const std::size_t count = found.size();
    const auto refreshed = [&] {
        if (!initial)
            reports_.log(QStringLiteral("Devices refreshed: %1 device(s) found").arg(count), false);
    };
    const DetectedDevice* chosen = chosen_device();
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    if (chosen_missing_ && owner_.chosen()) {
        // The chosen interface is away: found again, it is reopened; else it stays chosen, quietly.
        follow_interfaces(std::move(found));
        refreshed();
        return;
    }
    set_device_list(std::move(found));
    if (detected_devices.empty()) {
        selected_device = device_entries.first();
        show_settings();
        owner_.apply();
        if (!initial)
            reports_.log(QStringLiteral("No USB DMX devices found. Connect hardware and click \u21BB Refresh"), false);
        return;
    }
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        // The same interface, maybe under another name: the mode in use stays.
        selected_device = same->label;
        show_settings();
        owner_.apply();
    } else {
        selected_device = device_entries.first();
        on_device_selected();
    }
    refreshed();
}

void UsbOutput::take_mode(const DetectedDevice& device, const QString& driver_mode)
{
    driver_list_enabled = device.type != DeviceKind::Udmx;
    selected_driver = driver_list_enabled ? driver_mode : QString::fromLatin1(DRIVER_UDMX);
}

void UsbOutput::on_device_selected()
{
    if (const DetectedDevice* device = chosen_device())
        take_mode(*device, device->suggested_driver);
    show_settings();
    owner_.apply();
}

void UsbOutput::apply()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        reports_(OutputOutcome::nothing_chosen());
        return;
    }
    open(*device);
}

void UsbOutput::choose(const DetectedDevice& given, const QString& driver_mode)
{
    DetectedDevice device = given;
    if (device.identity.isEmpty() && device.type == DeviceKind::Serial) {
        // A port named by hand: the interface behind it, if the listing knows the port.
        for (const DetectedDevice& listed : scan())
            if (listed.port == device.port) {
                device.identity = listed.identity;
                device.twin = listed.twin;
            }
    }
    const auto known = std::find_if(detected_devices.begin(), detected_devices.end(),
                                    [&](const DetectedDevice& d) { return d.label == device.label; });
    if (known == detected_devices.end())
        detected_devices.push_back(device);
    else
        *known = device;
    selected_device = device.label;
    take_mode(device, driver_mode);
    show_settings();
}

bool UsbOutput::reads_input() const
{
    const DetectedDevice* device = chosen_device();
    const DriverMode* mode = device ? mode_of(*device, selected_driver) : nullptr;
    return mode && mode->reads_input;
}

void UsbOutput::start_input()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        reports_(OutputOutcome::nothing_chosen());
        return;
    }
    monitor_.start_input(device->port);
    reports_.log(QStringLiteral("Monitoring the DMX input of the %1 on %2").arg(output_name(*device, selected_driver), device->port), false);
}

void UsbOutput::on_input_ended(const QString& reason, bool gone)
{
    const DetectedDevice* device = chosen_device();
    if (gone && device) {
        reports_.log(disconnected_line(*device), true);
        mark_chosen_missing();
    } else {
        reports_.log(input_ended_text(QString(), reason, false), true);
    }
    if (owner_.applied)
        owner_.applied();
}

void UsbOutput::open(const DetectedDevice& device)
{
    const QString where = is_udmx(device) ? QString() : device.port;
    const DriverMode* mode = mode_of(device, selected_driver);
    if (!mode) {
        reports_(OutputOutcome::unknown_mode(selected_driver));
        return;
    }
    if (mode->serial && !platform_.make_serial_port) {
        reports_(OutputOutcome::failed(QStringLiteral("serial ports are not available on this system"), where));
        return;
    }
    // An output that cannot be opened stays active all the same, and its next frame tries again.
    control_.set_driver(mode->make(platform_, device.port));
    std::optional<QString> refused;
    try {
        control_.with_driver([&refused](BaseDMXDriver& opening) { refused = open_usb_driver(opening); });
    } catch (const std::exception&) {
        reports_(OutputOutcome::caught(where));
        return;
    }
    if (is_udmx(device)) {
        reports_(OutputOutcome::enabled(QStringLiteral("uDMX (Anyma) connected successfully via Native USB")));
        // Found but not to be opened (most often: no access right): said now, not at the first level.
        if (refused)
            reports_(OutputOutcome::failed(*refused));
        return;
    }
    reports_(OutputOutcome::enabled(QStringLiteral("%1 connected on %2").arg(QString::fromLatin1(mode->console), device.port), where));
}

// --- Interfaces plugged in and pulled out ----------------------------------------------------

void UsbOutput::set_device_list(std::vector<DetectedDevice> devices)
{
    detected_devices = std::move(devices);
    device_entries.clear();
    for (const DetectedDevice& device : detected_devices)
        device_entries << device.label;
    if (device_entries.isEmpty())
        device_entries << QString::fromUtf8(NO_DEVICE_PLACEHOLDER);
}

void UsbOutput::start_following(std::shared_ptr<DeviceWatcher> watcher)
{
    if (!poll_) {
        poll_ = platform_.clock->timer([this] { follow_interfaces(); });
        control_.on_output_gone = [this] { mark_chosen_missing(); };
    }
    watcher_ = std::move(watcher);
    if (watcher_)
        watcher_->start([this] { follow_interfaces(); });
    update_polling();
}

bool UsbOutput::waiting_for_device() const
{
    return chosen_missing_ || device_entries == QStringList{QString::fromUtf8(NO_DEVICE_PLACEHOLDER)};
}

void UsbOutput::update_polling()
{
    if (!poll_)
        return;
    if (!waiting_for_device())
        poll_->stop();
    else if (!poll_->active())
        poll_->start_repeating(DEVICE_POLL_INTERVAL);
}

// The frame that found the interface gone has said so; the list says it too from now on.
void UsbOutput::mark_chosen_missing()
{
    if (chosen_missing_)
        return;
    for (DetectedDevice& device : detected_devices) {
        if (device.label != selected_device)
            continue;
        chosen_missing_ = true;
        device.label += QString::fromLatin1(MISSING_MARK);
        selected_device = device.label;
        set_device_list(std::move(detected_devices));
        show_settings();
        return;
    }
}

// Opens `found`, the chosen interface back under whatever name, in the mode it had; the current
// levels go out at once. A device that cannot be opened yet (its rights not set this early) stays
// missing, without a word, for the next scan.
bool UsbOutput::reopen_chosen(const DetectedDevice& found)
{
    control_.close_driver();
    const DriverMode* mode = mode_of(found, selected_driver);
    if (!mode)
        return false;
    const QString name = QString::fromLatin1(mode->console);
    const bool reading = owner_.reading(); // an Enttec Pro's input, read again
    try {
        if (reading) {
            monitor_.start_input(found.port);
        } else {
            if (mode->serial && !platform_.make_serial_port)
                throw DMXError("serial ports are not available on this system");
            control_.set_driver(mode->make(platform_, found.port));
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
    selected_device = found.label;
    reports_.log(is_udmx(found) ? name + QStringLiteral(" reconnected via Native USB")
                                 : QStringLiteral("%1 reconnected on %2").arg(name, found.port),
                 false);
    if (!reading)
        control_.send_current_frame();
    else if (owner_.applied)
        owner_.applied();
    return true;
}

// "Open DMX FTDI disconnected from /dev/ttyUSB0", "uDMX (Anyma) disconnected"
QString UsbOutput::disconnected_line(const DetectedDevice& device) const
{
    const QString name = output_name(device, selected_driver);
    return is_udmx(device) ? name + QStringLiteral(" disconnected") : QStringLiteral("%1 disconnected from %2").arg(name, device.port);
}

void UsbOutput::follow_interfaces() { follow_interfaces(scan([](const QString&, bool) {})); }

void UsbOutput::follow_interfaces(std::vector<DetectedDevice> found)
{
    const bool usb_output = owner_.chosen();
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
            reports_.log(disconnected_line(*chosen), true);
            mark_chosen_missing();
            chosen = chosen_device();
            if (was_reading && owner_.applied)
                owner_.applied();
        }
        const DetectedDevice missing = *chosen;
        if (back) {
            const DetectedDevice device = *back;
            set_device_list(found);
            selected_device = device.label;
            if (reopen_chosen(device)) {
                show_settings();
                return;
            }
        }
        // Still away: it stays chosen, first in the list, marked missing.
        found.insert(found.begin(), missing);
        selected_device = missing.label;
        set_device_list(std::move(found));
        show_settings();
        return;
    }

    const bool was_empty = waiting_for_device();
    if (chosen && !back && chosen->identity.isEmpty())
        found.insert(found.begin(), *chosen); // named by hand: it stays
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    set_device_list(std::move(found));
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        selected_device = same->label;
        show_settings();
        return;
    }
    // Nothing chosen any more: the first interface, as the start-up scan would take it.
    selected_device = device_entries.first();
    if (const DetectedDevice* first = chosen_device())
        take_mode(*first, first->suggested_driver);
    show_settings();
    if (usb_output && was_empty && !detected_devices.empty())
        owner_.apply();
}
