#pragma once
// Waiting, with a time limit, until a serial port has put out everything written to it.
//
// The system's own drain (tcdrain, FlushFileBuffers) has no limit: a wedged USB adapter keeps it,
// and whoever called it, waiting for ever. Watching the output queue instead lets a frame fail
// after the limit, with what is left discarded so that the next frame's break is not held up.

#include <chrono>
#include <functional>

struct OutputQueue {
    using Clock = std::chrono::steady_clock;

    std::function<long()> queued;   // bytes still waiting to go out; throws DMXError
    std::function<void()> discard;  // drops them
    std::function<Clock::time_point()> now = Clock::now;
    std::function<void(std::chrono::microseconds)> sleep;
};

// Returns once the queue is empty. Throws DMXError("Operation timed out") when it is not empty
// `limit` after the call, having discarded what was left.
void drain_within(const OutputQueue& queue, std::chrono::milliseconds limit);
