#include "PreciseSleep.h"

#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <sys/prctl.h>
#include <time.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Waking from a sleep takes the scheduler tens of microseconds, more on a busy or virtual machine.
// The last stretch of a wait is spun out on the clock instead, so that a 100 µs break is not
// stretched to 150 µs; the spin costs at most this much processor time per wait.
constexpr std::chrono::microseconds SPIN_TAIL{60};

void spin_until(Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
    }
}

} // namespace

#if defined(__linux__)

void precise_sleep(std::chrono::microseconds duration)
{
    const auto deadline = Clock::now() + duration;
    if (duration > SPIN_TAIL) {
        const auto wake = std::chrono::duration_cast<std::chrono::nanoseconds>((deadline - SPIN_TAIL).time_since_epoch());
        // steady_clock is CLOCK_MONOTONIC here.
        const timespec wake_at{static_cast<time_t>(wake.count() / 1'000'000'000),
                               static_cast<long>(wake.count() % 1'000'000'000)};
        // The calling thread's timer slack (50 µs by default) would delay the wake-up further.
        const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake_at, nullptr) == EINTR) {
        }
        if (slack > 0)
            prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
    }
    spin_until(deadline);
}

#elif defined(_WIN32)

// Windows sleeps in whole scheduler ticks (1 ms or more): waits this short are spun out entirely,
// yielding the core between looks.
void precise_sleep(std::chrono::microseconds duration)
{
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline)
        std::this_thread::yield();
}

#else

void precise_sleep(std::chrono::microseconds duration)
{
    const auto deadline = Clock::now() + duration;
    if (duration > SPIN_TAIL)
        std::this_thread::sleep_until(deadline - SPIN_TAIL);
    spin_until(deadline);
}

#endif
