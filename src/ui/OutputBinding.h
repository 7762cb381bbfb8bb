#pragma once
// Binds the configuration box to the output settings: each field shows its setting and writes back
// what the operator types or picks, a choice applies, and the lists (targets, nodes, the daemon's
// universes, the universes announced on the network, the sources heard) follow the settings.

#include <QObject>
#include <QTimer>
#include <functional>

#include "engine/MonitorRecording.h"
#include "monitor/Snapshot.h"
#include "output/OutputConfig.h"
#include "platform/Platform.h"

class ConfigPanel;
class QComboBox;
class UniverseOverview;
class UniverseSpinBox;

class OutputBinding final : public QObject {
public:
    // What the window does around the settings.
    struct Window {
        std::function<void(bool on)> set_monitoring;
        // After every apply: Send or Monitor shown, the faders and buttons to match.
        std::function<void()> show_monitoring;
        // Levels received while monitoring, once a burst has been read.
        std::function<void()> show_levels;
        // The Art-Net universe box was stepped.
        std::function<void()> universe_stepped;
        // A file for a snapshot, to write (`save`) or to read; empty when the operator cancels.
        std::function<QString(bool save)> ask_snapshot_file = {};
        // A capture file to write, for REC; empty when the operator cancels.
        std::function<QString()> ask_capture_file = {};
        // The console.
        LogSink log = {};
        // The channels of the universe shown that differ from the snapshot compared with.
        std::function<void(const std::array<bool, CHANNELS>&)> outline = {};
    };

    OutputBinding(ConfigPanel& panel, OutputConfig& config, const Platform& platform, Window window);
    // Nothing waits to be shown any more.
    void stop();

    void update_control_states();
    void on_category_change();
    // Offers the Art-Net targets: the defaults, each card's broadcast and the nodes that answer,
    // keeping what the field holds.
    void show_artnet_targets();
    // Offers the sACN targets of the machine as it is now, keeping what the field holds.
    void show_sacn_targets();
    void show_usb_settings();
    void show_live_universes();
    // The sources heard, brought up to date twice a second while the monitor listens.
    void show_sources();
    // Whether the output sends, beside the categories.
    void show_output_state();
    // Where the chosen category's monitor can listen, and where it does.
    void show_listen_cards();
    void show_ola_universes();

private:
    void bind_network_rows();
    // The universe overview, made and bound the first time a set is monitored.
    UniverseOverview& universe_overview();
    // SNAPSHOT: the look of the set monitored, written to a file the operator chooses.
    void take_snapshot();
    // COMPARE: a snapshot file read and compared with what is live, on the overview and in words.
    void compare_snapshot();
    // What the snapshot compared with says of the universe shown: its channels that differ.
    void show_compared();
    // REC: what the monitor hears kept in a capture file the operator chooses; again, or the
    // monitor stopping, closes the file, its figures said.
    void toggle_recording();
    // A recording under way written out, and ended where it has failed or its monitor stopped.
    void follow_recording();

    ConfigPanel& panel_;
    OutputConfig& config_;
    const Platform& platform_;
    Window window_;
    std::unique_ptr<Timer> artnet_targets_timer_;
    QTimer levels_received_timer_;
    std::unique_ptr<Timer> sources_timer_;
    std::unique_ptr<Timer> output_state_timer_;
    QTimer sources_burst_timer_;
    bool ola_refresh_asked_ = false;
    std::unique_ptr<MonitorRecording> recording_;
    std::optional<Snapshot> compared_; // the snapshot compared with, until the monitor's set changes // Refresh was pressed: the list's answer may bring the output back
};
