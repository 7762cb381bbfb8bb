/*
 * Keeps the list of USB interfaces, which one is chosen and its mode, and makes and opens the
 * driver for it. A refresh replaces the list; the earlier choice is then looked up in the new one,
 * shown through show_settings() and applied through the owner, with the first entry taken where it
 * is not found. The choice is an index into the list, so replacing the list drops it. While the
 * chosen interface is missing, a refresh goes through follow_interfaces() instead.
 */
#include "UsbOutput.h"

#include <algorithm>

#include "UsbChoice.h"
#include "core/DMXError.h"


UsbOutput::UsbOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports, Monitor& monitor, Owner owner)
    : control_(control), platform_(platform), reports_(reports), monitor_(monitor), owner_(std::move(owner))
{
}

void UsbOutput::go_quiet()
{
    // Cleared first, so nothing the stopping sets off can reach the widgets.
    settings_changed = nullptr;
    if (watch_)
        watch_->stop();
}

std::vector<DetectedDevice> UsbOutput::scan() { return scan(reports_.log); }

std::vector<DetectedDevice> UsbOutput::scan(const LogSink& log)
{
    return ::scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                  platform_.has_usb() ? platform_.usb.get() : nullptr, log);
}

const DetectedDevice* UsbOutput::chosen_device() const
{
    // An index past the end gives null, as after select(0) on an empty list. The pointer leads
    // into the list and is void once that is replaced.
    return chosen_ && *chosen_ < detected_devices.size() ? &detected_devices[*chosen_] : nullptr;
}

void UsbOutput::choose_entry(const DetectedDevice* device)
{
    // `device` must point into `detected_devices` itself, not at a copy: the third entry gives 2.
    chosen_ = device ? std::optional<std::size_t>(std::size_t(device - detected_devices.data())) : std::nullopt;
}

void UsbOutput::show_settings()
{
    // A changed list or missing mark may start or end the wait for a device, so polling is settled
    // first.
    update_polling();
    if (settings_changed)
        settings_changed();
}

void UsbOutput::refresh(bool initial)
{
    std::vector<DetectedDevice> found = scan();
    // Counted now, since `found` is moved away before the count is logged.
    const std::size_t count = found.size();
    const auto refreshed = [&] {
        if (!initial)
            reports_.log(QStringLiteral("Devices refreshed: %1 device(s) found").arg(count), false);
    };
    const DetectedDevice* chosen = chosen_device();
    // A copy, because the new list takes away the entry `chosen` points to.
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    if (chosen_missing_ && owner_.chosen()) {
        // The chosen interface is away: found again, it is reopened; else it stays chosen, quietly.
        follow_interfaces(std::move(found));
        refreshed();
        return;
    }
    set_device_list(std::move(found));
    if (detected_devices.empty()) {
        show_settings();
        owner_.apply();
        if (!initial)
            reports_.log(QStringLiteral("No USB DMX devices found. Connect hardware and click \u21BB Refresh"), false);
        return;
    }
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        // The same interface, maybe under another name: the mode in use stays.
        choose_entry(same);
        show_settings();
        owner_.apply();
    } else {
        select(0);
    }
    refreshed();
}

void UsbOutput::take_mode(const DetectedDevice& device, DriverModeId driver_mode)
{
    driver_list_enabled = device.type != DeviceKind::Udmx;
    selected_driver = driver_list_enabled ? driver_mode : DriverModeId::Udmx;
}

void UsbOutput::select(std::size_t index)
{
    chosen_ = index;
    on_device_selected();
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

void UsbOutput::choose(const DetectedDevice& given, DriverModeId driver_mode)
{
    DetectedDevice device = given;
    if (device.identity.isEmpty() && device.type == DeviceKind::Serial) {
        // A port named by hand: the interface behind it, if the listing knows the port.
        for (const DetectedDevice& listed : scan())
            if (listed.port == device.port) {
                // match_of() can then find it again under another port name, unless `twin` says
                // the identity is shared.
                device.identity = listed.identity;
                device.twin = listed.twin;
            }
    }
    const auto known = std::find_if(detected_devices.begin(), detected_devices.end(), [&](const DetectedDevice& listed) {
        return listed.type == device.type && listed.port == device.port;
    });
    // Worked out before push_back() can invalidate `known`: a new device in a list of three gets
    // index 3, where it then lands.
    chosen_ = std::size_t(known - detected_devices.begin());
    if (known == detected_devices.end())
        detected_devices.push_back(device);
    else
        *known = device;
    shown_missing_ = false;
    take_mode(device, driver_mode);
    show_settings();
}

bool UsbOutput::reads_input() const
{
    const DetectedDevice* device = chosen_device();
    return device && mode_of(*device, selected_driver).reads_input;
}

void UsbOutput::start_input()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        reports_(OutputOutcome::nothing_chosen());
        return;
    }
    // If this throws, the line below is not logged and the caller gets the exception.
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
    const DriverMode& mode = mode_of(device, selected_driver);
    // Checked before the driver is replaced, so the output in use stays as it was.
    if (mode.serial && !platform_.make_serial_port) {
        reports_(OutputOutcome::failed(QStringLiteral("serial ports are not available on this system"), where));
        return;
    }
    // An output that cannot be opened stays active all the same, and its next frame tries again.
    control_.set_driver(mode.make(platform_, device.port));
    std::optional<QString> refused;
    try {
        // A refusal comes back as text, other failures as exceptions; `refused` is read below, so
        // the call must be over when with_driver() returns.
        control_.with_driver([&refused](BaseDMXDriver& opening) { refused = open_usb_driver(opening); });
    } catch (const std::exception&) {
        reports_(OutputOutcome::caught(where));
        return;
    }
    if (is_udmx(device)) {
        // A refused uDMX reports twice, so the failure is what `reports_.last` ends up holding.
        reports_(OutputOutcome::enabled(QStringLiteral("uDMX (Anyma) connected successfully via Native USB")));
        // Found but not to be opened (most often: no access right): said now, not at the first level.
        if (refused)
            reports_(OutputOutcome::failed(*refused));
        return;
    }
    reports_(OutputOutcome::enabled(QStringLiteral("%1 connected on %2").arg(QString::fromLatin1(mode.console), device.port), where));
}

// --- The device list ------------------------------------------------------------------------

void UsbOutput::set_device_list(std::vector<DetectedDevice> devices)
{
    detected_devices = std::move(devices);
    // The old index means nothing in the new list. `chosen_missing_` is left alone, as
    // follow_interfaces() also replaces the list while the interface is still away.
    chosen_.reset();
    shown_missing_ = false;
    listed_ = true;
}

// An empty list counts only after a scan; before that nothing has been looked for.
bool UsbOutput::waiting_for_device() const { return chosen_missing_ || (listed_ && detected_devices.empty()); }
