#include "DMXTester.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "AboutDialog.h"
#include "CanvasView.h"
#include "ChannelOverview.h"
#include "ConfigPanel.h"
#include "FaderStrip.h"
#include "FlatStyle.h"
#include "ReturnKey.h"
#include "InputRouter.h"
#include "OutputBinding.h"
#include "OutputConsole.h"
#include "Palette.h"
#include "ui/FaderRules.h"
#include "config/ArtNetTargets.h"
#include "core/DMXError.h"


DMXTester::DMXTester(Platform platform, QWidget* parent)
    : QMainWindow(parent), paint_pacer_(*this, platform.clock), platform_(std::move(platform)),
      control_(console_sink(), {.clock = platform_.clock, .output_threads = platform_.output_threads}), config_(control_, platform_, console_sink()),
      sweep_(platform_.ui_dispatcher,
             {.read_delay = [this] { return scan_delay(); },
              .step = [this](int index) { sweep_step(index); },
              .finish = [this] { all_off(); },
              .wait_for_line = [progress = control_.progress()] { progress->wait_until_out(); },
              .universe_starts = [this](std::optional<int> universe) { sweep_universe(universe); }},
             {}, {}, platform_.clock)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(TITLE));
    resize(opening_size());
    set_colour(this, QPalette::Window, BG_DARK);
    FlatStyle::install();

    navigation_ = std::make_unique<StripNavigation>(ui_);
    fitting_ = std::make_unique<RegionFitting>(*this, ui_);
    create_widgets();
    ReturnKey::press_buttons_in(this);
    control_.redraw = [this] {
        update_faders();
        update_channel_labels();
    };
    control_.universe_ids_ended = [this] { show_universe_id_state(); };
    choose_snapshot_file = [this](bool save) {
        const QString filter = QStringLiteral("Snapshots (*.json)");
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Save the snapshot"), QStringLiteral("snapshot.json"), filter)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Compare with a snapshot"), QString(), filter);
    };
    choose_capture_file = [this](bool save) {
        return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Record to"), QStringLiteral("recording.pcapng"),
                                                   QStringLiteral("Captures (*.pcapng)"))
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Play back"), QString(),
                                                   QStringLiteral("Captures and snapshots (*.pcapng *.pcap *.cap *.json);;All files (*)"));
    };
    choose_report_file = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the report"), QStringLiteral("rig.html"), QStringLiteral("Pages (*.html)"));
    };
    // Left and Right scroll the strip, and the wheel is routed, wherever the pointer or focus is.
    input_router_ = std::make_unique<InputRouter>(InputRouter::Regions{
        this, ui_.numbers_container, ui_.faders_frame,
        [this](QWidget* under, const QPoint& global) {
            return under == ui_.scrollable_frame && ui_.scrollable_frame->fader_at(ui_.scrollable_frame->mapFromGlobal(global)) >= 0;
        },
        [this](int units) { ui_.numbers_canvas->scroll_y_units(units); }, [this](int units) { scroll_faders(units); },
        [this] { return ui_.scrollable_frame->hasFocus(); }});

    // The first output: the first interface found, with the driver mode it suggests. From then on
    // interfaces plugged in and pulled out are followed without a click.
    refresh_usb_devices(true);
    config_.usb().start_following(platform_.device_watcher);
}

// Also when the window is deleted without being closed: everything that reports to it stops
// before its members go.
DMXTester::~DMXTester() { on_closing(); }

LogSink DMXTester::console_sink()
{
    return [this](const QString& message, bool is_error) { log_output(message, is_error); };
}

// The window's own size where the screen has room for it, else the largest that fits the screen's
// free area (what the desktop's panels leave).
void DMXTester::log_output(const QString& msg, bool is_error)
{
    ui_.console_text->append_line(msg, is_error);
}

// --- Output settings -------------------------------------------------------------------------

QStringList DMXTester::get_local_ips() const { return ::get_local_ips(platform_.interfaces.get()); }

void DMXTester::set_monitoring(bool on)
{
    if (on && sweep_.scan_active())
        toggle_scan(); // the operator's own levels stand still while the network is watched
    config_.monitoring = on;
    apply_driver_config();
    if (on && !config_.monitor_active()) {
        config_.monitoring = false; // nothing to listen with: the output comes back
        apply_driver_config();
    }
    if (!config_.monitoring)
        control_.send_current_frame();
}

