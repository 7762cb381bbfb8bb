#pragma once
// Steady time and timers, for everything that waits: keep-alives, polls, time-outs, source
// expiry, the sweep's waits and the loop test's schedule. The program runs on the machine's steady
// clock; tests step a clock of their own.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Fires its function on the thread that made it, from that thread's event loop.
class Timer {
public:
    virtual ~Timer() = default;
    // Fires once, `after` from now; a start moves a pending one.
    virtual void start(std::chrono::milliseconds after) = 0;
    // Fires every `every` from now on, until stopped.
    virtual void start_repeating(std::chrono::milliseconds every) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

class Timekeeper {
public:
    using time_point = std::chrono::steady_clock::time_point;
    // How close to its time a timer must fire: keep-alives and polls are far inside what they
    // tolerate (the system may bunch them up), a loop test's frames are not.
    enum class Precision { Coarse, Precise };

    virtual ~Timekeeper() = default;
    virtual time_point now() const = 0;
    virtual std::unique_ptr<Timer> timer(std::function<void()> fire, Precision precision = Precision::Coarse) = 0;
    // For a worker thread: waits, with `lock` held around each look, until `done` holds or
    // `deadline` has come; woken early through `wake`. Returns done().
    virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point deadline,
                            const std::function<bool()>& done) = 0;
};

// The machine's steady clock, with the event loop's timers.
std::shared_ptr<Timekeeper> machine_clock();
