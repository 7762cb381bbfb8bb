#pragma once
// The operator's output settings and the one routine that turns them into the active driver.
// Applying each category lives in OutputConfig.cpp; the USB / COM device list, Refresh and
// interfaces plugged in and pulled out in UsbDevices.cpp.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <functional>
#include <vector>

#include "monitor/ArtNetNodes.h"
#include "DeviceDiscovery.h"
#include "monitor/Monitor.h"
#include "OlaUniverses.h"
#include "OutputModes.h"
#include "control/ChannelControl.h"
#include "protocol/SacnPacket.h"
#include "platform/Platform.h"

// The only entry of the device list after a scan that found nothing; no device has this label.
inline constexpr const char* NO_DEVICE_PLACEHOLDER = "[No USB DMX device found]";
// Behind the label of a chosen interface that has been pulled out.
inline constexpr const char* MISSING_MARK = " (missing)";
// How often the interfaces are listed again while one is awaited.
inline constexpr std::chrono::milliseconds DEVICE_POLL_INTERVAL{500};

class OutputConfig {
public:
    OutputConfig(ChannelControl& control, const Platform& platform, LogSink log);
    ~OutputConfig();
    OutputConfig(const OutputConfig&) = delete;
    OutputConfig& operator=(const OutputConfig&) = delete;

    // Bound settings, as the widgets show them.
    QString main_category = MODE_USB_DMX;
    QString artnet_ip = DEFAULT_ARTNET_TARGET;
    QString universe = QStringLiteral("1");
    QString selected_usb_device;
    QString selected_driver = DRIVER_OPENDMX;
    QString sacn_target = SACN_MULTICAST;
    QString sacn_universe = QStringLiteral("1");
    int sacn_priority = SACN_DEFAULT_PRIORITY;
    // OLA: the universe as typed or chosen, on the daemon of this machine unless told otherwise.
    QString ola_universe = QStringLiteral("1");
    OlaServer ola_server;

    // What the last scan found, and what the device list offers: their labels, or the placeholder
    // alone; nothing before the first scan.
    std::vector<DetectedDevice> detected_devices;
    QStringList device_entries;
    // The driver-mode list can be used; not while a uDMX is chosen.
    bool driver_list_enabled = true;
    // Runs whenever the USB/COM settings above changed, so the widgets can show them.
    std::function<void()> usb_settings_changed;

    // The window is going: polling, listening, following interfaces and the output end here, and
    // nothing reports any more. Nothing is sent after it. Idempotent.
    void shut_down();

    // Closes the active driver, builds the next one from the settings, opens it and reports. An
    // Art-Net target given by name reports once the resolver has answered. While monitoring an
    // Art-Net or sACN category, the monitor listens in its place.
    void apply_driver_config();

    // Monitor in place of Send, for the Art-Net and sACN categories and an Enttec Pro: the tester's
    // own output stops (an sACN stream is terminated), and the chosen universe is listened to,
    // through the card the target names, or every card; or the DMX arriving at the widget's input
    // is read.
    bool monitoring = false;
    // Monitor can be chosen with the settings as they are.
    bool monitor_offered() const;
    // The monitor listens now.
    bool monitor_active() const { return monitor_.active(); }
    Monitor& monitor() { return monitor_; }
    const Monitor& monitor() const { return monitor_; }
    // Runs after every apply, so the widgets can show whether the monitor listens.
    std::function<void()> applied;
    // The universes that sources and nodes announce while the monitor listens, in ascending order;
    // `universes_changed` runs when they change.
    const std::vector<AnnouncedUniverse>& announced_universes() const { return universes_said_; }
    std::function<void()> universes_changed;
    // Moves the monitor to `number`, an announced universe of the category's protocol: it becomes
    // the category's universe, and applies.
    void monitor_universe(int number);
    // The active output cannot send yet: its target's name is still being looked up.
    bool output_pending() const;
    // Chooses Art-Net to `target` on `universe` (as typed), and applies.
    void choose_artnet(const QString& target, const QString& universe_text);
    // Chooses `device` (one a scan found, or one named by hand) with `driver_mode`, and applies. A
    // uDMX always takes its own mode.
    void choose_device(const DetectedDevice& device, const QString& driver_mode);
    // The universe box was stepped: a live Art-Net driver takes the new number in place.
    void on_universe_change();
    // Chooses sACN to `target` (a SACN_MULTICAST entry or an address) on `universe_text`, and applies.
    void choose_sacn(const QString& target, const QString& universe_text, int priority = SACN_DEFAULT_PRIORITY);
    // The sACN universe box was stepped: a live sACN output leaves its universe and sends the
    // current levels on the new one at once.
    void on_sacn_universe_change();
    // The sACN targets to offer (sacn_target_list). Never fails.
    QStringList sacn_targets() const;

