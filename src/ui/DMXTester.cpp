#include "DMXTester.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OutputConsole.h"
#include "Palette.h"

namespace {

QString button_style(const char* active_text)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 0; }"
                          "QPushButton:hover, QPushButton:pressed { background: %3; color: %4; }")
        .arg(QLatin1String(BTN_BG), QLatin1String(TEXT_MAIN), QLatin1String(BTN_HOVER), QLatin1String(active_text));
}

// A flat push button `characters` wide in its own font, with `pad_x` pixels inside left and right.
QPushButton* make_button(const QString& text, int characters, int pad_x, const char* active_text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_font(9, true));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(button_style(active_text));
    const QFontMetrics metrics(button->font());
    button->setFixedSize(characters * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * pad_x, metrics.height() + 2 * 4);
    return button;
}

QFrame* make_frame(const char* background, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, color(background));
    frame->setPalette(palette);
    return frame;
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
      control_([this](const QString& message, bool is_error) { log_output(message, is_error); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(TITLE));
    resize(WIDTH, HEIGHT);
    QPalette window_palette = palette();
    window_palette.setColor(QPalette::Window, color(BG_DARK));
    setPalette(window_palette);
    set_window_icon();
    setStyleSheet(themed_widgets_style());

    create_widgets();
}

DMXTester::~DMXTester() = default;

QString DMXTester::resource_path(const QString& relative_path) const
{
    return QDir(platform_.resource_dir).absoluteFilePath(relative_path);
}

void DMXTester::set_window_icon()
{
    QString path = resource_path(QStringLiteral("icono.ico"));
    if (!QFileInfo::exists(path))
        path = resource_path(QStringLiteral("zelqo_logo.ico"));
    if (!QFileInfo::exists(path))
        return;
    const QIcon icon(path);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return;
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

void DMXTester::create_widgets()
{
    main_frame = make_frame(BG_DARK, this);
    main_frame->setMinimumSize(1, 1); // the window may be made as small as the operator likes
    setCentralWidget(main_frame);

    auto* column = new QVBoxLayout(main_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    numbers_container = make_frame(PANEL_BG, main_frame);
    numbers_container->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette outline = numbers_container->palette();
    outline.setColor(QPalette::WindowText, color(PANEL_BORDER));
    numbers_container->setPalette(outline);
    numbers_container->setFixedHeight(195 + 2);
    config_frame = make_frame(PANEL_BG, main_frame);
    config_frame->setFixedHeight(78);
    faders_frame = make_frame(BG_DARK, main_frame);
    faders_frame->setFixedHeight(220 + 14);

    column->addSpacing(4);
    add_region(column, numbers_container, 10);
    column->addSpacing(6 + 8);
    add_region(column, config_frame, 10);
    column->addSpacing(8 + 10);
    add_region(column, faders_frame, 0);
    column->addSpacing(6);
    add_region(column, create_console_region(), 10);
    column->addStretch(1);
    column->addSpacing(12);
    column->addWidget(create_control_bar(), 0, Qt::AlignHCenter);
    column->addSpacing(12);
}

QWidget* DMXTester::create_console_region()
{
    auto* region = make_frame(BG_DARK, main_frame);
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* heading = new QLabel(QStringLiteral("OUTPUT CONSOLE"), region);
    heading->setFont(ui_font(9, true));
    QPalette heading_palette = heading->palette();
    heading_palette.setColor(QPalette::WindowText, color(TEXT_HEADER));
    heading->setPalette(heading_palette);
    layout->addWidget(heading, 0, Qt::AlignLeft);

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

    auto* delay_label = new QLabel(QStringLiteral("Scan Delay (ms):"), bar);
    delay_label->setFont(ui_font(9));
    QPalette label_palette = delay_label->palette();
    label_palette.setColor(QPalette::WindowText, color(TEXT_HEADER));
    delay_label->setPalette(label_palette);

    scan_delay_entry = new QLineEdit(QStringLiteral("100"), bar);
    scan_delay_entry->setFont(mono_font(9));
    scan_delay_entry->setAlignment(Qt::AlignCenter);
    scan_delay_entry->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 0; }")
                                        .arg(QLatin1String(CONSOLE_BG), QLatin1String(TEXT_MAIN), QLatin1String(PANEL_BORDER)));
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

    connect(all_off_btn, &QPushButton::clicked, this, [this] { all_off(); });
    connect(all_on_btn, &QPushButton::clicked, this, [this] { all_on(); });
    return bar;
}

void DMXTester::log_output(const QString& msg, bool is_error)
{
    console_text->append_line(msg, is_error);
}

void DMXTester::on_closing()
{
    scan_active = false;
    control_.close_driver();
}

void DMXTester::closeEvent(QCloseEvent* event)
{
    on_closing();
    event->accept();
}
