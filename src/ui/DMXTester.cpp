#include "DMXTester.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "AboutDialog.h"
#include "CanvasView.h"
#include "ChannelOverview.h"
#include "ConfigPanel.h"
#include "FaderStrip.h"
#include "FlatStyle.h"
#include "InputRouter.h"
#include "OutputBinding.h"
#include "OutputConsole.h"
#include "Palette.h"
#include "LoopPanel.h"
#include "RdmPanel.h"
#include "RegionHeights.h"
#include "config/DriverModes.h"
#include "engine/RdmLine.h"
#include "ui/FaderRules.h"
#include "config/ArtNetTargets.h"
#include "core/DMXError.h"

namespace {

constexpr int NUMBERS_CANVAS_HEIGHT = 195;
// On a small screen the overview scrolls over as few as this many rows.
constexpr int NUMBERS_ROWS_MIN = 3;

// A flat push button `characters` wide in its own font, with `pad_x` pixels inside left and right.
QPushButton* make_button(const QString& text, int characters, int pad_x, const char* active_text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_font(9, true));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    set_button_colours(button, active_text);
    const QFontMetrics metrics(button->font());
    button->setFixedSize(characters * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * pad_x, metrics.height() + 2 * 4);
    return button;
}

// Adds `region` across the column with `side` pixels free left and right.
void add_region(QVBoxLayout* column, QWidget* region, int side)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(side, 0, side, 0);
    row->addWidget(region);
    column->addLayout(row);
}

} // namespace

DMXTester::DMXTester(Platform platform, QWidget* parent)
    : QMainWindow(parent), paint_pacer_(*this, platform.clock), platform_(std::move(platform)),
      control_(console_sink(), {.clock = platform_.clock, .output_threads = platform_.output_threads}), config_(control_, platform_, console_sink()),
      sweep_(platform_.ui_dispatcher, {[this] { return scan_delay(); }, [this](int index) { sweep_step(index); },
                                       [this] { all_off(); },
                                       [progress = control_.progress()] { progress->wait_until_out(); }},
             {}, {}, platform_.clock)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(TITLE));
    resize(opening_size());
    set_colour(this, QPalette::Window, BG_DARK);
    FlatStyle::install();

    create_widgets();
    control_.redraw = [this] {
        update_faders();
        update_channel_labels();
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
QSize DMXTester::opening_size() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {WIDTH, HEIGHT};
    const QSize room = screen->availableSize();
    return {std::min(WIDTH, room.width()), std::min(HEIGHT, room.height())};
}

// A window manager puts its frame around the window, whose size is not known before the window is
// on screen: where the window and a frame might not fit, it opens maximised, which the manager
// fits to the free area, frame and all. A size asked for before the window is shown stands.
void DMXTester::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_before_)
        return;
    shown_before_ = true;
    constexpr QSize FRAME_ALLOWANCE(16, 48);
    const QScreen* screen = this->screen();
    if (!screen || size() != opening_size() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize room = screen->availableSize();
    if (room.width() < WIDTH + FRAME_ALLOWANCE.width() || room.height() < HEIGHT + FRAME_ALLOWANCE.height())
        setWindowState(windowState() | Qt::WindowMaximized);
}

QString DMXTester::resource_path(const QString& relative_path) const
{
    return QDir(platform_.resource_dir).absoluteFilePath(relative_path);
}

// Read after the first picture: decoding the icon file is not worth keeping the window from the
// screen, and the desktop takes the icon as readily a moment later.
void DMXTester::show_window_icon()
{
    const QIcon icon = window_icon();
    if (!icon.isNull()) {
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }
}