    // Chooses OLA on `universe_text`, and applies.
    void choose_ola(const QString& universe_text);
    // Asks the daemon for its universes, in the background; `report`: says how many it has, or
    // why it cannot say.
    void refresh_ola_universes(bool report = true);
    // The daemon's universes as the last answer gave them, as list entries ("1 — Stage Left").
    QStringList ola_entries() const;
    std::function<void()> ola_universes_changed;

    // Scans, keeps the chosen device where it is found again, by its identity under any port name
    // and in the mode in use (else takes the first found), applies, and unless `initial` reports the
    // count in the console. A chosen device that is missing stays chosen, without a word.
    void refresh_usb_devices(bool initial = false);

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
    // The device in `selected_usb_device` was chosen: its proposed driver mode replaces the current
    // one (a uDMX locks the list), then the settings are applied.
    void on_usb_device_selected();
    // The discovery, reporting to the console.
    std::vector<DetectedDevice> scan_usb_dmx_devices();

    // The Art-Net nodes that answer, as target entries ("2.0.0.10 — Stage Left Node (1, 2)").
    QStringList artnet_node_entries() const { return nodes_.entries(); }
    // The target list's entry `artnet_ip` was chosen: a node that outputs exactly one universe
    // brings it into `universe`. Returns whether `universe` changed.
    bool on_artnet_entry_chosen();
    // Runs when the nodes that answer have changed, so the target list can show them.
    std::function<void()> artnet_nodes_changed;
    // Whether Art-Net nodes are looked for while Art-Net is chosen (the window's list shows them).
    bool find_nodes = false;

private:
    // Polling, listening and following end, and nothing reports any more.
    void go_quiet();
    void apply_artnet();
    void start_monitor();
    // The DMX input of the chosen Enttec Pro.
    void start_input();
    // The input's reading ended by itself: a widget pulled out is marked missing, and followed.
    void on_input_ended(const QString& reason, bool gone);
    // Says, when it has changed, which universes the sources and nodes on the network announce.
    void say_universes();
    void apply_sacn();
    void apply_ola();
    QString sacn_enabled_line(const class SacnDriver& driver) const;
    void apply_usb();
    const DetectedDevice* chosen_device() const;
    // `driver_mode` for `device`; a uDMX takes its own mode and locks the list.
    void take_mode(const DetectedDevice& device, const QString& driver_mode);
    void show_usb_settings();
    std::vector<DetectedDevice> scan_usb_dmx_devices(const LogSink& log);
    // The USB / COM output for `device` in `mode`, not yet opened, and its name in the console
    // ("Open DMX FTDI").
    std::unique_ptr<BaseDMXDriver> usb_driver(const DetectedDevice& device, const QString& mode, QString& name) const;
    static QString usb_output_name(const DetectedDevice& device, const QString& mode);
    // The mode `device` is driven in: a uDMX's own, else `mode`; nullptr for an unknown mode.
    static const struct DriverMode* mode_of(const DetectedDevice& device, const QString& mode);
    void open_usb(const DetectedDevice& device);
    void mark_chosen_missing();
    QString disconnected_line(const DetectedDevice& device) const;
    bool reopen_chosen(const DetectedDevice& found);
    void set_device_list(std::vector<DetectedDevice> devices);
    void update_polling();

    bool chosen_missing_ = false;
    std::unique_ptr<QTimer> poll_;
    std::shared_ptr<DeviceWatcher> watcher_;

    ChannelControl& control_;
    const Platform& platform_;
    LogSink log_;
    ArtNetNodes nodes_;
    Monitor monitor_;
    OlaUniverses ola_lister_;
    std::vector<OlaUniverse> ola_universes_;
    bool report_ola_ = false;
    std::vector<AnnouncedUniverse> universes_said_;
};
