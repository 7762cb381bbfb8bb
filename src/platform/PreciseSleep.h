#pragma once
// Sub-millisecond waits for the DMX break and mark after break.

#include <chrono>
#include <functional>

// Returns no sooner than `duration` after the call, on a monotonic clock, and as soon after as the
// system allows: without the 50 µs timer slack Linux adds to a thread's sleeps by default.
void precise_sleep(std::chrono::microseconds duration);

using MicroSleep = std::function<void(std::chrono::microseconds)>;