QIcon DMXTester::window_icon() const
{
    QString path = resource_path(QStringLiteral("icono.ico"));
    if (!QFileInfo::exists(path))
        path = resource_path(QStringLiteral("zelqo_logo.ico"));
    if (!QFileInfo::exists(path))
        return {};
    QIcon icon(path);
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

void DMXTester::create_widgets()
{
    ui_.main_frame = make_frame(BG_DARK, this);
    ui_.main_frame->setMinimumSize(1, 1); // the window may be made as small as the operator likes
    setCentralWidget(ui_.main_frame);
    // Its size shares the height out; after its first paint come the icon and the rows not shown.
    ui_.main_frame->installEventFilter(this);

    auto* column = new QVBoxLayout(ui_.main_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The spaces above and below neighbouring regions add up.
    column->addSpacing(4);
    add_region(column, create_overview_panel(), 10);
    column->addSpacing(6 + 8);
    add_region(column, create_config_panel(), 10);
    column->addSpacing(8 + 10);
    add_region(column, create_fader_strip(), 0);
    column->addSpacing(6);
    add_region(column, create_console_region(), 10);
    column->addStretch(1);
    column->addSpacing(12);
    column->addWidget(create_control_bar(), 0, Qt::AlignHCenter);
    column->addSpacing(12);

    update_faders();
    update_channel_labels();
    set_tab_order();
}

// The overview, the faders and the console share what the control rows leave of the height. Worked
// out once the layouts have settled: sizes read while they are still being laid out can be stale.
void DMXTester::schedule_fit()
{
    if (fit_scheduled_ || !ui_.main_frame->isVisible())
        return;
    fit_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fit_scheduled_ = false;
            fit_regions_to_height();
        },
        Qt::QueuedConnection);
}

void DMXTester::fit_regions_to_height()
{
    CanvasView* overview = ui_.numbers_canvas;
    CanvasView* faders = ui_.faders_canvas;
    OutputConsole* console = ui_.console_text;
    const int shared = overview->minimumHeight() + faders->minimumHeight() + console->minimumHeight(); // each fixed
    const int fixed = ui_.main_frame->layout()->sizeHint().height() - shared;
    const RegionHeights heights = fit_regions({.available = ui_.main_frame->height() - fixed,
                                               .overview_min = NUMBERS_ROWS_MIN * ui_.numbers_frame->row_height(),
                                               .overview_natural = NUMBERS_CANVAS_HEIGHT,
                                               .strip_labels = ui_.scrollable_frame->labels_height(),
                                               .console_line = console->line_height(),
                                               .console_frame = console->height_for_lines(0)});
    overview->setFixedHeight(heights.overview);
    ui_.scrollable_frame->set_fader_length(heights.fader_length);
    faders->setFixedHeight(ui_.scrollable_frame->height());
    console->setFixedHeight(console->height_for_lines(heights.console_lines));
    // Laid out at once, each region before the column that holds them, so that what is read next
    // (a point in the strip, a region's place) is already where it will be drawn.
    for (QWidget* region : std::initializer_list<QWidget*>{ui_.numbers_container, ui_.faders_frame, console->parentWidget()})
        region->layout()->activate();
    ui_.main_frame->layout()->activate();
    fitted_ = true;
}

