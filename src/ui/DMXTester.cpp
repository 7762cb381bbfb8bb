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
#include "OutputConsole.h"
#include "Palette.h"
#include "ui/FaderRules.h"
#include "config/ArtNetTargets.h"
#include "core/DMXError.h"

namespace {

constexpr int NUMBERS_CANVAS_HEIGHT = 195;
constexpr int FADERS_CANVAS_HEIGHT = 220;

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
    : QMainWindow(parent), platform_(std::move(platform)),
      control_(console_sink(), {.output_threads = platform_.output_threads}), config_(control_, platform_, console_sink()),
      sweep_(platform_.ui_dispatcher, {[this] { return scan_delay(); }, [this](int index) { sweep_step(index); },
                                       [this] { all_off(); },
                                       [progress = control_.progress()] { progress->wait_until_out(); }})
{
    setAttribute(Qt::WA_DeleteOnClose);
    paint_timer_.setSingleShot(true);
    paint_timer_.setTimerType(Qt::PreciseTimer);
    paint_timer_.callOnTimeout(this, [this] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &request);
    });
    setWindowTitle(QString::fromLatin1(TITLE));
    resize(WIDTH, HEIGHT);
    set_colour(this, QPalette::Window, BG_DARK);
    FlatStyle::install();

    create_widgets();
    control_.redraw = [this] {
        update_faders();
        update_channel_labels();
    };
    // Left and Right scroll the strip, and the wheel is routed, wherever the pointer or focus is.
    input_router_ = std::make_unique<InputRouter>(InputRouter::Regions{
        this, numbers_container, faders_frame,
        [this](QWidget* under, const QPoint& global) {
            return under == scrollable_frame && scrollable_frame->fader_at(scrollable_frame->mapFromGlobal(global)) >= 0;
        },
        [this](int units) { numbers_canvas->scroll_y_units(units); }, [this](int units) { scroll_faders(units); }});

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
    main_frame = make_frame(BG_DARK, this);
    main_frame->setMinimumSize(1, 1); // the window may be made as small as the operator likes
    setCentralWidget(main_frame);
    main_frame->installEventFilter(this); // after its first paint: the icon and the rows not shown

    auto* column = new QVBoxLayout(main_frame);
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
}

