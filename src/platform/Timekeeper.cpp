/*
 * Provides the steady clock and the event-loop timers behind the Timekeeper interface. Timers made
 * here wrap a QTimer, so they need a running event loop in their thread, while wait_until blocks
 * on the caller's condition variable and needs none.
 */
#include "Timekeeper.h"

#include <QTimer>

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(std::function<void()> fire, Timekeeper::Precision precision)
    {
        timer_.setTimerType(precision == Timekeeper::Precision::Precise ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_.callOnTimeout(std::move(fire));
    }

    void start(std::chrono::milliseconds after) override
    {
        // Set on each start, since the same timer may have been repeating before.
        timer_.setSingleShot(true);
        timer_.start(after);
    }
    void start_repeating(std::chrono::milliseconds every) override
    {
        timer_.setSingleShot(false);
        timer_.start(every);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SteadyClock final : public Timekeeper {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }

    std::unique_ptr<Timer> timer(std::function<void()> fire, Precision precision) override
    {
        return std::make_unique<QtTimer>(std::move(fire), precision);
    }

    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point deadline,
                    const std::function<bool()>& done) override
    {
        // Checks `done` before sleeping and after each wake-up, so a spurious wake does not end
        // the wait; at the deadline it returns what `done` says then.
        return wake.wait_until(lock, deadline, done);
    }
};

} // namespace

std::shared_ptr<Timekeeper> machine_clock()
{
    // Made on the first call, which the language keeps safe between threads, and shared by all
    // callers.
    static const std::shared_ptr<Timekeeper> clock = std::make_shared<SteadyClock>();
    return clock;
}
