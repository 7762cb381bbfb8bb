// The window's regions: built once from the top (RegionFitting fits them to the window's height
// whenever it changes), and the order Tab takes through them.

#include "DMXTester.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "CanvasView.h"
#include "ChannelOverview.h"
#include "ConfigPanel.h"
#include "FaderStrip.h"
#include "OutputConsole.h"
#include "Palette.h"
#include "FaderRules.h"
#include "RegionFitting.h"

namespace {

// A flat push button `characters` wide in its own font, with `pad_x` pixels inside left and right.
QPushButton* make_button(const QString& text, int characters, int pad_x, const char* active_text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_font(9, true));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    set_button_colours(button, active_text);
    // Measured after the font is set: the default font's metrics would give a size that does not
    // suit the bold text.
    const QFontMetrics metrics(button->font());
    // The width counts zeros, not the caption's own letters: 10 characters with a pad of 10 give
    // ten digit widths plus 20 pixels, so SCAN and ALL OFF come out equally wide. A caption is not
    // checked against that width, so a longer one needs a larger `characters`.
    button->setFixedSize(characters * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * pad_x, metrics.height() + 2 * 4);
    return button;
}

// Adds `region` across the column with `side` pixels free left and right.
void add_region(QVBoxLayout* column, QWidget* region, int side)
{
    // The row starts without a parent; addLayout at the end hands it to the column, which then
    // owns it. A `side` of 0, as for the fader strip, lets the region reach both edges of the
    // window.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(side, 0, side, 0);
    row->addWidget(region);
    column->addLayout(row);
}

} // namespace

// The smaller of the default and the free size, each way on its own: a free area of 1366 x 728
// gives 1200 x 728. showEvent calls this again to tell whether the window still has the size it
// opens with, so both have to go by the same rule.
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
    // Show events come again, for instance after the window was hidden. Only the first may
    // maximise it; later ones would undo the size the operator has chosen since.
    if (shown_before_)
        return;
    shown_before_ = true;
    constexpr QSize FRAME_ALLOWANCE(16, 48);
    const QScreen* screen = this->screen();
    // Any size other than the opening one counts as asked for, and a window already maximised or
    // full screen needs nothing more.
    if (!screen || size() != opening_size() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QSize room = screen->availableSize();
    // With the allowance the free area must be at least 1216 x 868: 1920 x 1040 keeps the window
    // as it is, while 1366 x 728 maximises it. The flag is added to the present state, so other
    // state bits stay.
    if (room.width() < WIDTH + FRAME_ALLOWANCE.width() || room.height() < HEIGHT + FRAME_ALLOWANCE.height())
        setWindowState(windowState() | Qt::WindowMaximized);
}

QString DMXTester::resource_path(const QString& relative_path) const
{
    // An absolute path comes back unchanged, and nothing here tests that the file exists;
    // window_icon does that for itself.
    return QDir(platform_.resource_dir).absoluteFilePath(relative_path);
}