QWidget* DMXTester::create_overview_panel()
{
    ui_.numbers_container = make_frame(PANEL_BG, ui_.main_frame);
    ui_.numbers_container->setFrameStyle(QFrame::Box | QFrame::Plain);
    set_colour(ui_.numbers_container, QPalette::WindowText, PANEL_BORDER); // the 1-pixel outline
    ui_.numbers_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(ui_.numbers_container);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    ui_.numbers_canvas = new CanvasView(PANEL_BG, ui_.numbers_container);
    ui_.numbers_canvas->setFixedHeight(NUMBERS_CANVAS_HEIGHT);
    ui_.numbers_canvas->setMinimumWidth(1);
    ui_.numbers_scroll = new QScrollBar(Qt::Vertical, ui_.numbers_container);
    ui_.numbers_xscroll = new QScrollBar(Qt::Horizontal, ui_.numbers_container);
    ui_.numbers_scroll->hide();
    ui_.numbers_xscroll->hide();
    grid->addWidget(ui_.numbers_canvas, 0, 0);
    grid->addWidget(ui_.numbers_scroll, 0, 1);
    grid->addWidget(ui_.numbers_xscroll, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    ui_.numbers_frame = new ChannelOverview;
    ui_.numbers_canvas->set_content(ui_.numbers_frame);
    ui_.numbers_canvas->set_vertical_bar(ui_.numbers_scroll);
    ui_.numbers_canvas->set_horizontal_bar(ui_.numbers_xscroll);
    ui_.numbers_canvas->on_resized = [this] { on_numbers_canvas_configure(); };
    ui_.numbers_canvas->on_content_resized = [this] { on_numbers_frame_configure(); };
    ui_.numbers_frame->on_press = [this](int channel) { center_fader(channel); };
    ui_.numbers_frame->on_copy = [this] { copy_levels(); };
    // The overview's frame shows the focus, the green outline every control shows.
    ui_.numbers_frame->on_focus = [container = ui_.numbers_container](bool focused) {
        set_colour(container, QPalette::WindowText, focused ? ACCENT_GREEN : PANEL_BORDER);
    };
    return ui_.numbers_container;
}

QWidget* DMXTester::create_config_panel()
{
    ui_.config_panel = new ConfigPanel(ui_.main_frame);
    ui_.config_panel->on_rows_built = [this] { set_tab_order(); };
    binding_ = std::make_unique<OutputBinding>(*ui_.config_panel, config_, platform_,
                                               OutputBinding::Window{[this](bool on) { set_monitoring(on); },
                                                                     [this] { show_monitoring(); },
                                                                     [this] {
                                                                         update_faders();
                                                                         update_channel_labels();
                                                                     },
                                                                     [this] { on_universe_change(); }});
    return ui_.config_panel;
}

QWidget* DMXTester::create_fader_strip()
{
    ui_.faders_frame = make_frame(BG_DARK, ui_.main_frame);
    ui_.faders_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(ui_.faders_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ui_.faders_canvas = new CanvasView(BG_DARK, ui_.faders_frame);
    ui_.faders_canvas->setFixedHeight(FADER_LENGTH); // until the window's height is shared out
    ui_.faders_canvas->setMinimumWidth(1);
    ui_.scrollbar = new QScrollBar(Qt::Horizontal, ui_.faders_frame);
    layout->addWidget(ui_.faders_canvas);
    layout->addWidget(ui_.scrollbar);

    ui_.scrollable_frame = new FaderStrip;
    ui_.faders_canvas->set_content(ui_.scrollable_frame);
    ui_.faders_canvas->set_horizontal_bar(ui_.scrollbar);
    connect(ui_.scrollbar, &QScrollBar::actionTriggered, this, [this] { sweep_followed_ = false; }); // the operator's own
    ui_.scrollable_frame->on_click = [this](int index, double y) { on_fader_click(index, y); };
    ui_.scrollable_frame->on_drag = [this](int index, int level) { on_fader_move(index, level); };
    ui_.scrollable_frame->on_wheel = [this](int index, int delta) { on_fader_scroll(index, delta); };
    ui_.scrollable_frame->on_key = [this](int index, int key) { on_fader_key(index, key); };
    ui_.scrollable_frame->on_current = [this](int index) { show_fader(index); };
    return ui_.faders_frame;
}

QWidget* DMXTester::create_console_region()
{
    auto* region = make_frame(BG_DARK, ui_.main_frame);
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    layout->addWidget(make_label(QStringLiteral("OUTPUT CONSOLE"), ui_font(9, true), TEXT_HEADER, region), 0, Qt::AlignLeft);

    ui_.console_text = new OutputConsole(region);
    ui_.console_text->setFixedHeight(ui_.console_text->height_for_lines(OutputConsole::VISIBLE_LINES));
    layout->addWidget(ui_.console_text);
    region->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return region;
}

QWidget* DMXTester::create_control_bar()
{
    auto* bar = make_frame(BG_DARK, ui_.main_frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);

    ui_.scan_btn = make_button(QStringLiteral("SCAN"), 10, 10, ACCENT_GREEN, bar);
    ui_.all_off_btn = make_button(QStringLiteral("ALL OFF"), 10, 10, TEXT_MAIN, bar);
    ui_.all_on_btn = make_button(QStringLiteral("ALL ON"), 10, 10, TEXT_MAIN, bar);
    ui_.rdm_btn = make_button(QStringLiteral("RDM"), 10, 10, ACCENT_GREEN, bar);
    ui_.loop_btn = make_button(QStringLiteral("LOOP"), 10, 10, ACCENT_GREEN, bar);
    ui_.about_btn = make_button(QStringLiteral("?"), 3, 4, ACCENT_GREEN, bar);

    QLabel* delay_label = make_label(QStringLiteral("Scan Delay (ms):"), ui_font(9), TEXT_HEADER, bar);

    ui_.scan_delay_entry = new QLineEdit(QStringLiteral("100"), bar);
    ui_.scan_delay_entry->setFont(mono_font(9));
    ui_.scan_delay_entry->setAlignment(Qt::AlignCenter);
    const QFontMetrics entry_metrics(ui_.scan_delay_entry->font());
    ui_.scan_delay_entry->setFixedWidth(6 * entry_metrics.horizontalAdvance(QLatin1Char('0')) + 2 * 2);

    // Spaces between items add up: each item keeps its own margin on either side.
    row->addWidget(ui_.scan_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.all_off_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.all_on_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.rdm_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.loop_btn);
    row->addSpacing(12 + 10);
    row->addWidget(delay_label);
    row->addSpacing(4 + 4);
    row->addWidget(ui_.scan_delay_entry);
    row->addSpacing(4 + 10);
    row->addWidget(ui_.about_btn);

    connect(ui_.scan_btn, &QPushButton::clicked, this, [this] { toggle_scan(); });
    connect(ui_.all_off_btn, &QPushButton::clicked, this, [this] { all_off(); });
    connect(ui_.all_on_btn, &QPushButton::clicked, this, [this] { all_on(); });
    connect(ui_.rdm_btn, &QPushButton::clicked, this, [this] { open_rdm(); });
    connect(ui_.loop_btn, &QPushButton::clicked, this, [this] { open_loop(); });
    connect(ui_.about_btn, &QPushButton::clicked, this, [this] { show_about_dialog(); });
    return bar;
}

// --- RDM ---------------------------------------------------------------------------------------

void DMXTester::open_rdm()
{
    if (rdm_panel_) {
        rdm_panel_->raise();
        rdm_panel_->activateWindow();
        return;
    }
    RdmOutput output;
    output.kind = config_.main_category;
    output.monitoring = monitoring();
    try {
        // OLA's universe as chosen, or the daemon's first as the output took it into the field.
        if (output.kind == OutputKind::Ola)
            output.ola = config_.ola().choice();
        else if (output.kind == OutputKind::ArtNet)
            output.artnet = config_.artnet().choice();
    } catch (const DMXError& error) {
        return log_output(QStringLiteral("RDM: ") + error.message(), true);
    }
    if (const DetectedDevice* device = config_.usb().chosen_device())
        output.device = *device;
    output.mode = driver_mode(config_.usb().selected_driver);
    RdmLinePlan plan;
    try {
        plan = plan_rdm_line(output, platform_);
    } catch (const DMXError& refused) {
        return log_output(refused.message(), true);
    }
    if (plan.takes_the_port) {
        // The widget keeps sending the last frame itself while RDM has its port.
        control_.close_driver();
        rdm_took_output_ = true;
    }
    if (plan.lends_artnet_port) {
        config_.lend_artnet_port(true);
        rdm_lent_artnet_port_ = true;
    }
    rdm_panel_ = new RdmPanel(plan.name, std::move(plan.open), console_sink(), this);
    rdm_panel_->on_patch = [this](const ChannelPatch& patch) {
        ui_.numbers_frame->set_patch(patch);
        ui_.scrollable_frame->set_patch(patch);
    };
    connect(rdm_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_rdm(); }, Qt::QueuedConnection); });
    rdm_panel_->show();
}