const std::array<std::uint8_t, CHANNELS>& DMXTester::shown_levels() const
{
    return config_.monitor_active() ? config_.monitor().levels() : control_.channel_values;
}

void DMXTester::copy_levels() const
{
    QStringList numbers;
    for (const std::uint8_t level : shown_levels())
        numbers << QString::number(level);
    QGuiApplication::clipboard()->setText(numbers.join(QLatin1Char(' ')));
}

void DMXTester::show_monitoring()
{
    const bool on = config_.monitor_active();
    ui_.config_panel->show_mode(config_.monitor_offered(), config_.monitoring);
    ui_.scrollable_frame->set_received(on);
    ui_.numbers_frame->set_received(on);
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_.scan_btn, ui_.all_off_btn, ui_.all_on_btn, ui_.universe_id_btn, ui_.scan_delay_entry})
        control->setEnabled(!on);
    // The sweep's way across a set, where the output sends to one.
    const bool across = !on && control_.set_universes().size() > 1;
    if (across || ui_.sweep_across_combo)
        sweep_across_combo()->setVisible(across);
    const bool network = config_.main_category == OutputKind::ArtNet || config_.main_category == OutputKind::Sacn;
    ui_.config_panel->show_listening(on, network);
    if (on && network)
        binding_->show_listen_cards();
    update_faders();
    update_channel_labels();
    binding_->show_sources();
    binding_->show_live_universes();
}

void DMXTester::on_universe_change()
{
    update_faders();
    update_channel_labels();
    config_.on_universe_change();
}

// --- Fader strip -----------------------------------------------------------------------------

void DMXTester::update_faders() { ui_.scrollable_frame->show_levels(shown_levels()); }

void DMXTester::on_fader_move(int idx, double val)
{
    if (idx < 0 || idx >= CHANNELS || config_.monitor_active())
        return;
    const int level = std::clamp(static_cast<int>(val), 0, MAX_LEVEL);
    control_.channel_values[static_cast<std::size_t>(idx)] = static_cast<std::uint8_t>(level);
    ui_.scrollable_frame->apply_colour_rule(idx, level);
    update_channel_labels();
    send_dmx(idx, level, true);
}

void DMXTester::on_fader_click(int idx, double y)
{
    const int level = level_for_click(y, ui_.scrollable_frame->fader_length());
    ui_.scrollable_frame->set_slider(idx, level);
    on_fader_move(idx, level);
}

void DMXTester::on_fader_scroll(int idx, int delta, std::optional<int> direction)
{
    const int level = level_after_wheel(ui_.scrollable_frame->slider_value(idx), delta, direction);
    ui_.scrollable_frame->set_slider(idx, level);
    on_fader_move(idx, level);
}

void DMXTester::on_fader_key(int idx, int key)
{
    const std::optional<int> level = level_after_key(ui_.scrollable_frame->slider_value(idx), key);
    if (!level)
        return;
    ui_.scrollable_frame->set_slider(idx, *level);
    on_fader_move(idx, *level);
}

// --- Channel overview and wheel routing ------------------------------------------------------

void DMXTester::update_channel_labels() { ui_.numbers_frame->set_levels(shown_levels()); }

bool DMXTester::global_mousewheel(const QWheelEvent& event, QWidget* under)
{
    return input_router_ && input_router_->route_wheel(event, under);
}

// --- Channel sweep ---------------------------------------------------------------------------

void DMXTester::toggle_scan()
{
    if (sweep_.scan_active()) {
        sweep_.stop();
        show_scan_state();
        log_output(QStringLiteral("Channel sweep SCAN stopped"));
        return;
    }
    // Across a set, universe by universe where the operator chose it.
    SweepPlan plan;
    if (ui_.sweep_across_combo && ui_.sweep_across_combo->isVisible() &&
        ui_.sweep_across_combo->currentText() == QLatin1String(SWEEP_IN_TURN))
        plan.in_turn = control_.set_universes();
    sweep_.set_plan(plan);
    try {
        sweep_.start();
    } catch (const std::exception& error) {
        log_output("Error: " + error_message(error), true);
        return;
    }
    navigation_->follow_from_now();
    show_scan_state();
    log_output(QStringLiteral("Channel sweep SCAN started"));
}

