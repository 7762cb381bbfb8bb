/*
 * Takes looks from callers and puts them on one driver, on the sender's own thread or on the
 * caller's. With a thread, callers leave work in shared slots under mutex_ (a full look, looks by
 * universe, a task, a keep-alive request) and signal wake_, and run() takes one item per turn of
 * its loop. Both ways lead to send_frame(), which unlocks for the driver call, relocks to record
 * the outcome, signals settled_ for blocked callers and calls ready_ when there is news. stop()
 * sets stopping_, which ends the loop and closes the driver.
 */
#include "OutputSender.h"

#include <exception>
#include <system_error>

#include "core/DMXError.h"

// clock_ copies options.clock before keeper_ moves it, which relies on clock_ being declared
// first: members are built in declaration order. thread_ is declared last and started in the body,
// so run() finds the other members built.
OutputSender::OutputSender(std::unique_ptr<BaseDMXDriver> driver, Options options, std::shared_ptr<SendProgress> progress,
                           std::function<void()> ready)
    : driver_(std::move(driver)), times_keep_alive_(options.times_keep_alive), clock_(options.clock), progress_(std::move(progress)),
      ready_(std::move(ready)), keeper_(std::move(options.clock))
{
    if (!options.own_thread || !driver_->waits_for_wire())
        return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the output still works, on the caller's thread.
    }
}

OutputSender::~OutputSender() { stop(); }

void OutputSender::hand_over(Look look)
{
    std::unique_lock lock(mutex_);
    if (stopping_ || gone_)
        return;
    if (!look.universe)
        current_ = look;
    // Without a thread the frame goes out inside this call, so progress_ is not told: nothing is
    // left pending on return.
    if (!thread_.joinable()) {
        send_frame(look, false, lock);
        return;
    }
    if (look.universe) {
        const int universe = *look.universe;
        // insert_or_assign() reports true only for a new key. Two looks for universe 3 that arrive
        // while the line is busy therefore count as one pending look, matching the single
        // finished() once run() has sent it.
        if (waiting_universes_.insert_or_assign(universe, std::move(look)).second)
            progress_->handed();
    } else {
        // The look of every universe: the played looks still waiting are older, and go.
        for (std::size_t i = 0; i < waiting_universes_.size(); ++i)
            progress_->finished();
        waiting_universes_.clear();
        // A full look that gets replaced is already counted, so only an empty slot adds to the
        // count.
        if (!waiting_)
            progress_->handed();
        waiting_ = std::move(look);
    }
    wake_.notify_one();
}

void OutputSender::keep_alive_from_now(Look look)
{
    std::lock_guard lock(mutex_);
    if (stopping_ || gone_ || current_)
        return;
    current_ = std::move(look);
    keeper_.frame_sent(driver_->keepalive_interval());
    wake_.notify_one();
}

std::optional<QString> OutputSender::failing() const
{
    std::lock_guard lock(mutex_);
    return failing_;
}

bool OutputSender::has_sent() const
{
    std::lock_guard lock(mutex_);
    return any_sent_;
}

void OutputSender::keep_alive_if_due()
{
    std::unique_lock lock(mutex_);
    if (stopping_ || gone_ || !current_ || !keeper_.due())
        return;
    if (!thread_.joinable()) {
        // Copied because send_frame() releases the lock during the driver call, when a hand_over()
        // from another thread may replace current_.
        const Look look = *current_;
        send_frame(look, true, lock);
        return;
    }
    // A frame waiting or on the line refreshes the receivers as well.
    if (!busy()) {
        keep_alive_asked_ = true;
        wake_.notify_one();
    }
    settled_.wait(lock, [this] { return !busy() || stopping_; });
}

void OutputSender::with_driver(const std::function<void(BaseDMXDriver&)>& task)
{
    if (!thread_.joinable()) {
        // The lock lives only as long as this if, so the task runs with mutex_ free and can call
        // failing(), for one, without blocking itself.
        if (std::lock_guard lock(mutex_); stopping_)
            return;
        task(*driver_);
        return;
    }
    std::exception_ptr failed;
    // An exception that escaped on the sender's thread would end the program, so it is kept here
    // and rethrown on the caller's thread.
    const std::function<void()> run_task = [&] {
        try {
            task(*driver_);
        } catch (...) {
            failed = std::current_exception();
        }
    };
    {
        std::unique_lock lock(mutex_);
        if (stopping_)
            return;
        task_ = &run_task;
        wake_.notify_one();
        settled_.wait(lock, [this] { return !task_ || stopping_; });
        task_ = nullptr;
    }
    if (failed)
        std::rethrow_exception(failed);
}

std::optional<std::chrono::milliseconds> OutputSender::time_to_keep_alive() const
{
    std::lock_guard lock(mutex_);
    if (stopping_ || gone_)
        return std::nullopt;
    return keeper_.time_to_due();
}

void OutputSender::wait_until_idle()
{
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return !busy() || stopping_; });
}

std::vector<FrameFailure> OutputSender::take_failures()
{
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

std::optional<QString> OutputSender::take_return()
{
    std::lock_guard lock(mutex_);
    return std::exchange(returned_, std::nullopt);
}

void OutputSender::stop() noexcept
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        // Dropping the looks also settles their count in progress_, so a thread in
        // wait_until_out() is not left waiting for frames that run() will no longer take.
        drop_waiting();
        keep_alive_asked_ = false;
    }
    wake_.notify_all();
    settled_.notify_all();
    if (thread_.joinable())
        thread_.join(); // the thread closes the driver as it ends
    else
        driver_->close();
}

