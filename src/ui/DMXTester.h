#pragma once
// The tester's one window, and the controller behind it: it owns the levels, the active driver,
// the output settings and every widget, and routes the operator's actions to the objects in
// control/ and config/.

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

#include "output/OutputConfig.h"
#include "control/ChannelControl.h"
#include "engine/RigSurveyRun.h"
#include "control/ChannelSweep.h"
#include "engine/RdmLine.h"
#include "ui/OutputBinding.h"
#include "ui/PaintPacer.h"
#include "ui/RegionFitting.h"
#include "ui/StripNavigation.h"
#include "ui/WindowWidgets.h"
#include "platform/Platform.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWheelEvent;
class CanvasView;
class ChannelOverview;
struct ChannelPatch;
class ConfigPanel;
class FaderStrip;
class InputRouter;
class LoopPanel;
class PlayPanel;
class RigCheckPanel;
class RdmPanel;

class OutputConsole;
class UniverseSpinBox;

class DMXTester final : public QMainWindow {
public:
    static constexpr const char* TITLE = "ZELQO DMX Tester " TESTER_DMX_VERSION_SHORT;
    static constexpr int WIDTH = 1200;
    static constexpr int HEIGHT = 820;

    explicit DMXTester(Platform platform, QWidget* parent = nullptr);
    ~DMXTester() override;

    QString resource_path(const QString& relative_path) const;
    void log_output(const QString& msg, bool is_error = false);

    // Output settings.
    // The configuration box is bound to the settings by OutputBinding; these are its operations.
    QStringList get_local_ips() const;
    void update_control_states() { binding_->update_control_states(); }
    void on_category_change() { binding_->on_category_change(); }
    void show_artnet_targets() { binding_->show_artnet_targets(); }
    void show_sacn_targets() { binding_->show_sacn_targets(); }
    void apply_driver_config() { config_.apply_driver_config(); }

    // Send or Monitor, for the Art-Net and sACN categories and an Enttec Pro. Monitoring stops the
    // tester's own output and shows what the network carries on the chosen universe, or what
    // reaches the widget's DMX input; going back to Send shows
    // the tester's own levels as they were, and sends them at once. A monitor that cannot listen
    // says why, and Send stays.
    void set_monitoring(bool on);
    bool monitoring() const { return config_.monitor_active(); }
    // What the faders and the overview show: the levels received while monitoring, else the
    // tester's own.
    const std::array<std::uint8_t, CHANNELS>& shown_levels() const;
    // Puts the levels shown on the clipboard, as 512 numbers separated by spaces.
    void copy_levels() const;
    void on_universe_change();

    // The USB/COM row: discovery, the refresh that keeps or replaces the chosen device, a choice
    // in the device list.
    std::vector<DetectedDevice> scan_usb_dmx_devices() { return config_.usb().scan(); }
    void refresh_usb_devices(bool initial = false) { config_.usb().refresh(initial); }
    void on_usb_device_selected() { config_.usb().on_device_selected(); }

    // Levels and frames.
    void send_dmx(int channel, int value, bool log_monitor = false) { control_.send_dmx(channel, value, log_monitor); }
    void all_off() { control_.all_off(); }
    void all_on() { control_.all_on(); }

    // The fader strip.
    void update_faders();
    void on_fader_move(int idx, double val);
    void on_fader_click(int idx, double y);
    void on_fader_scroll(int idx, int delta, std::optional<int> direction = std::nullopt);
    // A level key on the fader with the focus: one step, sent and logged as a wheel notch is.
    void on_fader_key(int idx, int key);
    // Brings fader `idx` into the strip's view, moving it as little as that takes.
    void show_fader(int idx) { navigation_->show_fader(idx); }
    // One scroll unit (a tenth of the visible width) towards channel 512 for positive units.
    void scroll_faders(int units) { navigation_->scroll_faders(units); }

    // The channel overview and the wheel routing.
    void update_channel_labels();
    void update_numbers_scrollbars() { navigation_->update_numbers_scrollbars(); }
    void on_numbers_canvas_configure() { navigation_->on_numbers_canvas_configure(); }
    void on_numbers_frame_configure() { navigation_->update_numbers_scrollbars(); }
    void center_fader(int ch) { navigation_->center_fader(ch); }
    // Routes a wheel event over `under`; true when a region scrolled by it (or must not scroll by
    // itself), so the widget under the pointer does not see it.
    bool global_mousewheel(const QWheelEvent& event, QWidget* under);

    // The channel sweep.
    void toggle_scan();
    // UNIV ID: every universe of the output carries its own universe-ID pattern, or the levels again.
    void toggle_universe_ids();
    bool scan_active() const { return sweep_.scan_active(); }
    // The delay entry in milliseconds; text that holds no number keeps the last delay read.
    int scan_delay();

    void show_about_dialog();

    // RDM on the output's line: the RDM window for OLA, Art-Net or an Enttec Pro (whose port it
    // takes while it is open: the widget holds the last frame); for the others, a line that says
    // they carry none. Closing it switches identify off and gives the port back (unless the window
    // is closing too: `give_back` false).
    void open_rdm();
    void close_rdm(bool give_back = true);
    // After every apply: the RDM button offered where the output can carry RDM, and an open RDM
    // window moved to the output's line.
    void follow_output_with_rdm();
    RdmPanel* rdm_panel() const { return rdm_panel_; }

    // The loop test: its window, proposing to read the frames back where the output sends them
    // (the same sACN or Art-Net universe, an Enttec Pro's input other than the output's), and
    // starting at once. Needs Send, and the RDM window closed; a sweep under way stops.
    void open_loop();
    void close_loop();
    LoopPanel* loop_panel() const { return loop_panel_; }

