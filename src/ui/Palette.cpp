#include "Palette.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// FreeType (Linux) draws the outlines as they are, without hinting: the first picture's text then
// costs half as much to render and lay out, and at these sizes the eye cannot tell the two apart.
// Windows and macOS keep their own rendering.
void skip_hinting_on_freetype(QFont& font)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    font.setHintingPreference(QFont::PreferNoHinting);
#else
    (void)font;
#endif
}

} // namespace

QFont ui_font(int point_size, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica Neue")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(point_size);
    font.setBold(bold);
    skip_hinting_on_freetype(font);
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
    skip_hinting_on_freetype(font);
    return font;
}

void set_button_colours(QPushButton* button, const char* active_text, const char* background, const char* text)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color(background));
    palette.setColor(QPalette::ButtonText, color(text));
    palette.setColor(QPalette::BrightText, color(active_text));
    button->setPalette(palette);
}

void set_colour(QWidget* widget, QPalette::ColorRole role, const char* hex)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color(hex));
    widget->setPalette(palette);
}

void colour_dialog(QWidget* dialog)
{
    set_colour(dialog, QPalette::Window, PANEL_BG);
    set_colour(dialog, QPalette::WindowText, TEXT_MAIN);
    set_colour(dialog, QPalette::Base, CONSOLE_BG);
    set_colour(dialog, QPalette::AlternateBase, PANEL_BG);
    set_colour(dialog, QPalette::Text, TEXT_MAIN);
    set_colour(dialog, QPalette::Button, BTN_BG);
    set_colour(dialog, QPalette::ButtonText, TEXT_HEADER);
    set_colour(dialog, QPalette::Highlight, SLIDER_BG);
    set_colour(dialog, QPalette::HighlightedText, ACCENT_GREEN);
    dialog->setAutoFillBackground(true);
}

QProgressBar* make_progress_bar(int steps, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, steps);
    bar->setValue(0);
    bar->setTextVisible(false);
    set_colour(bar, QPalette::Highlight, ACCENT_GREEN);
    return bar;
}

void set_progress(QProgressBar* bar, int value)
{
    bar->setUpdatesEnabled(false); // setValue's repaint does nothing now …
    bar->setValue(value);
    bar->setUpdatesEnabled(true); // … and this asks for the picture with the others
}

QPushButton* make_dialog_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_font(9, true));
    button->setFlat(true); // drawn as the main window's: the focus a green outline
    set_button_colours(button, ACCENT_GREEN);
    return button;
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

int zero_width(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')); }
