/*
 * Starts each region at its minimum, then hands out the spare pixels through a fixed order of grow
 * calls, each drawing on what the earlier ones left.
 */
#include "RegionHeights.h"

#include <algorithm>

RegionHeights fit_regions(const RegionNeeds& needs)
{
    RegionHeights heights{needs.overview_min, FADER_LENGTH, CONSOLE_LINES_MIN};
    int spare = needs.available - (needs.overview_min + needs.strip_labels + FADER_LENGTH +
                                   CONSOLE_LINES_MIN * needs.console_line + needs.console_frame);
    // Gives `value` up to `most` in steps of `unit` pixels, out of what is spare.
    const auto grow = [&spare](int& value, int most, int unit) {
        // A negative spare clamps to no steps, so the minimums stand. With 40 spare, 5 of at most
        // 6 lines and a unit of 15, one line is added and 25 remain.
        const int steps = std::clamp(spare / std::max(1, unit), 0, std::max(0, most - value));
        value += steps;
        spare -= steps * unit;
    };
    grow(heights.overview, needs.overview_natural, 1);
    grow(heights.console_lines, CONSOLE_LINES_NATURAL, needs.console_line);
    grow(heights.fader_length, FADER_LENGTH_MAX, 1);
    grow(heights.overview, std::max(needs.overview_natural, needs.overview_full), 1);
    grow(heights.console_lines, 1 << 16, needs.console_line);
    return heights;
}
