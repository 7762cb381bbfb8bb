#include "ConfigPanel.h"

#include <QHeaderView>

#include "UniverseOverview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QWheelEvent>

#include "Palette.h"
#include "UniverseOverview.h"
#include "drivers/OlaDriver.h"
#include "output/UsbOutput.h"
#include "config/DriverModes.h"
#include "config/UniverseText.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/SacnPacket.h"

namespace {

// The only entry of the device list after a scan that found nothing.
constexpr const char* NO_DEVICE_PLACEHOLDER = "[No USB DMX device found]";
// Behind the label of a chosen interface that has been pulled out.
constexpr const char* MISSING_MARK = " (missing)";

QLabel* field_label(const QString& text, QWidget* parent) { return make_label(text, ui_font(9), TEXT_HEADER, parent); }

QRadioButton* category_radio(const char* text, QWidget* parent)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setFont(ui_font(9, true));
    radio->setFocusPolicy(Qt::TabFocus); // reached by Tab; a click leaves the focus where it was
    return radio;
}

void mark_only(QRadioButton* marked, const std::vector<QRadioButton*>& set)
{
    for (QRadioButton* button : set)
        if (button)
            button->setChecked(button == marked);
}

// One button of the set is marked at any time: a click marks the button clicked, also the one
// already marked, and clears the others. Done here rather than by Qt's exclusive groups, which
// group every radio button under one parent (so a click on the marked category could clear it
// while Send stayed marked) and let Tab stop only at the marked button of a group.
void mark_one_of(std::initializer_list<QRadioButton*> set)
{
    std::vector<QRadioButton*> buttons;
    for (QRadioButton* button : set)
        if (button)
            buttons.push_back(button);
    for (QRadioButton* button : buttons) {
        button->setAutoExclusive(false);
        // Connected first: the set is marked before any other slot of the click runs.
        QObject::connect(button, &QRadioButton::clicked, button, [button, buttons] { mark_only(button, buttons); });
    }
}

} // namespace