void DMXTester::close_rdm(bool give_back)
{
    if (!rdm_panel_)
        return;
    RdmPanel* panel = rdm_panel_;
    rdm_panel_ = nullptr;
    delete panel; // identify off, the line closed
    ui_.numbers_frame->set_patch({});
    ui_.scrollable_frame->set_patch({});
    if (std::exchange(rdm_took_output_, false) && give_back)
        config_.apply_driver_config(); // the port back to the output, and the levels with it
    if (std::exchange(rdm_lent_artnet_port_, false) && give_back)
        config_.lend_artnet_port(false); // node discovery again
}

// --- Loop test ---------------------------------------------------------------------------------

void DMXTester::open_loop()
{
    if (loop_panel_) {
        loop_panel_->raise();
        loop_panel_->activateWindow();
        return;
    }
    if (monitoring())
        return log_output(QStringLiteral("Loop test: it sends through the output; choose Send first"), true);
    if (rdm_panel_)
        return log_output(QStringLiteral("Loop test: close the RDM window first"), true);
    if (sweep_.scan_active())
        toggle_scan(); // the test's frames alone light the rig
    LoopSetup setup;
    QString output_port;
    switch (config_.main_category) {
    case OutputKind::Sacn:
    case OutputKind::ArtNet: {
        const bool sacn = config_.main_category == OutputKind::Sacn;
        setup.back.input = sacn ? LoopInput::Sacn : LoopInput::ArtNet;
        try { // the universe the output sends, where its settings read
            setup.back.universe = sacn ? config_.sacn().choice().universe : config_.artnet().choice().universe;
        } catch (const DMXError&) {
        }
        break;
    }
    case OutputKind::UsbCom:
        if (const DetectedDevice* device = config_.usb().chosen_device())
            output_port = device->port;
        setup.back.input = LoopInput::EnttecPro;
        break;
    case OutputKind::Ola:
        break;
    }
    setup.back.via = config_.listen_card();
    if (platform_.interfaces)
        setup.cards = platform_.interfaces->ipv4_interfaces();
    std::erase_if(setup.cards, [](const Ipv4Interface& card) { return !card.up; });
    for (const DetectedDevice& device : config_.usb().detected_devices)
        if (device.type == DeviceKind::Serial && device.port != output_port)
            setup.ports << device.port;
    if (setup.back.input == LoopInput::EnttecPro && setup.ports.isEmpty())
        setup.back.input = LoopInput::Sacn; // no other interface to read back on
    if (!setup.ports.isEmpty())
        setup.back.port = setup.ports.first();
    setup.lend_artnet_port = [this](bool lent) { config_.lend_artnet_port(lent); };
    loop_panel_ = new LoopPanel(control_, platform_, console_sink(), std::move(setup), this);
    connect(loop_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_loop(); }, Qt::QueuedConnection); });
    loop_panel_->show();
    loop_panel_->start();
}

