#pragma once
// An output's rule for staying alive, as its driver states it and the keeper runs it.

#include <chrono>
#include <optional>

// How long an output may go without a frame before its receivers need the current one again;
// nothing for interfaces that hold the last frame themselves.
using KeepAlive = std::optional<std::chrono::milliseconds>;