ConfigPanel::ConfigPanel(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    set_colour(this, QPalette::Window, PANEL_BG);
    set_colour(this, QPalette::WindowText, PANEL_BORDER); // the 1-pixel outline
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The title sits in the box's top-left corner; the rows keep 12 px left and right, 8 px
    // above and below.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1 + 4, 1, 1, 1);
    box->setSpacing(0);
    title = make_label(QString::fromLatin1(TITLE), ui_font(9, true), TEXT_HEADER, this);
    box->addWidget(title, 0, Qt::AlignLeft);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(12 - 4, 8, 12, 8);
    column->setSpacing(0);
    box->addLayout(column);

    auto* category_row = make_frame(PANEL_BG, this);
    auto* categories = new QHBoxLayout(category_row);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(0);
    usb_radio = category_radio(output_caption(OutputKind::UsbCom), category_row);
    artnet_radio = category_radio(output_caption(OutputKind::ArtNet), category_row);
    sacn_radio = category_radio(output_caption(OutputKind::Sacn), category_row);
    categories->addSpacing(12);
    categories->addWidget(usb_radio);
    categories->addSpacing(12 + 12);
    categories->addWidget(artnet_radio);
    categories->addSpacing(12 + 12);
    categories->addWidget(sacn_radio);
    if (ola_supported()) {
        ola_radio = category_radio(output_caption(OutputKind::Ola), category_row);
        categories->addSpacing(12 + 12);
        categories->addWidget(ola_radio);
    }
    mark_one_of({usb_radio, artnet_radio, sacn_radio, ola_radio});
    // Send or Monitor, for the network categories and an Enttec Pro: radio buttons of their own (a
    // frame of their own keeps them apart from the categories').
    mode_frame = make_frame(PANEL_BG, category_row);
    auto* modes = new QHBoxLayout(mode_frame);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    send_radio = category_radio(SEND_MODE, mode_frame);
    monitor_radio = category_radio(MONITOR_MODE, mode_frame);
    send_radio->setChecked(true);
    mark_one_of({send_radio, monitor_radio});
    // A rule before them: they are the direction, not a fifth and sixth category.
    auto* rule = make_frame(PANEL_BORDER, mode_frame);
    rule->setFixedSize(1, send_radio->sizeHint().height());
    modes->addWidget(rule);
    modes->addSpacing(14);
    modes->addWidget(send_radio);
    modes->addSpacing(12);
    modes->addWidget(monitor_radio);
    mode_frame->hide();
    categories->addSpacing(12 + 12);
    categories->addWidget(mode_frame);
    categories->addSpacing(24);
    rec_btn = refresh_button(category_row);
    rec_btn->setText(QStringLiteral("REC"));
    rec_btn->setCheckable(true);
    rec_btn->setToolTip(QStringLiteral("Keep every frame heard, with its source and time, in a capture file that "
                                       "Wireshark opens; again to close the file"));
    rec_btn->hide();
    categories->addWidget(rec_btn);
    play_btn = refresh_button(category_row);
    play_btn->setText(QStringLiteral("PLAY"));
    play_btn->setToolTip(QStringLiteral("Play a capture or a snapshot through the output, each frame at its recorded time"));
    play_btn->hide();
    categories->addWidget(play_btn);
    categories->addSpacing(4);
    check_btn = refresh_button(category_row);
    check_btn->setText(QStringLiteral("CHECK RIG"));
    check_btn->setToolTip(QStringLiteral("Find every node, source and fixture, check the patch, and write a report"));
    check_btn->hide();
    categories->addWidget(check_btn);
    categories->addSpacing(8);
    output_state_label = make_label(QString(), ui_font(9, true), TEXT_MUTED, category_row);
    // The room the row leaves, never more: a long reason is cut short, and whole in its tooltip.
    output_state_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    output_state_label->setMinimumWidth(0);
    categories->addWidget(output_state_label, 1);
    column->addWidget(category_row);
    column->addSpacing(6);

    params_frame = make_frame(PANEL_BG, this);
    auto* params = new QHBoxLayout(params_frame);
    params->setContentsMargins(0, 0, 0, 0);
    params->setSpacing(0);
    usb_frame = make_frame(PANEL_BG, params_frame);
    artnet_frame = make_frame(PANEL_BG, params_frame);
    sacn_frame = make_frame(PANEL_BG, params_frame);
    params->addWidget(usb_frame);
    params->addWidget(artnet_frame);
    params->addWidget(sacn_frame);
    if (ola_supported()) {
        ola_frame = make_frame(PANEL_BG, params_frame);
        params->addWidget(ola_frame);
        ola_frame->hide();
    }
    build_usb_row();
    artnet_frame->hide();
    sacn_frame->hide();
    fit_rows();
    column->addWidget(params_frame);

    // "Sources:" and the sources heard, while monitoring.
    sources_frame = make_frame(PANEL_BG, this);
    auto* sources_row = new QHBoxLayout(sources_frame);
    sources_row->setContentsMargins(0, 6, 0, 0);
    sources_row->setSpacing(0);
    sources_row->addSpacing(3);
    sources_row->addWidget(field_label(QStringLiteral("Sources:"), sources_frame), 0, Qt::AlignTop);
    sources_row->addSpacing(3 + 3);
    sources_view = new QScrollArea(sources_frame);
    sources_view->setFrameShape(QFrame::NoFrame);
    sources_view->setWidgetResizable(true);
    sources_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // long lines wrap
    sources_view->setFocusPolicy(Qt::NoFocus);
    set_colour(sources_view->viewport(), QPalette::Window, PANEL_BG);
    sources_label = make_label(QString(), mono_font(8), TEXT_MAIN, sources_view);
    sources_label->setTextFormat(Qt::PlainText);
    sources_label->setWordWrap(true);
    sources_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sources_label->setAutoFillBackground(true);
    set_colour(sources_label, QPalette::Window, PANEL_BG);
    sources_view->setWidget(sources_label);
    constexpr int SOURCE_LINES = 3;
    sources_view->setFixedHeight(SOURCE_LINES * QFontMetrics(sources_label->font()).lineSpacing() + 2);
    sources_row->addWidget(sources_view, 1);
    sources_frame->hide();
    column->addWidget(sources_frame);

    column_ = column;
}

