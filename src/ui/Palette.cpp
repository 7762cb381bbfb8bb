#include "Palette.h"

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
    return QStringLiteral(
               "QScrollBar { background: %1; border: 1px solid %1; }"
               "QScrollBar::handle { background: %2; border: none; }"
               "QScrollBar::handle:hover { background: %3; }"
               "QScrollBar::add-line, QScrollBar::sub-line { background: %2; border: none; }"
               "QScrollBar::add-line:hover, QScrollBar::sub-line:hover { background: %3; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: %1; }"
               "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow"
               " { background: %4; width: 4px; height: 4px; }"
               "QComboBox { background: %5; color: %6; border: 1px solid %7; }"
               "QComboBox::drop-down { background: %2; border: none; }"
               "QComboBox::down-arrow { background: %8; width: 6px; height: 6px; }"
               "QComboBox QAbstractItemView { background: %5; color: %6; border: 1px solid %7; }"
               "QComboBox:editable:hover { background: %9; color: #ffffff; }"
               "QComboBox:editable:hover::drop-down { background: %3; }")
        .arg(QLatin1String(BG_DARK), QLatin1String(BTN_BG), QLatin1String(BTN_HOVER), QLatin1String(TEXT_HEADER),
             QLatin1String(CONSOLE_BG), QLatin1String(TEXT_MAIN), QLatin1String(PANEL_BORDER),
             QLatin1String(ACCENT_GREEN), QLatin1String(PANEL_BG));
}