// Read after the first picture: decoding the icon file is not worth keeping the window from the
// screen, and the desktop takes the icon as readily a moment later.
void DMXTester::show_window_icon()
{
    const QIcon icon = window_icon();
    if (!icon.isNull()) {
        setWindowIcon(icon);
        // The application's icon serves the windows that set none of their own, such as dialogs.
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
    // A QIcon made from a file name is not null even when the file cannot be decoded; only its
    // empty list of sizes tells. Returning a null icon then lets the isNull() test in
    // show_window_icon leave the present icon alone.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

// The order matters: every region takes main_frame as its parent, so that comes first, and the
// levels and the Tab order come last because they reach into widgets of several regions.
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
    // Height that the regions above do not take gathers here, which keeps the control bar at the
    // bottom of the window.
    column->addStretch(1);
    column->addSpacing(12);
    column->addWidget(create_control_bar(), 0, Qt::AlignHCenter);
    column->addSpacing(12);

    update_faders();
    update_channel_labels();
    set_tab_order();
}

QWidget* DMXTester::create_overview_panel()
{
    ui_.numbers_container = make_frame(PANEL_BG, ui_.main_frame);
    ui_.numbers_container->setFrameStyle(QFrame::Box | QFrame::Plain);
    set_colour(ui_.numbers_container, QPalette::WindowText, PANEL_BORDER); // the 1-pixel outline
    // Fixed in height, so spare height in the column does not stretch the panel: it stays as tall
    // as the canvas and whichever bars are shown.
    ui_.numbers_container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* grid = new QGridLayout(ui_.numbers_container);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    ui_.numbers_canvas = new CanvasView(PANEL_BG, ui_.numbers_container);
    ui_.numbers_canvas->setFixedHeight(NUMBERS_CANVAS_HEIGHT);
    // Without this small minimum the canvas could keep the window from being made narrow, which
    // main_frame's own minimum is meant to allow.
    ui_.numbers_canvas->setMinimumWidth(1);
    ui_.numbers_scroll = new QScrollBar(Qt::Vertical, ui_.numbers_container);
    ui_.numbers_xscroll = new QScrollBar(Qt::Horizontal, ui_.numbers_container);
    // Hidden widgets take no room in the grid, so the canvas has the whole panel until a bar is
    // shown.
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
    // The need for bars depends on two sizes, the view's and the content's, so a change of either
    // is reported. Both handlers use navigation_ without a test for null: it has to exist before
    // the first report arrives.
    ui_.numbers_canvas->on_resized = [this] { navigation_->on_numbers_canvas_configure(); };
    ui_.numbers_canvas->on_content_resized = [this] { navigation_->update_numbers_scrollbars(); };
    ui_.numbers_frame->on_press = [this](int channel) { navigation_->center_fader(channel); };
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
    // set_tab_order reads the panel's list afresh on each call, so running it whenever rows are
    // built takes in widgets that were not there the time before.
    ui_.config_panel->on_rows_built = [this] { set_tab_order(); };
    connect(ui_.config_panel->play_btn, &QPushButton::clicked, this, [this] { open_play(); });
    connect(ui_.config_panel->check_btn, &QPushButton::clicked, this, [this] { open_check_rig(); });
    // The callbacks are matched by position alone, and several take no arguments, so two of them
    // swapped may still compile. The file choosers are looked up when called, not copied here, so
    // replacing choose_snapshot_file or choose_capture_file later takes effect.
    binding_ = std::make_unique<OutputBinding>(*ui_.config_panel, config_, platform_,
                                               OutputBinding::Window{[this](bool on) { set_monitoring(on); },
                                                                     [this] {
                                                                         // The RDM step goes by the settings as they now
                                                                         // stand. If an open RDM window has to change lines,
                                                                         // it is closed without giving the port back, since
                                                                         // that would apply the settings again from inside
                                                                         // this callback.
                                                                         show_monitoring();
                                                                         follow_output_with_rdm();
                                                                     },
                                                                     [this] {
                                                                         update_faders();
                                                                         update_channel_labels();
                                                                     },
                                                                     [this] { on_universe_change(); },
                                                                     [this](bool save) { return choose_snapshot_file(save); },
                                                                     [this] { return choose_capture_file(true); },
                                                                     console_sink(),
                                                                     [this](const std::array<bool, CHANNELS>& differing) {
                                                                         ui_.numbers_frame->set_outlined(differing);
                                                                     }});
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
    layout->addWidget(ui_.faders_canvas); // as wide as whole faders fill (RegionFitting)
    layout->addWidget(ui_.scrollbar);

    ui_.scrollable_frame = new FaderStrip;
    ui_.faders_canvas->set_content(ui_.scrollable_frame);
    ui_.faders_canvas->set_horizontal_bar(ui_.scrollbar);
    ui_.faders_canvas->set_x_step(ui_.scrollable_frame->column_width()); // whole faders at both edges of the view
    // actionTriggered stays silent when code sets the bar's value, so scrolling done by the
    // program is not taken for the operator's; valueChanged would report both.
    connect(ui_.scrollbar, &QScrollBar::actionTriggered, this, [this] { navigation_->operator_scrolled(); }); // the operator's own
    ui_.scrollable_frame->on_click = [this](int index, double y) { on_fader_click(index, y); };
    ui_.scrollable_frame->on_drag = [this](int index, int level) { on_fader_move(index, level); };
    ui_.scrollable_frame->on_wheel = [this](int index, int delta) { on_fader_scroll(index, delta); };
    ui_.scrollable_frame->on_key = [this](int index, int key) { on_fader_key(index, key); };
    // Moves the strip only as far as it takes, so stepping from fader to fader does not make it
    // jump; a press in the overview centres the fader instead.
    ui_.scrollable_frame->on_current = [this](int index) { navigation_->show_fader(index); };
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
    // A height counted in lines of the console's own text, so that no line is cut off at the edge.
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
    ui_.universe_id_btn = make_button(QStringLiteral("UNIV ID"), 10, 10, TEXT_MAIN, bar);
    // Qt flips a checkable button before its click reaches toggle_universe_ids, so the checked
    // look alone does not prove that the patterns are being sent.
    ui_.universe_id_btn->setCheckable(true);
    ui_.universe_id_btn->setToolTip(QStringLiteral("Each universe of the output carries its own universe-ID pattern, "
                                                   "for a monitor to check the patch"));
    ui_.rdm_btn = make_button(QStringLiteral("RDM"), 10, 10, ACCENT_GREEN, bar);
    ui_.loop_btn = make_button(QStringLiteral("LOOP"), 10, 10, ACCENT_GREEN, bar);
    ui_.about_btn = make_button(QStringLiteral("?"), 3, 4, ACCENT_GREEN, bar);

    QLabel* delay_label = make_label(QStringLiteral("Scan Delay (ms):"), ui_font(9), TEXT_HEADER, bar);

    // This text and last_scan_delay_ are set separately: a new DEFAULT_SCAN_DELAY_MS does not
    // change what the entry shows at the start. The entry accepts any text, and scan_delay() deals
    // with what holds no number.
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
    row->addSpacing(6);
    row->addWidget(ui_.universe_id_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.rdm_btn);
    row->addSpacing(12 + 12);
    row->addWidget(ui_.loop_btn);
    row->addSpacing(12 + 10);
    row->addWidget(delay_label);
    row->addSpacing(4 + 4);
    row->addWidget(ui_.scan_delay_entry);
    // Here the sweep's choice across a set goes, made when an output first sends to one.
    sweep_across_at_ = row->count();
    row->addSpacing(4 + 10);
    row->addWidget(ui_.about_btn);

    connect(ui_.scan_btn, &QPushButton::clicked, this, [this] { toggle_scan(); });
    connect(ui_.all_off_btn, &QPushButton::clicked, this, [this] { all_off(); });
    connect(ui_.all_on_btn, &QPushButton::clicked, this, [this] { all_on(); });
    // Once a survey has said which slots are intensity, ALL ON offers them alone (right click).
    ui_.all_on_btn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.all_on_btn, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The list is read at each right click, so the offer follows the latest survey; while it
        // is empty no menu opens.
        if (survey_intensity_.empty())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("ALL ON, intensity only (%1 channels)").arg(survey_intensity_.size()), this,
                       [this] { all_on_intensity_only(); });
        // The position comes in the button's coordinates and the menu wants the screen's. exec()
        // returns only once the menu has closed, which is why the menu can live on the stack.
        menu.exec(ui_.all_on_btn->mapToGlobal(at));
    });
    connect(ui_.universe_id_btn, &QPushButton::clicked, this, [this] { toggle_universe_ids(); });
    connect(ui_.rdm_btn, &QPushButton::clicked, this, [this] { open_rdm(); });
    connect(ui_.loop_btn, &QPushButton::clicked, this, [this] { open_loop(); });
    connect(ui_.about_btn, &QPushButton::clicked, this, [this] { show_about_dialog(); });
    return bar;
}