QWidget* DMXTester::create_overview_panel()
{
    numbers_container = make_frame(PANEL_BG, main_frame);
    numbers_container->setFrameStyle(QFrame::Box | QFrame::Plain);
    set_colour(numbers_container, QPalette::WindowText, PANEL_BORDER); // the 1-pixel outline
    numbers_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(numbers_container);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    numbers_canvas = new CanvasView(PANEL_BG, numbers_container);
    numbers_canvas->setFixedHeight(NUMBERS_CANVAS_HEIGHT);
    numbers_canvas->setMinimumWidth(1);
    numbers_scroll = new QScrollBar(Qt::Vertical, numbers_container);
    numbers_xscroll = new QScrollBar(Qt::Horizontal, numbers_container);
    numbers_scroll->hide();
    numbers_xscroll->hide();
    grid->addWidget(numbers_canvas, 0, 0);
    grid->addWidget(numbers_scroll, 0, 1);
    grid->addWidget(numbers_xscroll, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    numbers_frame = new ChannelOverview;
    numbers_canvas->set_content(numbers_frame);
    numbers_canvas->set_vertical_bar(numbers_scroll);
    numbers_canvas->set_horizontal_bar(numbers_xscroll);
    numbers_canvas->on_resized = [this] { on_numbers_canvas_configure(); };
    numbers_canvas->on_content_resized = [this] { on_numbers_frame_configure(); };
    numbers_frame->on_press = [this](int channel) { center_fader(channel); };
    numbers_frame->on_copy = [this] { copy_levels(); };
    return numbers_container;
}

// The list and the box show `target` and `universe` and write back what is typed; a choice from
// the list applies.
void DMXTester::bind_target_row(QComboBox* targets, QString& target, UniverseSpinBox* universes, QString& universe)
{
    targets->setEditText(target);
    connect(targets, &QComboBox::editTextChanged, this, [&target](const QString& text) { target = text; });
    connect(targets, &QComboBox::activated, this, [this] { apply_driver_config(); });
    universes->lineEdit()->setText(universe);
    connect(universes->lineEdit(), &QLineEdit::textChanged, this, [&universe](const QString& text) { universe = text; });
}

QWidget* DMXTester::create_config_panel()
{
    config_panel = new ConfigPanel(main_frame);
    for (const OutputKind kind : {OutputKind::UsbCom, OutputKind::ArtNet, OutputKind::Sacn, OutputKind::Ola}) {
        QRadioButton* radio = config_panel->radio(kind);
        if (!radio)
            continue;
        radio->setChecked(config_.main_category == kind);
        connect(radio, &QRadioButton::clicked, this, [this, kind] {
            config_.main_category = kind;
            on_category_change();
        });
    }

    QComboBox* devices = config_panel->usb_device_combo;
    connect(devices, &QComboBox::activated, this, [this, devices](int index) {
        config_.usb().selected_device = devices->itemText(index);
        on_usb_device_selected();
    });
    connect(config_panel->refresh_btn, &QPushButton::clicked, this, [this] { refresh_usb_devices(); });
    QComboBox* modes = config_panel->usb_driver_combo;
    connect(modes, &QComboBox::activated, this, [this, modes](int index) {
        config_.usb().selected_driver = modes->itemText(index);
        apply_driver_config();
    });
    config_.usb().settings_changed = [this] { show_usb_settings(); };
    show_usb_settings();

    // Nodes come and go in bursts: the list is rebuilt once the burst is over.
    artnet_targets_timer_.setSingleShot(true);
    artnet_targets_timer_.setInterval(100);
    artnet_targets_timer_.callOnTimeout(this, [this] { show_artnet_targets(); });
    config_.artnet_nodes_changed = [this] { artnet_targets_timer_.start(); };
    config_.find_nodes = true;
    connect(config_panel->send_radio, &QRadioButton::clicked, this, [this] { set_monitoring(false); });
    connect(config_panel->monitor_radio, &QRadioButton::clicked, this, [this] { set_monitoring(true); });
    config_.applied = [this] { show_monitoring(); };
    // Levels received come in bursts of datagrams: shown once the burst has been read.
    levels_received_timer_.setSingleShot(true);
    levels_received_timer_.setInterval(0);
    levels_received_timer_.callOnTimeout(this, [this] {
        update_faders();
        update_channel_labels();
    });
    Monitor& monitor = config_.monitor();
    monitor.levels_changed = [this] {
        if (!levels_received_timer_.isActive())
            levels_received_timer_.start();
    };
    monitor.sources_changed = [this] { show_sources(); };
    config_.universes_changed = [this] { show_live_universes(); };
    config_panel->on_address_return = [this] { apply_driver_config(); };
    config_panel->on_sacn_target_return = [this] { apply_driver_config(); };
    config_panel->on_ola_universe_return = [this] { apply_driver_config(); };
    config_.ola().universes_changed = [this] { show_ola_universes(); };
    config_panel->on_network_rows_built = [this] { bind_network_rows(); };

    update_control_states();
    return config_panel;
}

void DMXTester::bind_network_rows()
{
    show_artnet_targets();
    // A node's entry brings the node's one universe with it, before the apply that follows (a
    // choice's slots run in the order they were connected).
    connect(config_panel->artnet_combo, &QComboBox::activated, this, [this] {
        if (config_.on_artnet_entry_chosen())
            config_panel->universe_spin->lineEdit()->setText(config_.artnet().universe);
    });
    bind_target_row(config_panel->artnet_combo, config_.artnet().target, config_panel->universe_spin, config_.artnet().universe);
    config_panel->universe_spin->on_step = [this] { on_universe_change(); };
    // The sACN targets list the machine's interfaces as they are when the category is chosen.
    bind_target_row(config_panel->sacn_combo, config_.sacn().target, config_panel->sacn_universe_spin, config_.sacn().universe);
    config_panel->sacn_universe_spin->on_step = [this] { config_.on_sacn_universe_change(); };
    if (QComboBox* ola = config_panel->ola_combo) {
        ola->setEditText(config_.ola().universe);
        connect(ola, &QComboBox::editTextChanged, this, [this](const QString& text) { config_.ola().universe = text; });
        connect(ola, &QComboBox::activated, this, [this] { apply_driver_config(); });
        connect(config_panel->ola_refresh_btn, &QPushButton::clicked, this, [this] { config_.ola().refresh_universes(); });
    }
    // A universe picked from those announced: the monitor moves there.
    for (auto [list, box] : {std::pair{config_panel->artnet_live_combo, config_panel->universe_spin},
                             std::pair{config_panel->sacn_live_combo, config_panel->sacn_universe_spin}}) {
        connect(list, &QComboBox::activated, this, [this, list, box](int index) {
            const int number = list->itemData(index).toInt();
            box->lineEdit()->setText(QString::number(number));
            config_.monitor_universe(number);
        });
    }
    show_live_universes();
}

QWidget* DMXTester::create_fader_strip()
{
    faders_frame = make_frame(BG_DARK, main_frame);
    faders_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(faders_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    faders_canvas = new CanvasView(BG_DARK, faders_frame);
    faders_canvas->setFixedHeight(FADERS_CANVAS_HEIGHT);
    faders_canvas->setMinimumWidth(1);
    scrollbar = new QScrollBar(Qt::Horizontal, faders_frame);
    layout->addWidget(faders_canvas);
    layout->addWidget(scrollbar);

    scrollable_frame = new FaderStrip;
    faders_canvas->set_content(scrollable_frame);
    faders_canvas->set_horizontal_bar(scrollbar);
    scrollable_frame->on_click = [this](int index, double y) { on_fader_click(index, y); };
    scrollable_frame->on_drag = [this](int index, int level) { on_fader_move(index, level); };
    scrollable_frame->on_wheel = [this](int index, int delta) { on_fader_scroll(index, delta); };
    return faders_frame;
}

QWidget* DMXTester::create_console_region()
{
    auto* region = make_frame(BG_DARK, main_frame);
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    layout->addWidget(make_label(QStringLiteral("OUTPUT CONSOLE"), ui_font(9, true), TEXT_HEADER, region), 0, Qt::AlignLeft);

    console_text = new OutputConsole(region);
    layout->addWidget(console_text);
    region->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return region;
}

QWidget* DMXTester::create_control_bar()
{
    auto* bar = make_frame(BG_DARK, main_frame);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);

    scan_btn = make_button(QStringLiteral("SCAN"), 10, 10, ACCENT_GREEN, bar);
    all_off_btn = make_button(QStringLiteral("ALL OFF"), 10, 10, TEXT_MAIN, bar);
    all_on_btn = make_button(QStringLiteral("ALL ON"), 10, 10, TEXT_MAIN, bar);
    about_btn = make_button(QStringLiteral("?"), 3, 4, ACCENT_GREEN, bar);

    QLabel* delay_label = make_label(QStringLiteral("Scan Delay (ms):"), ui_font(9), TEXT_HEADER, bar);

    scan_delay_entry = new QLineEdit(QStringLiteral("100"), bar);
    scan_delay_entry->setFont(mono_font(9));
    scan_delay_entry->setAlignment(Qt::AlignCenter);
    const QFontMetrics entry_metrics(scan_delay_entry->font());
    scan_delay_entry->setFixedWidth(6 * entry_metrics.horizontalAdvance(QLatin1Char('0')) + 2 * 2);

    // Spaces between items add up: each item keeps its own margin on either side.
    row->addWidget(scan_btn);
    row->addSpacing(12 + 12);
    row->addWidget(all_off_btn);
    row->addSpacing(12 + 12);
    row->addWidget(all_on_btn);
    row->addSpacing(12 + 10);
    row->addWidget(delay_label);
    row->addSpacing(4 + 4);
    row->addWidget(scan_delay_entry);
    row->addSpacing(4 + 10);
    row->addWidget(about_btn);

    connect(scan_btn, &QPushButton::clicked, this, [this] { toggle_scan(); });
    connect(all_off_btn, &QPushButton::clicked, this, [this] { all_off(); });
    connect(all_on_btn, &QPushButton::clicked, this, [this] { all_on(); });
    connect(about_btn, &QPushButton::clicked, this, [this] { show_about_dialog(); });
    return bar;
}

void DMXTester::log_output(const QString& msg, bool is_error)
{
    console_text->append_line(msg, is_error);
}

// --- Output settings -------------------------------------------------------------------------

QStringList DMXTester::get_local_ips() const { return ::get_local_ips(platform_.interfaces.get()); }

void DMXTester::update_control_states()
{
    config_panel->show_category(config_.main_category);
    config_panel->show_mode(config_.monitor_offered(), config_.monitoring);
}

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
    config_panel->show_mode(config_.monitor_offered(), config_.monitoring);
    scrollable_frame->set_received(on);
    numbers_frame->set_received(on);
    for (QPushButton* button : {scan_btn, all_off_btn, all_on_btn})
        button->setEnabled(!on);
    update_faders();
    update_channel_labels();
    show_sources();
    show_live_universes();
}

