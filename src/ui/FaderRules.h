#pragma once
// How a fader turns the operator's pointer, wheel and keys into a level (255 at the top, 0 at the
// bottom). A fader is FADER_LENGTH long at the least; a taller window makes it longer.

#include <optional>

#include "core/Dmx.h"

inline constexpr int FADER_LENGTH = 150;  // trough, along the travel, at its shortest
inline constexpr int FADER_WIDTH = 14;    // trough, across
inline constexpr int FADER_HANDLE = 22;   // handle, along the travel
// The longest a fader grows: a pixel row for each level, so that a click on the lowest row still
// gives 1.
inline constexpr int FADER_LENGTH_MAX = MAX_LEVEL;

// A press `y` pixels below the top edge of a fader `length` long: y = 0 gives 255, the lowest row
// gives 1.
int level_for_click(double y, int length = FADER_LENGTH);
// One wheel event is one step whatever its size: `direction` (+1 or -1) when given, otherwise
// the sign of `delta` (> 0 is up). The result stays within 0 to 255.
int level_after_wheel(int current, int delta, std::optional<int> direction = std::nullopt);
// A key on the fader with the focus: Up and Down 1, Page Up and Page Down 10, Home 255, End 0
// (+ and - as Up and Down). No level for any other key.
std::optional<int> level_after_key(int current, int key);
// Dragging: the level whose handle centre lies at `centre_y`, and the centre of a level's handle.
int level_at_handle_centre(double centre_y, int length = FADER_LENGTH);
double handle_centre(int level, int length = FADER_LENGTH);
// The top edge of the handle of `level`.
int handle_top(int level, int length = FADER_LENGTH);