QComboBox* DMXTester::sweep_across_combo()
{
    // Made at most once. Until the first call the pointer in ui_ is null, so code that reads it
    // directly has to allow for that.
    if (ui_.sweep_across_combo)
        return ui_.sweep_across_combo;
    QWidget* bar = ui_.scan_delay_entry->parentWidget();
    auto* combo = new QComboBox(bar);
    combo->setFont(ui_font(9));
    combo->addItems({QString::fromLatin1(SWEEP_TOGETHER), QString::fromLatin1(SWEEP_IN_TURN)});
    combo->setToolTip(QStringLiteral("How SCAN crosses the universes of the output: the same channel on every universe "
                                     "at once, or universe by universe"));
    // Wide enough for its longer choice beside the arrow, whole; the buttons give way.
    const QFontMetrics metrics(combo->font());
    // The wider of the two choices, plus five average characters for the arrow and the frame.
    combo->setFixedWidth(std::max(metrics.horizontalAdvance(QString::fromLatin1(SWEEP_TOGETHER)),
                                  metrics.horizontalAdvance(QString::fromLatin1(SWEEP_IN_TURN))) +
                         5 * metrics.averageCharWidth());
    // The cast is unchecked and relies on create_control_bar giving the bar a QHBoxLayout; another
    // kind of layout there has to change this line too.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    // The place counts spacings as well as widgets: eight widgets and seven spacings up to the
    // delay entry make it 15. The combo goes in at 15, then the spacing at the same place pushes
    // it to 16, which leaves entry, 6 pixels, combo. An item put in further left after the bar was
    // built would make the stored place wrong.
    row->insertWidget(sweep_across_at_, combo);
    row->insertSpacing(sweep_across_at_, 6);
    // A widget made this late joins the end of the window's focus chain; these two calls bring it
    // between the entry and the about button, where it is seen.
    QWidget::setTabOrder(ui_.scan_delay_entry, combo);
    QWidget::setTabOrder(combo, ui_.about_btn);
    ui_.sweep_across_combo = combo;
    return combo;
}

void DMXTester::set_tab_order()
{
    const ConfigPanel* panel = ui_.config_panel;
    std::vector<QWidget*> chain{ui_.numbers_frame};
    for (QWidget* widget : panel->tab_order())
        chain.push_back(widget);
    // These pointers are read as they stand, so all the regions have to be built before this runs.
    for (QWidget* widget : std::initializer_list<QWidget*>{ui_.scrollable_frame, ui_.console_text, ui_.scan_btn, ui_.all_off_btn,
                                                          ui_.all_on_btn, ui_.universe_id_btn, ui_.rdm_btn, ui_.loop_btn,
                                                          ui_.scan_delay_entry, ui_.about_btn})
        chain.push_back(widget);
    // Each call puts the second widget straight after the first, so the pairs are linked from
    // front to back: for A, B, C first A to B, then B to C. The overview is in the chain from the
    // start, so an empty list from the panel simply links it to the faders.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