// "5 — Console A, Stage Left Node" for each universe announced on the network, the one monitored
// shown; the list only while the category's monitor listens and something is announced.
void DMXTester::show_live_universes()
{
    if (!config_panel->network_rows_built())
        return;
    const bool sacn = config_.main_category == OutputKind::Sacn;
    const bool artnet = config_.main_category == OutputKind::ArtNet;
    const bool listening = config_.monitor_active() && (sacn || artnet);
    const std::vector<AnnouncedUniverse>& announced = config_.announced_universes();
    for (auto [list, frame, mine] : {std::tuple{config_panel->artnet_live_combo, config_panel->artnet_live_frame, artnet},
                                     std::tuple{config_panel->sacn_live_combo, config_panel->sacn_live_frame, sacn}}) {
        const bool shown = listening && mine && !announced.empty();
        frame->setVisible(shown);
        if (!shown)
            continue;
        list->clear();
        for (const AnnouncedUniverse& universe : announced)
            list->addItem(QStringLiteral("%1 \u2014 %2").arg(universe.universe).arg(universe.by.join(QStringLiteral(", "))),
                          universe.universe);
        list->setCurrentIndex(list->findData(config_.monitor().universe()));
        ConfigPanel::fit_popup(list);
    }
}

void DMXTester::show_sources()
{
    if (!config_.monitor_active())
        return;
    config_panel->sources_label->setText(monitor_sources_line(config_.monitor().sources(), std::chrono::steady_clock::now()));
}

