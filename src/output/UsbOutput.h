#pragma once
// Applies the USB / COM category: the interfaces a scan found and the list that offers them, the
// chosen one and its driver mode, the driver made from them, and interfaces plugged in and pulled
// out while the tester runs (UsbFollowing.cpp, heard through InterfaceWatch). An Enttec Pro's DMX
// input is read through the monitor.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "InterfaceWatch.h"
#include "OutputOutcome.h"
#include "config/DeviceDiscovery.h"
#include "config/OutputModes.h"
#include "control/ChannelControl.h"
#include "monitor/Monitor.h"
#include "platform/Platform.h"

class UsbOutput {
public:
    // What the settings as a whole decide for this category: applying them all (the monitor may
    // listen in place of the output), whether this category is the one chosen, whether the
    // chosen device's input is to be read rather than sent to, and who hears of an apply.
    struct Owner {
        std::function<void()> apply;
        std::function<bool()> chosen;
        std::function<bool()> reading;
        std::function<void()> applied;
    };

    UsbOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports, Monitor& monitor, Owner owner);
    UsbOutput(const UsbOutput&) = delete;
    UsbOutput& operator=(const UsbOutput&) = delete;

    // The driver mode.
    DriverModeId selected_driver = DriverModeId::OpenDmx;
    // What the device list offers: what the last scan found, and a device named by hand or kept
    // while it is away.
    std::vector<DetectedDevice> detected_devices;
    // The driver-mode list can be used; not while a uDMX is chosen.
    bool driver_list_enabled = true;
    // Runs whenever the settings above changed, so the widgets can show them.
    std::function<void()> settings_changed;

    // Makes the active output from the chosen device and mode, opens it and says so.
    void apply();
    // Chooses `device` (one a scan found, or one named by hand) with `driver_mode`; the settings
    // are then applied. A uDMX always takes its own mode.
    void choose(const DetectedDevice& device, DriverModeId driver_mode);
    // The chosen device's DMX input can be read (its mode reads input).
    bool reads_input() const;
    // Reads the chosen device's DMX input through the monitor, and says so.
    void start_input();

    // Scans, keeps the chosen device where it is found again, by its identity under any port name
    // and in the mode in use (else takes the first found), applies, and unless `initial` reports the
    // count in the console. A chosen device that is missing stays chosen, without a word.
    void refresh(bool initial = false);
    // The device at `index` of `detected_devices` was chosen (none past its end): its proposed
    // driver mode replaces the current one (a uDMX locks the list), then the settings are applied.
    void select(std::size_t index);
    // The same for the device chosen now: its proposed mode, then the settings applied.
    void on_device_selected();
    // The discovery, reporting to the console.
    std::vector<DetectedDevice> scan();

    // Interfaces plugged in and pulled out. From start_following() on, the system's word (when it
    // gives any) and, while an interface is awaited, a scan every DEVICE_POLL_INTERVAL call
    // follow_interfaces().
    void start_following(std::shared_ptr<DeviceWatcher> watcher);
    // Lists the interfaces again, quietly, and follows what came and went: the chosen interface,
    // pulled out, is marked missing and let go of; found again (by its identity, under any name)
    // it is reopened in the mode in use and the current levels go out at once. While the list
    // shows the placeholder, the first interface plugged in is chosen as at start-up; other
    // arrivals are only listed, and interfaces not in use that left are taken off the list.
    void follow_interfaces();
    // The same with a listing already made.
    void follow_interfaces(std::vector<DetectedDevice> found);
    // The chosen interface is missing, or the list shows the placeholder.
    bool waiting_for_device() const;
    // An apply starts: whatever was missing is chosen afresh.
    void forget_missing() { chosen_missing_ = false; }
    // Polls while an interface is awaited, and only then.
    void update_polling();
    // The reading of the input ended by itself: a widget pulled out is marked missing, and followed.
    void on_input_ended(const QString& reason, bool gone);
    // Following ends, and nothing reports any more.
    void go_quiet();

    // The device chosen in the list, and where it stands there; none while the list is empty.
    const DetectedDevice* chosen_device() const;
    std::optional<std::size_t> chosen_index() const { return chosen_device() ? chosen_ : std::nullopt; }
    // The chosen device has been pulled out and is still away: the list shows it as missing.
    bool chosen_shown_missing() const { return shown_missing_ && chosen_device(); }
    // A scan has listed the interfaces: an empty list now means none was found.
    bool listed() const { return listed_; }

private:
    // `driver_mode` for `device`; a uDMX takes its own mode and locks the list.
    void take_mode(const DetectedDevice& device, DriverModeId driver_mode);
    void show_settings();
    std::vector<DetectedDevice> scan(const LogSink& log);
    void open(const DetectedDevice& device);
    void mark_chosen_missing();
    QString disconnected_line(const DetectedDevice& device) const;
    bool reopen_chosen(const DetectedDevice& found);
    // The list becomes `devices`, nothing chosen in it yet.
    void set_device_list(std::vector<DetectedDevice> devices);
    // `device`, an entry of the list (or none), becomes the chosen one.
    void choose_entry(const DetectedDevice* device);

    ChannelControl& control_;
    const Platform& platform_;
    const OutputReports& reports_;
    Monitor& monitor_;
    Owner owner_;
    std::optional<std::size_t> chosen_;
    bool chosen_missing_ = false;
    bool shown_missing_ = false;
    bool listed_ = false;
    std::unique_ptr<InterfaceWatch> watch_;
};
