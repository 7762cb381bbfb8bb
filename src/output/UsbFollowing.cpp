// The USB / COM applier following interfaces plugged in and pulled out while the tester runs: the
// chosen one let go of when it leaves and reopened when it is back, under whatever name.

#include "UsbChoice.h"
#include "UsbOutput.h"
#include "core/DMXError.h"

void UsbOutput::start_following(std::shared_ptr<DeviceWatcher> watcher)
{
    if (!watch_) {
        watch_ = std::make_unique<InterfaceWatch>(platform_.clock, [this] { follow_interfaces(); });
        control_.on_output_gone = [this] { mark_chosen_missing(); };
    }
    watch_->start(std::move(watcher));
    update_polling();
}

void UsbOutput::update_polling()
{
    if (watch_)
        watch_->poll_while(waiting_for_device());
}

// The frame that found the interface gone has said so; the list says it too from now on.
void UsbOutput::mark_chosen_missing()
{
    if (chosen_missing_ || !chosen_device())
        return;
    chosen_missing_ = true;
    shown_missing_ = true;
    show_settings();
}

// Opens `found`, the chosen interface back under whatever name, in the mode it had; the current
// levels go out at once. A device that cannot be opened yet (its rights not set this early) stays
// missing, without a word, for the next scan.
bool UsbOutput::reopen_chosen(const DetectedDevice& found)
{
    control_.close_driver();
    const DriverMode& mode = mode_of(found, selected_driver);
    const QString name = QString::fromLatin1(mode.console);
    const bool reading = owner_.reading(); // an Enttec Pro's input, read again
    try {
        if (reading) {
            monitor_.start_input(found.port);
        } else {
            if (mode.serial && !platform_.make_serial_port)
                throw DMXError("serial ports are not available on this system");
            control_.set_driver(mode.make(platform_, found.port));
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
    shown_missing_ = false;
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
            const std::size_t at = std::size_t(back - found.data());
            set_device_list(found);
            chosen_ = at;
            if (reopen_chosen(detected_devices[at])) {
                show_settings();
                return;
            }
        }
        // Still away: it stays chosen, first in the list, marked missing.
        found.insert(found.begin(), missing);
        set_device_list(std::move(found));
        chosen_ = 0;
        shown_missing_ = true;
        show_settings();
        return;
    }

    const bool was_empty = waiting_for_device();
    const bool kept_by_hand = chosen && !back && chosen->identity.isEmpty();
    if (kept_by_hand)
        found.insert(found.begin(), *chosen); // named by hand: it stays, and so does its mark
    const bool marked = kept_by_hand && shown_missing_;
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    set_device_list(std::move(found));
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        choose_entry(same);
        shown_missing_ = marked && chosen_ == 0u;
        show_settings();
        return;
    }
    // Nothing chosen any more: the first interface, as the start-up scan would take it.
    chosen_ = 0;
    if (const DetectedDevice* first = chosen_device())
        take_mode(*first, first->suggested_driver);
    show_settings();
    if (usb_output && was_empty && !detected_devices.empty())
        owner_.apply();
}
