#include "PreciseSleep.h"

#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <sys/prctl.h>
#include <time.h>
#endif

#if defined(__linux__)

void precise_sleep(std::chrono::microseconds duration)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long long nanoseconds = deadline.tv_nsec + static_cast<long long>(duration.count()) * 1000;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);

    // The calling thread's timer slack would stretch a 12 µs wait to 60 µs; lift it for this wait.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}

#elif defined(_WIN32)

// Windows sleeps in whole scheduler ticks (1 ms or more); waits this short are spun out on the
// high-resolution clock instead, yielding the core between looks.
void precise_sleep(std::chrono::microseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

#else

void precise_sleep(std::chrono::microseconds duration)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + duration);
}

#endif