void OutputSender::drop_waiting()
{
    // Mirrors the counting in hand_over(), with mutex_ held by the caller: one finished() for the
    // full look and one per universe entry. A full look with universes 2 and 5 waiting makes
    // three.
    if (waiting_) {
        waiting_.reset();
        progress_->finished();
    }
    for (std::size_t i = 0; i < waiting_universes_.size(); ++i)
        progress_->finished();
    waiting_universes_.clear();
}

void OutputSender::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (task_) {
            const std::function<void()>& task = *task_;
            lock.unlock();
            task();
            lock.lock();
            // Cleared only after the run: with_driver() reads an empty task_ as completion, and
            // busy() counts the task until then.
            task_ = nullptr;
            settled_.notify_all();
            continue;
        }
        // The full look goes before the universe looks. hand_over() empties the map when a full
        // look arrives, so whatever the map holds now came later and belongs on top of it.
        if (waiting_) {
            const Look look = std::move(*waiting_);
            waiting_.reset();
            send_frame(look, false, lock);
            progress_->finished();
            continue;
        }
        if (!waiting_universes_.empty()) {
            const Look look = std::move(waiting_universes_.begin()->second);
            waiting_universes_.erase(waiting_universes_.begin());
            send_frame(look, false, lock);
            progress_->finished();
            continue;
        }
        const bool due = current_ && !gone_ && keeper_.due();
        if (keep_alive_asked_ || (times_keep_alive_ && due)) {
            keep_alive_asked_ = false;
            // Checked even when asked for, since another frame may have gone out in the meantime.
            // Nothing is sent then, but settled_ is still signalled so that keep_alive_if_due()
            // returns.
            if (due) {
                const Look look = *current_;
                send_frame(look, true, lock);
            }
            settled_.notify_all();
            continue;
        }
        // The lock is held from the checks above until the wait begins, so no notification slips
        // in between. The plain wait needs no condition: a spurious wake-up costs one more turn of
        // the loop.
        const auto next = times_keep_alive_ && !gone_ ? keeper_.time_to_due() : std::nullopt;
        if (next)
            clock_->wait_until(lock, wake_, clock_->now() + *next, [this] { return stopping_ || task_ || waiting_ || !waiting_universes_.empty() || keep_alive_asked_; });
        else
            wake_.wait(lock);
    }
    lock.unlock();
    driver_->close();
}

void OutputSender::send_frame(const Look& look, bool keep_alive, std::unique_lock<std::mutex>& lock)
{
    // Set before unlocking: run() has already emptied the slot, and busy() would otherwise report
    // idle with the frame still on the line.
    in_flight_ = true;
    lock.unlock();
    std::optional<FrameFailure> failure;
    try {
        if (look.universe) {
            // Set before the call, so that a send_universe() that throws still leads to a release
            // ahead of the next full look.
            holding_ = true;
            driver_->send_universe(*look.universe, look.levels);
        } else {
            // A new look for every universe lets go of the played ones first; a keep-alive keeps them.
            if (!keep_alive && std::exchange(holding_, false))
                driver_->release_universe_looks();
            driver_->send(look.levels);
        }
    } catch (const DMXError& error) {
        failure = FrameFailure{{}, error.message(), error.kind(), keep_alive, error.kind() == ErrorKind::DeviceGone};
    } catch (const std::exception& error) {
        failure = FrameFailure{{}, error_message(error), ErrorKind::Other, keep_alive, false};
    } catch (...) {
        failure = FrameFailure{{}, QString(), ErrorKind::Other, keep_alive, false};
    }
    lock.lock();
    in_flight_ = false;
    // A receiver away fails only its first frame; the ones after pass quietly until it is back.
    const bool away = (failure || receiver_away_) && driver_->away();
    bool news = false;
    failing_ = failure ? std::optional<QString>(failure->message) : std::nullopt;
    any_sent_ = any_sent_ || !failure;
    if (!failure) {
        keeper_.frame_sent(driver_->keepalive_interval());
        if (receiver_away_ && !away) {
            receiver_away_ = false;
            returned_ = driver_->receiver_name();
            news = true;
        }
    } else {
        // A failed frame stops the keep-alives until one goes out again: a pulled interface is
        // not hammered, and the operator's next change says whether the failure lasts. A receiver
        // that is away but may come back by itself (a daemon restarting) is tried again at each
        // interval instead, so that it gets the look as soon as it is back.
        if (driver_->away())
            keeper_.frame_sent(driver_->keepalive_interval());
        else
            keeper_.stop();
        failure->error_prefix = keep_alive ? QString() : look.error_prefix;
        failure->away = away;
        receiver_away_ = receiver_away_ || away;
        if (failure->gone) {
            gone_ = true;
            // Looks may have been queued while the failing frame was on the line; run() would
            // still send them.
            drop_waiting();
        }
        failures_.push_back(*failure);
        news = true;
    }
    settled_.notify_all();
    if (news && ready_) {
        // mutex_ is not recursive, so a callback that goes straight to take_failures() would
        // deadlock if it were held. The slots may have changed by the time it is locked again, and
        // run() checks them afresh.
        lock.unlock();
        ready_();
        lock.lock();
    }
}
