#pragma once
// How the window's height is shared out: the control rows keep their own heights, and what is
// left goes to the channel overview, the faders and the console. A small screen gets the
// overview scrolling over fewer rows, faders FADER_LENGTH long and at least four console messages in view; height
// to spare brings the overview to its natural height and the console to six lines, then makes the
// faders longer (up to a pixel row for each level), then shows every row of the overview (no
// scrolling for the last channels), and the rest shows more console lines.

#include "FaderRules.h"

struct RegionNeeds {
    int available = 0;          // the height that the three regions share
    int overview_min = 0;       // the overview canvas at its smallest, and at its natural height
    int overview_natural = 0;
    int overview_full = 0;      // every row of channels in view
    int strip_labels = 0;       // the fader canvas less its fader: the value and channel labels
    int console_line = 0;       // the console's line height, and its outline and padding
    int console_frame = 0;
};

struct RegionHeights {
    int overview = 0;
    int fader_length = FADER_LENGTH;
    int console_lines = 0;

    friend bool operator==(const RegionHeights&, const RegionHeights&) = default;
};

// Four messages and, under the last, the empty line where the next one will go.
inline constexpr int CONSOLE_LINES_MIN = 5;
inline constexpr int CONSOLE_LINES_NATURAL = 6;

RegionHeights fit_regions(const RegionNeeds& needs);
