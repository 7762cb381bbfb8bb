#pragma once
// A clock that moves only when the test says: advance() steps time and fires each timer that
// falls due on the way, in order, on the test's thread; worker threads waiting on the clock see
// the new time within a moment (they look again every couple of milliseconds of real time).

#include <algorithm>
#include <atomic>
#include <set>

#include "platform/Timekeeper.h"

class FakeClock final : public Timekeeper {
public:
    time_point now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }

    std::unique_ptr<Timer> timer(std::function<void()> fire, Precision) override
    {
        return std::make_unique<FakeTimer>(*this, std::move(fire));
    }

    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point deadline,
                    const std::function<bool()>& done) override
    {
        ++waiting_;
        while (!done() && now() < deadline)
            wake.wait_for(lock, std::chrono::milliseconds(2));
        --waiting_;
        return done();
    }
    // Worker threads waiting on the clock now: none once every worker has ended or gone idle.
    int waiting() const { return waiting_; }

    // Moves time on by `step`, firing the timers due meanwhile at their own times.
    void advance(std::chrono::steady_clock::duration step)
    {
        const time_point target = now() + step;
        for (;;) {
            FakeTimer* next = nullptr;
            for (FakeTimer* timer : timers_)
                if (timer->due_ && *timer->due_ <= target && (!next || *timer->due_ < *next->due_))
                    next = timer;
            if (!next)
                break;
            set_now(*next->due_);
            next->fire_now();
        }
        set_now(target);
    }
    // Timers waiting to fire.
    int pending() const
    {
        return int(std::count_if(timers_.begin(), timers_.end(), [](const FakeTimer* timer) { return timer->due_.has_value(); }));
    }

private:
    class FakeTimer final : public Timer {
    public:
        FakeTimer(FakeClock& clock, std::function<void()> fire) : clock_(clock), fire_(std::move(fire)) { clock_.timers_.insert(this); }
        ~FakeTimer() override { clock_.timers_.erase(this); }

        void start(std::chrono::milliseconds after) override
        {
            every_.reset();
            due_ = clock_.now() + after;
        }
        void start_repeating(std::chrono::milliseconds every) override
        {
            every_ = std::max(every, std::chrono::milliseconds(1));
            due_ = clock_.now() + *every_;
        }
        void stop() override { due_.reset(); }
        bool active() const override { return due_.has_value(); }

        void fire_now()
        {
            due_ = every_ ? std::optional(*due_ + *every_) : std::nullopt;
            const std::function<void()> fire = fire_; // the timer may go in its own call
            fire();
        }

        FakeClock& clock_;
        std::function<void()> fire_;
        std::optional<time_point> due_;
        std::optional<std::chrono::milliseconds> every_;
        friend class FakeClock;
    };

    void set_now(time_point to)
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, to);
    }

    mutable std::mutex mutex_;
    time_point now_ = time_point(std::chrono::hours(1));
    std::set<FakeTimer*> timers_;
    std::atomic<int> waiting_{0};
};
