#pragma once
// Moving about the 512 channels: the strip scrolled to a fader, following a sweep until the
// operator looks elsewhere, and the overview's scroll bars.

#include "WindowWidgets.h"

class StripNavigation {
public:
    explicit StripNavigation(const WindowWidgets& ui) : ui_(ui) {}

    // Brings fader `idx` into the strip's view, moving it as little as that takes.
    void show_fader(int idx);
    // One scroll unit (a tenth of the visible width) towards channel 512 for positive units.
    void scroll_faders(int units);
    // Fader `ch` in the middle of the strip, as far as the strip goes.
    void center_fader(int ch);
    // The operator moved the strip by its own scroll bar.
    void operator_scrolled() { sweep_followed_ = false; }
    // A sweep starts: the strip follows its lit fader.
    void follow_from_now() { sweep_followed_ = true; }
    // While a sweep runs, the strip shows the lit fader, a viewful at a time, unless the operator
    // has scrolled away from it; once it is in view again, the strip follows it again.
    void follow_sweep(int index);

    // The overview's canvas or its content changed size: the scroll bars show where it overflows.
    void on_numbers_canvas_configure();
    void update_numbers_scrollbars();

private:
    const WindowWidgets& ui_;
    bool sweep_followed_ = true;
    bool updating_scrollbars_ = false;
};