UniverseOverview* ConfigPanel::build_universe_overview()
{
    if (universe_overview)
        return universe_overview;
    // "Universes:" and the overview of a monitored set, under the sources; made when a set is
    // first monitored, so that the window's start builds no table.
    universes_frame = make_frame(PANEL_BG, this);
    auto* universes_row = new QHBoxLayout(universes_frame);
    universes_row->setContentsMargins(0, 4, 0, 0);
    universes_row->setSpacing(0);
    universes_row->addSpacing(3);
    auto* caption = new QVBoxLayout;
    caption->setSpacing(4);
    caption->addWidget(field_label(QStringLiteral("Universes:"), universes_frame));
    for (QPushButton** button : {&snapshot_btn, &compare_btn}) {
        *button = refresh_button(universes_frame);
        (*button)->setText(button == &snapshot_btn ? QStringLiteral("SNAPSHOT") : QStringLiteral("COMPARE"));
        const QFontMetrics metrics((*button)->font());
        (*button)->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("SNAPSHOT")) + 2 * 8);
        caption->addWidget(*button);
    }
    snapshot_btn->setToolTip(QStringLiteral("Keep the look of every universe monitored as a file"));
    compare_btn->setToolTip(QStringLiteral("Compare a snapshot file with what is live: each universe marked, the changed "
                                           "channels outlined on the channel overview"));
    caption->addStretch(1);
    universes_row->addLayout(caption);
    universes_row->addSpacing(3 + 3);
    universe_overview = new UniverseOverview(universes_frame);
    constexpr int OVERVIEW_ROWS = 4; // and the header; more scroll
    universe_overview->setFixedHeight((OVERVIEW_ROWS + 1) * universe_overview->verticalHeader()->defaultSectionSize() + 4);
    universes_row->addWidget(universe_overview, 1);
    universes_frame->hide();
    column_->addWidget(universes_frame);
    return universe_overview;
}

void ConfigPanel::fit_rows()
{
    int height = usb_frame->sizeHint().height();
    if (network_rows_built())
        height = std::max({height, artnet_frame->sizeHint().height(), sacn_frame->sizeHint().height(),
                           ola_frame ? ola_frame->sizeHint().height() : 0});
    params_frame->setFixedHeight(height);
}

void ConfigPanel::build_network_rows()
{
    if (network_rows_built())
        return;
    build_artnet_row();
    build_sacn_row();
    if (ola_frame)
        build_ola_row();
    fit_rows();
    if (on_network_rows_built)
        on_network_rows_built();
    if (on_rows_built)
        on_rows_built();
}

std::vector<QWidget*> ConfigPanel::tab_order() const
{
    std::vector<QWidget*> order;
    for (QWidget* widget : std::initializer_list<QWidget*>{usb_radio, artnet_radio, sacn_radio, ola_radio, send_radio, monitor_radio,
                                                           rec_btn, play_btn, check_btn, usb_device_combo, refresh_btn, usb_driver_combo, artnet_combo,
                                                           artnet_row.listen, universe_spin, artnet_row.live, sacn_combo,
                                                           sacn_row.listen, sacn_universe_spin, sacn_row.live, ola_combo,
                                                           ola_refresh_btn})
        if (widget)
            order.push_back(widget);
    return order;
}

void ConfigPanel::show_mode(bool offered, bool monitoring)
{
    mode_frame->setVisible(offered);
    mark_only(monitoring ? monitor_radio : send_radio, {send_radio, monitor_radio});
    if (!monitoring || !offered)
        sources_label->clear();
}

void ConfigPanel::show_universe_overview(bool shown)
{
    if (universes_frame)
        universes_frame->setVisible(shown);
}

void ConfigPanel::show_listening(bool monitoring, bool on_network)
{
    sources_frame->setVisible(monitoring);
    const bool listening = monitoring && on_network;
    if (!network_rows_built())
        return;
    for (auto [label, targets, listen_label, listen] :
         {std::tuple{artnet_row.target_label, artnet_combo, artnet_row.listen_label, artnet_row.listen},
          std::tuple{sacn_row.target_label, sacn_combo, sacn_row.listen_label, sacn_row.listen}}) {
        label->setVisible(!listening);
        targets->setVisible(!listening);
        listen_label->setVisible(listening);
        listen->setVisible(listening);
    }
}

void ConfigPanel::show_chosen(OutputKind category)
{
    mark_only(radio(category), {usb_radio, artnet_radio, sacn_radio, ola_radio});
}

QRadioButton* ConfigPanel::radio(OutputKind kind) const
{
    switch (kind) {
    case OutputKind::UsbCom: return usb_radio;
    case OutputKind::ArtNet: return artnet_radio;
    case OutputKind::Sacn: return sacn_radio;
    case OutputKind::Ola: return ola_radio;
    }
    return nullptr;
}

