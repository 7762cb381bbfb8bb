#pragma once
// The thirteen colours and the two font families of the tester.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

inline constexpr const char* BG_DARK = "#0d0e11";
inline constexpr const char* PANEL_BG = "#16181d";
inline constexpr const char* PANEL_BORDER = "#2b303c";
inline constexpr const char* ACCENT_GREEN = "#00ffb3";
inline constexpr const char* ACCENT_RED = "#ff5252";
// Levels received from the network while monitoring, as against the tester's own.
inline constexpr const char* ACCENT_RECEIVED = "#4fb3ff";
inline constexpr const char* TEXT_MAIN = "#ffffff";
inline constexpr const char* TEXT_MUTED = "#9da5b4";
inline constexpr const char* TEXT_HEADER = "#c2cad6";
inline constexpr const char* SLIDER_BG = "#222630";
inline constexpr const char* SLIDER_TROUGH = "#0a0b0e";
inline constexpr const char* BTN_BG = "#262b36";
inline constexpr const char* BTN_HOVER = "#363d4d";
inline constexpr const char* CONSOLE_BG = "#08090b";

inline QColor color(const char* hex) { return QColor(QLatin1String(hex)); }

// "Segoe UI" where the machine has it, else a sans-serif that Linux desktops ship.
QFont ui_font(int point_size, bool bold = false);
// The width of a digit in `font`: what a field made for N digits is measured in.
int zero_width(const QFont& font);
// "Consolas" where the machine has it, else a monospaced stand-in.
QFont mono_font(int point_size, bool bold = false);

// A flat push button: `background` and `text` normally, BTN_HOVER and `active_text` while pressed
// or under the pointer (as FlatStyle draws it, from the button's palette).
void set_button_colours(QPushButton* button, const char* active_text, const char* background = BTN_BG,
                        const char* text = TEXT_MAIN);

// Gives `widget` the colour `hex` for `role`.
void set_colour(QWidget* widget, QPalette::ColorRole role, const char* hex);
// A frame filled with `background`.
QFrame* make_frame(const char* background, QWidget* parent);
// The colours of the tester's own dialogs (the RDM window, the loop test): the panel's background,
// console-dark fields, the flat buttons, green for what is chosen.
void colour_dialog(QWidget* dialog);
// A dialog's push button: bold, flat, green while pressed or under the pointer.
QPushButton* make_dialog_button(const QString& text, QWidget* parent);
// A dialog's progress bar from 0 to `steps`, without text, its done part in the accent green (the
// dialog's own highlight is the sliders' dark grey, on which it would not show).
QProgressBar* make_progress_bar(int steps, QWidget* parent);
// Moves a progress bar to `value`, painted with the rest of this turn's changes. QProgressBar's own
// setValue paints at once, so a bar and the words beside it changed together would cost the window
// two pictures (and on X11 a round trip to the server before each), not one.
void set_progress(QProgressBar* bar, int value);
// A label in `font` and `colour` on its parent's background.
QLabel* make_label(const QString& text, const QFont& font, const char* colour, QWidget* parent);
