#pragma once
// How a fader turns the operator's pointer and wheel into a level (255 at the top, 0 at the bottom).

#include <optional>

#include "core/Dmx.h"

inline constexpr int FADER_LENGTH = 150;  // trough, along the travel
inline constexpr int FADER_WIDTH = 14;    // trough, across
inline constexpr int FADER_HANDLE = 22;   // handle, along the travel

// A press `y` pixels below the fader's top edge: y = 0 gives 255, the lowest row gives 1.
int level_for_click(double y);
// One wheel event is one step whatever its size: `direction` (+1 or -1) when given, otherwise
// the sign of `delta` (> 0 is up). The result stays within 0 to 255.
int level_after_wheel(int current, int delta, std::optional<int> direction = std::nullopt);
// Dragging: the level whose handle centre lies at `centre_y`, and the centre of a level's handle.
int level_at_handle_centre(double centre_y);
double handle_centre(int level);
// The top edge of the handle of `level`.
int handle_top(int level);