void ConfigPanel::show_category(OutputKind category)
{
    if (category != OutputKind::UsbCom)
        build_network_rows();
    usb_frame->setVisible(category == OutputKind::UsbCom);
    artnet_frame->setVisible(category == OutputKind::ArtNet);
    sacn_frame->setVisible(category == OutputKind::Sacn);
    if (ola_frame)
        ola_frame->setVisible(category == OutputKind::Ola);
}

void ConfigPanel::show_usb_settings(const UsbOutput& usb)
{
    // The devices' labels, the chosen one marked while it is away; after a scan that found
    // nothing, the placeholder alone.
    QStringList entries;
    for (const DetectedDevice& device : usb.detected_devices)
        entries << device.label;
    const std::optional<std::size_t> chosen = usb.chosen_index();
    if (chosen && usb.chosen_shown_missing())
        entries[int(*chosen)] += QString::fromLatin1(MISSING_MARK);
    if (entries.isEmpty() && usb.listed())
        entries << QString::fromUtf8(NO_DEVICE_PLACEHOLDER);
    QStringList shown;
    for (int i = 0; i < usb_device_combo->count(); ++i)
        shown << usb_device_combo->itemText(i);
    if (shown != entries) {
        usb_device_combo->clear();
        usb_device_combo->addItems(entries);
    }
    usb_device_combo->setCurrentIndex(chosen ? int(*chosen) : entries.isEmpty() ? -1 : 0);

    // The uDMX mode is no entry of the list: it is shown, as an extra entry, only while the list is
    // locked on it.
    static const int MODE_ENTRIES = int(serial_modes().size());
    while (usb_driver_combo->count() > MODE_ENTRIES)
        usb_driver_combo->removeItem(usb_driver_combo->count() - 1);
    const QString selected = QString::fromLatin1(driver_mode(usb.selected_driver).text);
    int index = usb_driver_combo->findText(selected, Qt::MatchExactly);
    if (index < 0) {
        usb_driver_combo->addItem(selected);
        index = MODE_ENTRIES;
    }
    usb_driver_combo->setCurrentIndex(index);
    usb_driver_combo->setEnabled(usb.driver_list_enabled);
}

// A drop-down list `characters` wide in its own font, from which entries are chosen, never typed,
// and which no stray wheel turn changes (see eventFilter).
QComboBox* ConfigPanel::drop_down_list(int characters, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setFont(ui_font(9));
    list->setFixedWidth(characters * zero_width(list->font()) + 2 * 3 + 18);
    list->installEventFilter(this);
    return list;
}

void ConfigPanel::build_usb_row()
{
    auto* row = new QHBoxLayout(usb_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    usb_device_combo = drop_down_list(36, usb_frame);

    refresh_btn = refresh_button(usb_frame);

    usb_driver_combo = drop_down_list(30, usb_frame);
    for (const DriverModeId mode : serial_modes())
        usb_driver_combo->addItem(QString::fromLatin1(driver_mode(mode).text));

    row->addSpacing(3);
    row->addWidget(field_label(QStringLiteral("Device:"), usb_frame));
    row->addSpacing(3 + 3);
    row->addWidget(usb_device_combo);
    row->addSpacing(3 + 4);
    row->addWidget(refresh_btn);
    row->addSpacing(4 + 10);
    row->addWidget(field_label(QStringLiteral("Driver / Mode:"), usb_frame));
    row->addSpacing(3 + 3);
    row->addWidget(usb_driver_combo);
    row->addStretch(1);
}

QPushButton* ConfigPanel::refresh_button(QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("\u21BB Refresh"), parent);
    button->setFont(ui_font(9, true));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    set_button_colours(button, ACCENT_GREEN);
    const QFontMetrics metrics(button->font());
    button->setFixedSize(metrics.horizontalAdvance(button->text()) + 2 * 8, metrics.height() + 2 * 1);
    return button;
}