    // PLAY: the playback window, playing through the output to the universes it sends to. Needs
    // Send, and the RDM and loop windows closed; a sweep under way stops.
    void open_play();
    void close_play();
    PlayPanel* play_panel() const { return play_panel_; }

    // CHECK RIG: the survey's window, through the card the monitor would listen on and the OLA
    // daemon of the settings. Needs Send, and the RDM, loop and playback windows closed.
    void open_check_rig();
    void close_check_rig();
    // One of the output's own windows (loop test, playback, check rig) opens once: one already
    // open (`open`) comes to the front. It needs Send (`monitoring_refusal` says why, after
    // `what`) and none of the others open; a sweep under way stops. Whether it is to be made.
    bool may_open(QDialog* open, const QString& what, const QString& monitoring_refusal);
    // What a survey found, put to use: its patch of the output's universe on the faders and the
    // overview, each fader named by its slot ("Spot 3 · Tilt"), and ALL ON's "intensity only".
    void use_survey(const RigFindings& findings);
    // A patch (the RDM window's, a survey's, none) on the overview after this window's next
    // picture, and on the faders after the overview's: each picture in a turn of its own, never
    // one that stalls the window for both, nor in the turn of another window's (CHECK RIG's last).
    void show_patch(const ChannelPatch& patch);
    // ALL ON on the intensity slots of the fixtures the last survey found, the others as they are.
    // Whether a survey named any (nothing happens otherwise).
    bool all_on_intensity_only();
    const std::vector<int>& intensity_channels_known() const { return survey_intensity_; }
    RigCheckPanel* check_rig_panel() const { return check_rig_panel_; }

    // Handles the close request: stops a sweep, closes the active driver; the window then goes.
    void on_closing();

    auto& channel_values() { return control_.channel_values; }
    BaseDMXDriver* driver() const { return control_.driver(); }
    ChannelControl& control() { return control_; }
    OutputConfig& config() { return config_; }
    // Where a snapshot is written (`save`) or read from: the usual file dialog; empty when the
    // operator cancels.
    std::function<QString(bool save)> choose_snapshot_file;
    // Where a recording is written (`save`), or the capture or snapshot played: the usual file
    // dialog; empty when the operator cancels.
    std::function<QString(bool save)> choose_capture_file;
    // Where a survey's report is written: the usual file dialog; empty when the operator cancels.
    std::function<QString()> choose_report_file;
    // What CHECK RIG's pass asks besides the card and the daemon (its waits); tests shorten them.
    SurveySettings survey_settings;
    const Platform& platform() const { return platform_; }

    // The widgets, by the names the operator's regions have; what tests and benchmarks reach.
    using Widgets = WindowWidgets;
    const Widgets& widgets() const { return ui_; }
    // The regions have their heights for the window's present size (they are shared out once the
    // layouts have settled, just after each change).
    bool regions_fitted() const { return fitting_->fitted(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Paints at most once per frame of the screen (PaintPacer).
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where control/ and config/ report: this window's console.
    LogSink console_sink();
    QIcon window_icon() const;
    QSize opening_size() const;
    void set_tab_order();
    void show_window_icon();
    void create_widgets();
    QWidget* create_overview_panel();
    QWidget* create_config_panel();
    QWidget* create_fader_strip();
    QWidget* create_console_region();
    QWidget* create_control_bar();
    void sweep_step(int index);
    void show_scan_state();
    void show_universe_id_state();
    // The sweep's choice across a set, made the first time an output sends to one.
    QComboBox* sweep_across_combo();
    int sweep_across_at_ = 0; // its place in the control bar
    // A sweep in turn reaches `universe` (none: its end).
    void sweep_universe(std::optional<int> universe);
    void show_monitoring();

    PaintPacer paint_pacer_;
    Platform platform_;
    ChannelControl control_;
    OutputConfig config_;
    ChannelSweep sweep_;
    int last_scan_delay_ = DEFAULT_SCAN_DELAY_MS;
    QString adjusted_delay_said_; // the SCAN delay text last said to be taken otherwise
    std::unique_ptr<InputRouter> input_router_;
    std::unique_ptr<OutputBinding> binding_;
    std::unique_ptr<StripNavigation> navigation_;
    std::unique_ptr<RegionFitting> fitting_;
    bool first_picture_ = false;
    bool shown_before_ = false;
    RdmPanel* rdm_panel_ = nullptr;
    LoopPanel* loop_panel_ = nullptr;
    PlayPanel* play_panel_ = nullptr;
    RigCheckPanel* check_rig_panel_ = nullptr;
    // The intensity slots of the output's universe that the last survey found, and of how many fixtures.
    std::vector<int> survey_intensity_;
    int survey_intensity_fixtures_ = 0;
    int survey_universe_ = 0;
    bool rdm_took_output_ = false; // the Enttec Pro's port is RDM's while its window is open
    bool rdm_lent_artnet_port_ = false; // Art-Net's port likewise, node discovery paused
    bool following_output_ = false;
    // What the RDM window found on each line, shown again when it works on that line again.
    std::map<QString, std::map<RdmUid, RdmFixture>> rdm_found_;
    RdmOutput rdm_output(); // throws DMXError ("RDM: …") where the settings do not read
    void show_rdm_panel(RdmLinePlan plan, const QString& why_none);
    void place_rdm_panel(RdmPanel& panel) const;
    Widgets ui_;
};
