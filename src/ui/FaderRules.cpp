/*
 * Turns presses, wheel steps, keys and drags into levels by plain arithmetic on the fader's
 * length, keeping no state and holding each result within 0 to 255.
 */
#include "FaderRules.h"

#include <Qt>
#include <algorithm>
#include <cmath>

namespace {
// The handle's centre runs over this span only, 128 of 150 pixels, which keeps the whole handle
// inside the trough.
double travel(int length) { return length - FADER_HANDLE; }
} // namespace

int level_for_click(double y, int length)
{
    // (1 - y / length) * 255, worked out so that no rounding takes a level off a whole number.
    const double below = std::clamp(length - y, 0.0, double(length));
    return static_cast<int>(std::floor(below * MAX_LEVEL / length + 1e-9));
}

int level_after_wheel(int current, int delta, std::optional<int> direction)
{
    // A delta of 0 without a direction counts as down, so FaderStrip passes no such event on.
    const int step = direction ? *direction : (delta > 0 ? 1 : -1);
    return std::clamp(current + step, 0, MAX_LEVEL);
}

std::optional<int> level_after_key(int current, int key)
{
    constexpr int PAGE = 10;
    int level = current;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Plus: level = current + 1; break;
    case Qt::Key_Down:
    case Qt::Key_Minus: level = current - 1; break;
    case Qt::Key_PageUp: level = current + PAGE; break;
    case Qt::Key_PageDown: level = current - PAGE; break;
    case Qt::Key_Home: level = MAX_LEVEL; break;
    case Qt::Key_End: level = 0; break;
    default: return std::nullopt;
    }
    return std::clamp(level, 0, MAX_LEVEL);
}

int level_at_handle_centre(double centre_y, int length)
{
    // The inverse of handle_centre: in a fader of 150, centre 75 works out at 127.5 and rounds to
    // 128.
    const double level = MAX_LEVEL - MAX_LEVEL * (centre_y - FADER_HANDLE / 2.0) / travel(length);
    return std::clamp(static_cast<int>(std::floor(level + 0.5)), 0, MAX_LEVEL);
}

double handle_centre(int level, int length) { return FADER_HANDLE / 2.0 + (MAX_LEVEL - level) * travel(length) / MAX_LEVEL; }

int handle_top(int level, int length)
{
    return static_cast<int>(std::lround(handle_centre(level, length) - FADER_HANDLE / 2.0));
}
