#include "FaderRules.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double TRAVEL = FADER_LENGTH - FADER_HANDLE;
}

int level_for_click(double y)
{
    const double fraction = std::clamp(y / FADER_LENGTH, 0.0, 1.0);
    return static_cast<int>((1.0 - fraction) * MAX_LEVEL);
}

int level_after_wheel(int current, int delta, std::optional<int> direction)
{
    const int step = direction ? *direction : (delta > 0 ? 1 : -1);
    return std::clamp(current + step, 0, MAX_LEVEL);
}

int level_at_handle_centre(double centre_y)
{
    const double level = MAX_LEVEL - MAX_LEVEL * (centre_y - FADER_HANDLE / 2.0) / TRAVEL;
    return std::clamp(static_cast<int>(std::floor(level + 0.5)), 0, MAX_LEVEL);
}

double handle_centre(int level) { return FADER_HANDLE / 2.0 + (MAX_LEVEL - level) * TRAVEL / MAX_LEVEL; }

int handle_top(int level) { return static_cast<int>(std::lround(handle_centre(level) - FADER_HANDLE / 2.0)); }
