#pragma once
// The window's regions fitted to its height: the overview, the faders and the console share what
// the control rows leave (fit_regions), worked out once the layouts have settled after each change
// of size, since sizes read while they are still being laid out can be stale.

#include <QObject>

#include "WindowWidgets.h"

// The overview canvas's own height; on a small screen it scrolls over as few as NUMBERS_ROWS_MIN rows.
inline constexpr int NUMBERS_CANVAS_HEIGHT = 195;
inline constexpr int NUMBERS_ROWS_MIN = 3;

class RegionFitting {
public:
    // `context`: the window, on whose event loop a fit waits for the layouts to settle.
    RegionFitting(QObject& context, const WindowWidgets& ui) : context_(context), ui_(ui) {}

    // Fits once the layouts have settled; nothing while the window is not on screen.
    void schedule();
    // Fits now.
    void fit();
    // The regions have their heights for the window's present size.
    bool fitted() const { return fitted_ && !scheduled_; }

private:
    QObject& context_;
    const WindowWidgets& ui_;
    bool scheduled_ = false;
    bool fitted_ = false;
};