void DMXTester::close_loop()
{
    if (!loop_panel_)
        return;
    delete std::exchange(loop_panel_, nullptr); // a run under way ends dark
    update_faders();
    update_channel_labels();
}

// Tab walks the controls as the eye reads the window: the overview, the categories and Send or
// Monitor, the settings row left to right, the faders, the console, then the control bar.
void DMXTester::set_tab_order()
{
    const ConfigPanel* panel = ui_.config_panel;
    std::vector<QWidget*> chain{ui_.numbers_frame};
    for (QWidget* widget : panel->tab_order())
        chain.push_back(widget);
    for (QWidget* widget : std::initializer_list<QWidget*>{ui_.scrollable_frame, ui_.console_text, ui_.scan_btn, ui_.all_off_btn,
                                                          ui_.all_on_btn, ui_.rdm_btn, ui_.loop_btn, ui_.scan_delay_entry,
                                                          ui_.about_btn})
        chain.push_back(widget);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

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
    for (QWidget* control : std::initializer_list<QWidget*>{ui_.scan_btn, ui_.all_off_btn, ui_.all_on_btn, ui_.scan_delay_entry})
        control->setEnabled(!on);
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

void DMXTester::show_fader(int idx)
{
    sweep_followed_ = false;
    const QRect column = ui_.scrollable_frame->column_rect(idx);
    ui_.faders_canvas->show_x_range(column.left(), column.right() + 1);
}

void DMXTester::scroll_faders(int units)
{
    sweep_followed_ = false; // the operator looks elsewhere
    ui_.faders_canvas->scroll_x_units(units);
}

// While SCAN runs, the strip shows the lit fader, a viewful at a time, unless the operator has
// scrolled away from it; once it is in view again, the strip follows it again.
void DMXTester::follow_sweep(int index)
{
    const QRect column = ui_.scrollable_frame->column_rect(index);
    if (ui_.faders_canvas->shows_x_range(column.left(), column.right() + 1))
        sweep_followed_ = true;
    else if (sweep_followed_)
        ui_.faders_canvas->move_x_to(column.left());
}

// --- Channel overview and wheel routing ------------------------------------------------------

void DMXTester::update_channel_labels() { ui_.numbers_frame->set_levels(shown_levels()); }

void DMXTester::on_numbers_canvas_configure()
{
    ui_.numbers_frame->resize(std::max(ui_.numbers_canvas->width(), ChannelOverview::MIN_WIDTH), ui_.numbers_frame->height());
    update_numbers_scrollbars();
}

void DMXTester::on_numbers_frame_configure() { update_numbers_scrollbars(); }

void DMXTester::update_numbers_scrollbars()
{
    // Showing a bar resizes the canvas, which asks again; the first answer stands.
    if (updating_scrollbars_)
        return;
    updating_scrollbars_ = true;
    // Before the panel is on screen its size means nothing: both bars stay hidden.
    const QSize visible = ui_.numbers_canvas->isVisible() ? ui_.numbers_canvas->size() : QSize(1, 1);
    const QSize content = ui_.numbers_frame->size();
    ui_.numbers_scroll->setVisible(visible.height() > 1 && content.height() > visible.height() + 2);
    ui_.numbers_xscroll->setVisible(visible.width() > 1 && content.width() > visible.width() + 2);
    updating_scrollbars_ = false;
}

void DMXTester::center_fader(int ch)
{
    sweep_followed_ = false;
    ui_.main_frame->layout()->activate();
    const int canvas_width = ui_.faders_canvas->width();
    const int inner_width = ui_.scrollable_frame->width();
    if (inner_width <= canvas_width)
        return;
    const double column_width = double(inner_width) / CHANNELS;
    const double fader_centre = ch * column_width + column_width / 2;
    const double target = fader_centre - canvas_width / 2.0;
    const double fraction = std::clamp(target / inner_width, 0.0, 1.0);
    ui_.faders_canvas->move_x_to(static_cast<int>(std::lround(fraction * inner_width)));
}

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
    try {
        sweep_.start();
    } catch (const std::exception& error) {
        log_output("Error: " + error_message(error), true);
        return;
    }
    sweep_followed_ = true;
    show_scan_state();
    log_output(QStringLiteral("Channel sweep SCAN started"));
}

void DMXTester::show_scan_state()
{
    if (sweep_.scan_active())
        set_button_colours(ui_.scan_btn, ACCENT_GREEN, ACCENT_GREEN, "#000000");
    else
        set_button_colours(ui_.scan_btn, ACCENT_GREEN);
}

int DMXTester::scan_delay()
{
    last_scan_delay_ = ChannelSweep::parse_delay(ui_.scan_delay_entry->text(), last_scan_delay_);
    return last_scan_delay_;
}

void DMXTester::sweep_step(int index)
{
    control_.light_alone(index);
    update_faders();
    update_channel_labels();
    follow_sweep(index);
    send_dmx(index, MAX_LEVEL, true);
}

// --- Painting --------------------------------------------------------------------------------

bool DMXTester::event(QEvent* event) { return paint_pacer_.hold(event) || QMainWindow::event(event); }

// The first picture is on its way: the rows that it does not show are built right after it.
bool DMXTester::eventFilter(QObject* watched, QEvent* event)
{
    // On screen, a new size, or a row that changed its height (the network rows built, a scroll bar
    // shown, the sources while monitoring).
    if (watched == ui_.main_frame &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        schedule_fit();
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