// "Universe: [the daemon's universes, or a number typed]  ↻ Refresh"
void ConfigPanel::build_ola_row()
{
    auto* row = new QHBoxLayout(ola_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ola_combo = target_list(24, ola_frame);
    ola_refresh_btn = refresh_button(ola_frame);
    row->addSpacing(3);
    row->addWidget(field_label(QStringLiteral("Universe:"), ola_frame));
    row->addSpacing(3 + 3);
    row->addWidget(ola_combo);
    row->addSpacing(3 + 4);
    row->addWidget(ola_refresh_btn);
    row->addStretch(1);
}

// "Label: [target list]   Universe: [box]   On the network: [list]", as the Art-Net and sACN rows
// show them; while monitoring, "Listen on: [cards]" in place of the target.
ConfigPanel::TargetRow ConfigPanel::build_target_row(QFrame* frame, const QString& label, QComboBox* targets,
                                                     UniverseSpinBox* universes, int listen_characters)
{
    TargetRow parts;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(3);
    parts.target_label = field_label(label, frame);
    row->addWidget(parts.target_label);
    parts.listen_label = field_label(QStringLiteral("Listen on:"), frame);
    parts.listen_label->hide();
    row->addWidget(parts.listen_label);
    row->addSpacing(3 + 3);
    row->addWidget(targets);
    parts.listen = drop_down_list(listen_characters, frame);
    parts.listen->hide();
    row->addWidget(parts.listen);
    row->addSpacing(3 + 12);
    row->addWidget(field_label(QStringLiteral("Universe:"), frame));
    row->addSpacing(3 + 3);
    row->addWidget(universes);
    parts.live_frame = make_frame(PANEL_BG, frame);
    auto* live = new QHBoxLayout(parts.live_frame);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(0);
    parts.live = drop_down_list(24, parts.live_frame);
    live->addSpacing(3 + 12);
    live->addWidget(field_label(QStringLiteral("On the network:"), parts.live_frame));
    live->addSpacing(3 + 3);
    live->addWidget(parts.live);
    parts.live_frame->hide();
    row->addWidget(parts.live_frame);
    row->addStretch(1);
    return parts;
}

void ConfigPanel::build_artnet_row()
{
    artnet_combo = target_list(16, artnet_frame);
    universe_spin = new UniverseSpinBox(ARTNET_UNIVERSES, artnet_frame);
    artnet_row = build_target_row(artnet_frame, QStringLiteral("Target IP / Broadcast:"), artnet_combo, universe_spin, 20);
}

void ConfigPanel::fit_popup(QComboBox* list)
{
    QAbstractItemView* view = list->view();
    view->setMinimumWidth(std::max(list->width(), view->sizeHintForColumn(0) + 2 * view->frameWidth() + 8));
}

void ConfigPanel::build_sacn_row()
{
    sacn_combo = target_list(26, sacn_frame);
    sacn_universe_spin = new UniverseSpinBox(SACN_UNIVERSES, sacn_frame);
    sacn_row = build_target_row(sacn_frame, QStringLiteral("Target:"), sacn_combo, sacn_universe_spin, 26);
}

QComboBox* ConfigPanel::target_list(int characters, QWidget* parent)
{
    QComboBox* list = drop_down_list(characters, parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->lineEdit()->installEventFilter(this);
    // Leaving the field with the text of an entry would make the list choose that entry (and so
    // apply it); the field applies on Return only.
    disconnect(list->lineEdit(), &QLineEdit::editingFinished, list, nullptr);
    return list;
}

// A wheel turn over a drop-down list would pick another entry and apply it; the lists change only
// by a deliberate choice.
//
// The editable list turns one Return into a returnPressed of its field and, when the text matches
// an entry, one or two `activated` as well: the key is taken here, so that it applies exactly once.
// It is taken at the list itself: the list holds the keyboard focus (its field is only its focus
// proxy's delegate) and hands keys to the field by a direct call that no filter on the field sees.
// Keys sent to the field itself are taken as well.
bool ConfigPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel &&
        (watched == artnet_combo || watched == sacn_combo || watched == usb_device_combo || watched == usb_driver_combo ||
         watched == artnet_row.live || watched == sacn_row.live || watched == artnet_row.listen ||
         watched == sacn_row.listen || (ola_combo && watched == ola_combo)))
        return true;
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QFrame::eventFilter(watched, event);
    for (const auto& [list, on_return] : {std::pair{artnet_combo, &on_address_return}, std::pair{sacn_combo, &on_sacn_target_return},
                                          std::pair{ola_combo, &on_ola_universe_return}}) {
        if (list && (watched == list || watched == list->lineEdit())) {
            if (*on_return)
                (*on_return)();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