namespace {

// A button that stands for something under way (SCAN running, the ID pattern out): lit green.
void show_lit(QPushButton* button, bool lit)
{
    if (lit)
        set_button_colours(button, ACCENT_GREEN, ACCENT_GREEN, "#000000");
    else
        set_button_colours(button, ACCENT_GREEN);
}

} // namespace

void DMXTester::show_scan_state() { show_lit(ui_.scan_btn, sweep_.scan_active()); }

int DMXTester::scan_delay()
{
    const QString typed = ui_.scan_delay_entry->text();
    const ChannelSweep::TypedDelay delay = ChannelSweep::read_typed_delay(typed, last_scan_delay_);
    // A delay taken otherwise than typed is said once for what was typed, not at every pass.
    if (!delay.adjusted.isEmpty() && typed != adjusted_delay_said_)
        log_output(delay.adjusted, true);
    adjusted_delay_said_ = delay.adjusted.isEmpty() ? QString() : typed;
    last_scan_delay_ = delay.ms;
    return last_scan_delay_;
}

void DMXTester::sweep_step(int index)
{
    control_.light_alone(index);
    update_faders();
    update_channel_labels();
    navigation_->follow_sweep(index);
    ui_.scrollable_frame->set_sweep_universe(control_.lit_universe(), index);
    send_dmx(index, MAX_LEVEL, true);
}

void DMXTester::sweep_universe(std::optional<int> universe)
{
    control_.light_universe(universe);
    if (!universe)
        ui_.scrollable_frame->set_sweep_universe(std::nullopt, 0);
}

void DMXTester::toggle_universe_ids()
{
    if (control_.universe_ids()) {
        control_.set_universe_ids(false);
        control_.send_current_frame();
        log_output(QStringLiteral("Universe-ID pattern off: the levels go out again"));
    } else if (control_.set_universe_ids(true)) {
        control_.send_current_frame();
        const QString where = control_.sending_words();
        log_output(where.isEmpty() ? QStringLiteral("Universe-ID pattern sent") : ChannelControl::universe_ids_line(where));
    } else {
        log_output(QStringLiteral("The universe-ID pattern goes out on a network or OLA output: choose Art-Net, sACN or OLA"), true);
    }
    show_universe_id_state();
}

void DMXTester::show_universe_id_state()
{
    const bool on = control_.universe_ids();
    ui_.universe_id_btn->setChecked(on);
    show_lit(ui_.universe_id_btn, on);
}

// --- Painting --------------------------------------------------------------------------------

bool DMXTester::event(QEvent* event)
{
    return paint_pacer_.deliver(event, [this](QEvent* delivered) { return QMainWindow::event(delivered); });
}

// The first picture is on its way: the rows that it does not show are built right after it.
bool DMXTester::eventFilter(QObject* watched, QEvent* event)
{
    // On screen, a new size, or a row that changed its height (the network rows built, a scroll bar
    // shown, the sources while monitoring).
    if (watched == ui_.main_frame &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitting_->schedule();
    if (watched == ui_.main_frame && event->type() == QEvent::Paint && !first_picture_) {
        first_picture_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                show_window_icon();
                ui_.config_panel->build_network_rows();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- About and closing -----------------------------------------------------------------------

void DMXTester::show_about_dialog()
{
    auto* dialog = new AboutDialog(this, platform_.links.get(), window_icon());
    ui_.main_frame->layout()->activate();
    dialog->move(AboutDialog::placement(QRect(mapToGlobal(QPoint(0, 0)), size())));
    dialog->show();
}

void DMXTester::on_closing()
{
    close_loop(); // dark before the line goes
    close_play();
    close_check_rig();
    close_rdm(false); // identify off before the line goes
    sweep_.close();
    config_.shut_down(); // closes the output last
    if (binding_)
        binding_->stop();
    paint_pacer_.stop();
}

void DMXTester::closeEvent(QCloseEvent* event)
{
    on_closing();
    event->accept();
}