void DMXTester::show_usb_settings()
{
    config_panel->show_usb_settings(config_.usb());
    config_panel->show_mode(config_.monitor_offered(), config_.monitoring);
}

void DMXTester::show_artnet_targets()
{
    QComboBox* targets = config_panel->artnet_combo;
    if (!targets)
        return; // listed when the row is built
    const QString typed = config_.artnet().target;
    const QSignalBlocker quiet(targets);
    targets->clear();
    targets->addItems(get_local_ips() + config_.artnet_node_entries());
    targets->setEditText(typed);
    ConfigPanel::fit_popup(targets);
}

void DMXTester::show_sacn_targets()
{
    QComboBox* targets = config_panel->sacn_combo;
    if (!targets)
        return; // listed when the row is built
    const QString typed = config_.sacn().target;
    const QSignalBlocker quiet(targets);
    targets->clear();
    targets->addItems(config_.sacn().targets());
    targets->setEditText(typed);
    ConfigPanel::fit_popup(targets);
}

void DMXTester::on_category_change()
{
    update_control_states(); // builds the row of a category shown first
    if (config_.main_category == OutputKind::Sacn)
        show_sacn_targets();
    if (config_.main_category == OutputKind::Ola)
        config_.ola().refresh_universes(false);
    apply_driver_config();
}

// The daemon's universes as entries; what the field shows stays as it is.
void DMXTester::show_ola_universes()
{
    QComboBox* list = config_panel->ola_combo;
    if (!list)
        return;
    const QString typed = list->currentText();
    list->clear();
    list->addItems(config_.ola().entries());
    list->setEditText(typed);
    ConfigPanel::fit_popup(list);
}

void DMXTester::on_universe_change()
{
    update_faders();
    update_channel_labels();
    config_.on_universe_change();
}

// --- Fader strip -----------------------------------------------------------------------------

void DMXTester::update_faders() { scrollable_frame->show_levels(shown_levels()); }

void DMXTester::on_fader_move(int idx, double val)
{
    if (idx < 0 || idx >= CHANNELS || config_.monitor_active())
        return;
    const int level = std::clamp(static_cast<int>(val), 0, MAX_LEVEL);
    control_.channel_values[static_cast<std::size_t>(idx)] = static_cast<std::uint8_t>(level);
    scrollable_frame->apply_colour_rule(idx, level);
    update_channel_labels();
    send_dmx(idx, level, true);
}

void DMXTester::on_fader_click(int idx, double y)
{
    const int level = level_for_click(y);
    scrollable_frame->set_slider(idx, level);
    on_fader_move(idx, level);
}

