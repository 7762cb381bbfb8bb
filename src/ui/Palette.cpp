#include "Palette.h"

#include <QFrame>
#include <QLabel>

QFont ui_font(int point_size, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica Neue")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QFont mono_font(int point_size, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Menlo")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QString themed_widgets_style()
{
    // The arrow images live in a resource compiled into this static library; make sure the
    // linker keeps it.
    static const bool resources_ready = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)resources_ready;

    // %1 BG_DARK, %2 BTN_BG, %3 BTN_HOVER, %4 CONSOLE_BG, %5 TEXT_MAIN, %6 PANEL_BORDER,
    // %7 PANEL_BG. The arrows are images in TEXT_HEADER (scroll bars) and ACCENT_GREEN (lists).
    return QStringLiteral(
               "QScrollBar { background: %1; border: 1px solid %1; }"
               "QScrollBar:horizontal { height: 14px; margin: 0 14px; }"
               "QScrollBar:vertical { width: 14px; margin: 14px 0; }"
               "QScrollBar::handle { background: %2; border: none; }"
               "QScrollBar::handle:hover { background: %3; }"
               "QScrollBar::handle:horizontal { min-width: 24px; }"
               "QScrollBar::handle:vertical { min-height: 24px; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: %1; }"
               "QScrollBar::add-line, QScrollBar::sub-line { background: %2; border: none; subcontrol-origin: margin; }"
               "QScrollBar::add-line:hover, QScrollBar::sub-line:hover { background: %3; }"
               "QScrollBar::add-line:horizontal { width: 14px; subcontrol-position: right; }"
               "QScrollBar::sub-line:horizontal { width: 14px; subcontrol-position: left; }"
               "QScrollBar::add-line:vertical { height: 14px; subcontrol-position: bottom; }"
               "QScrollBar::sub-line:vertical { height: 14px; subcontrol-position: top; }"
               "QScrollBar::left-arrow { image: url(:/arrows/left.png); width: 8px; height: 8px; }"
               "QScrollBar::right-arrow { image: url(:/arrows/right.png); width: 8px; height: 8px; }"
               "QScrollBar::up-arrow { image: url(:/arrows/up.png); width: 8px; height: 8px; }"
               "QScrollBar::down-arrow { image: url(:/arrows/down.png); width: 8px; height: 8px; }"
               "QComboBox { background: %4; color: %5; border: 1px solid %6; padding: 1px 3px; }"
               "QComboBox::drop-down { background: %2; border: none; width: 16px; }"
               "QComboBox::down-arrow { image: url(:/arrows/combo_down.png); width: 8px; height: 8px; }"
               "QComboBox QAbstractItemView { background: %4; color: %5; border: 1px solid %6;"
               " selection-background-color: %3; }"
               "QComboBox:editable:hover { background: %7; color: #ffffff; }"
               "QComboBox::drop-down:editable:hover { background: %3; }"
               "QComboBox:disabled { color: %8; }")
        .arg(QLatin1String(BG_DARK), QLatin1String(BTN_BG), QLatin1String(BTN_HOVER), QLatin1String(CONSOLE_BG),
             QLatin1String(TEXT_MAIN), QLatin1String(PANEL_BORDER), QLatin1String(PANEL_BG), QLatin1String(TEXT_MUTED));
}

QString button_style(const char* active_text, const char* background, const char* text)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 0; }"
                          "QPushButton:hover, QPushButton:pressed { background: %3; color: %4; }")
        .arg(QLatin1String(background), QLatin1String(text), QLatin1String(BTN_HOVER), QLatin1String(active_text));
}

void set_colour(QWidget* widget, QPalette::ColorRole role, const char* hex)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color(hex));
    widget->setPalette(palette);
}

QFrame* make_frame(const char* background, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    set_colour(frame, QPalette::Window, background);
    return frame;
}

QLabel* make_label(const QString& text, const QFont& font, const char* colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    set_colour(label, QPalette::WindowText, colour);
    return label;
}