void DMXTester::on_fader_scroll(int idx, int delta, std::optional<int> direction)
{
    const int level = level_after_wheel(scrollable_frame->slider_value(idx), delta, direction);
    scrollable_frame->set_slider(idx, level);
    on_fader_move(idx, level);
}

void DMXTester::scroll_faders(int units) { faders_canvas->scroll_x_units(units); }

// --- Channel overview and wheel routing ------------------------------------------------------

void DMXTester::update_channel_labels() { numbers_frame->set_levels(shown_levels()); }

void DMXTester::on_numbers_canvas_configure()
{
    numbers_frame->resize(std::max(numbers_canvas->width(), ChannelOverview::MIN_WIDTH), numbers_frame->height());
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
    const QSize visible = numbers_canvas->isVisible() ? numbers_canvas->size() : QSize(1, 1);
    const QSize content = numbers_frame->size();
    numbers_scroll->setVisible(visible.height() > 1 && content.height() > visible.height() + 2);
    numbers_xscroll->setVisible(visible.width() > 1 && content.width() > visible.width() + 2);
    updating_scrollbars_ = false;
}

void DMXTester::center_fader(int ch)
{
    main_frame->layout()->activate();
    const int canvas_width = faders_canvas->width();
    const int inner_width = scrollable_frame->width();
    if (inner_width <= canvas_width)
        return;
    const double column_width = double(inner_width) / CHANNELS;
    const double fader_centre = ch * column_width + column_width / 2;
    const double target = fader_centre - canvas_width / 2.0;
    const double fraction = std::clamp(target / inner_width, 0.0, 1.0);
    faders_canvas->move_x_to(static_cast<int>(std::lround(fraction * inner_width)));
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
    show_scan_state();
    log_output(QStringLiteral("Channel sweep SCAN started"));
}

void DMXTester::show_scan_state()
{
    if (sweep_.scan_active())
        set_button_colours(scan_btn, ACCENT_GREEN, ACCENT_GREEN, "#000000");
    else
        set_button_colours(scan_btn, ACCENT_GREEN);
}

int DMXTester::scan_delay()
{
    last_scan_delay_ = ChannelSweep::parse_delay(scan_delay_entry->text(), last_scan_delay_);
    return last_scan_delay_;
}

void DMXTester::sweep_step(int index)
{
    control_.channel_values.fill(0);
    control_.channel_values[static_cast<std::size_t>(index)] = MAX_LEVEL;
    update_faders();
    update_channel_labels();
    send_dmx(index, MAX_LEVEL, true);
}

// --- Painting --------------------------------------------------------------------------------

// A fast drag changes a level, sends a frame and writes a line hundreds of times a second; painting
// each change would make every one of them wait for the display server, while the screen shows
// only one picture per refresh. Frames and lines go out at once; the picture follows at the
// screen's rate, showing the latest levels.
bool DMXTester::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        const double refresh = screen() ? std::max(30.0, screen()->refreshRate()) : 60.0;
        const qint64 frame_ms = static_cast<qint64>(1000.0 / refresh);
        if (since_paint_.isValid() && since_paint_.elapsed() < frame_ms) {
            if (!paint_timer_.isActive())
                paint_timer_.start(static_cast<int>(frame_ms - since_paint_.elapsed()));
            return true; // painted when the timer asks again
        }
        paint_timer_.stop();
        since_paint_.start();
    }
    return QMainWindow::event(event);
}

// The first picture is on its way: the rows that it does not show are built right after it.
bool DMXTester::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == main_frame && event->type() == QEvent::Paint) {
        main_frame->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                show_window_icon();
                config_panel->build_network_rows();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- About and closing -----------------------------------------------------------------------

void DMXTester::show_about_dialog()
{
    auto* dialog = new AboutDialog(this, platform_.links.get(), window_icon());
    main_frame->layout()->activate();
    dialog->move(AboutDialog::placement(QRect(mapToGlobal(QPoint(0, 0)), size())));
    dialog->show();
}

void DMXTester::on_closing()
{
    sweep_.close();
    config_.shut_down(); // closes the output last
    artnet_targets_timer_.stop();
    levels_received_timer_.stop();
    paint_timer_.stop();
}

void DMXTester::closeEvent(QCloseEvent* event)
{
    on_closing();
    event->accept();
}
