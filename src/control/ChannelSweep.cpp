/*
 * Runs a timed sweep over channel indexes: a worker loop calls the supplied step callbacks through
 * the UI dispatcher and pauses between steps. The controlling object and its detached worker share
 * one block of state, so the worker can outlast the object. Starting a sweep takes a new
 * generation number, and a worker whose number is no longer the newest has its callbacks dropped
 * and winds down. Stopping still lets the finishing callback run; closing is final and suppresses
 * it.
 */
#include "ChannelSweep.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "drivers/BaseDMXDriver.h"
#include "core/DMXError.h"

// The mutex guards plan, active, closed and generation. The dispatcher, steps, wait and clock are
// set in the constructor, before a worker can exist, and are read without it.
struct ChannelSweep::Shared {
    std::shared_ptr<UiDispatcher> dispatcher;
    Steps steps;
    Wait wait;
    SweepPlan plan;
    std::shared_ptr<Timekeeper> clock;
    std::mutex mutex;
    std::condition_variable wake;
    bool active = false;         // the sweep flag; written on the UI thread only
    bool closed = false;         // the window is going: nothing more from any worker
    std::uint64_t generation = 0; // which worker is the current one

    // Ignores active, so a stopped worker still counts as current and can deliver its closing
    // callbacks.
    bool current(std::uint64_t worker)
    {
        std::lock_guard lock(mutex);
        return !closed && generation == worker;
    }
    bool running(std::uint64_t worker)
    {
        std::lock_guard lock(mutex);
        return active && !closed && generation == worker;
    }
};

ChannelSweep::ChannelSweep(std::shared_ptr<UiDispatcher> dispatcher, Steps steps, Wait wait, SweepPlan plan,
                           std::shared_ptr<Timekeeper> clock)
    : shared_(std::make_shared<Shared>())
{
    shared_->dispatcher = std::move(dispatcher);
    shared_->steps = std::move(steps);
    shared_->wait = std::move(wait);
    shared_->plan = std::move(plan);
    shared_->clock = std::move(clock);
}

ChannelSweep::~ChannelSweep() { close(); }

bool ChannelSweep::scan_active() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->active;
}

// Sets the flag and takes the number under one lock. If worker 1 is still looping, the new sweep
// gets 2 and worker 1 fails its next check. After close() there is no number, hence no sweep.
std::optional<std::uint64_t> ChannelSweep::begin()
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed)
        return std::nullopt;
    shared_->active = true;
    return ++shared_->generation;
}

void ChannelSweep::start()
{
    const std::optional<std::uint64_t> generation = begin();
    if (!generation)
        return;
    shared_->wake.notify_all(); // a superseded worker stops waiting
    try {
        // The worker never keeps the program alive: nobody joins it.
        std::thread(scan_loop, shared_, *generation).detach();
    } catch (const std::system_error& error) {
        // begin() has already raised the flag; without this, scan_active() would report a sweep
        // that has no worker.
        stop();
        throw DMXError(QString::fromLocal8Bit(error.what()));
    }
}

// A worker copies the plan once as it begins, so a change made during its sweep applies to the
// next one.
void ChannelSweep::set_plan(SweepPlan plan)
{
    std::lock_guard lock(shared_->mutex);
    shared_->plan = std::move(plan);
}

void ChannelSweep::run_here()
{
    if (const std::optional<std::uint64_t> generation = begin())
        scan_loop(shared_, *generation);
}

void ChannelSweep::stop()
{
    std::lock_guard lock(shared_->mutex);
    shared_->active = false;
}

void ChannelSweep::close()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->active = false;
        shared_->closed = true;
    }
    shared_->wake.notify_all();
}

int ChannelSweep::parse_delay(const QString& text, int fallback)
{
    bool is_number = false;
    const double value = text.trimmed().toDouble(&is_number);
    if (!is_number || !std::isfinite(value))
        return fallback;
    // Clamped while still a double, because casting an out-of-range double to int is undefined.
    // "12.9" gives 12, "-0.5" gives 0 and "1e12" gives INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

ChannelSweep::TypedDelay ChannelSweep::read_typed_delay(const QString& text, int fallback)
{
    bool is_number = false;
    const double value = text.trimmed().toDouble(&is_number);
    const int ms = parse_delay(text, fallback);
    if (!is_number || !std::isfinite(value))
        return {fallback, QStringLiteral("SCAN delay \"%1\" is no number of milliseconds: the sweep steps every %2 ms")
                              .arg(text.trimmed())
                              .arg(std::max(fallback, MIN_SCAN_DELAY_MS))};
    if (ms < MIN_SCAN_DELAY_MS)
        return {ms, QStringLiteral("SCAN delay %1 ms is under %2 ms: the sweep steps every %2 ms").arg(text.trimmed()).arg(MIN_SCAN_DELAY_MS)};
    return {ms, {}};
}

void ChannelSweep::scan_loop(std::shared_ptr<Shared> shared, std::uint64_t generation)
{
    UiDispatcher& ui = *shared->dispatcher;
    // Each hand-off re-checks on the UI thread that this worker is still the current one.
    const auto on_ui = [&](const std::function<void()>& work) {
        // The work captures locals by reference and its results are read straight afterwards, so
        // run_on_ui must not return while the work is still to run. The result is the dispatcher's
        // own: true does not prove that the work ran.
        return ui.run_on_ui([&shared, generation, &work] {
            if (shared->current(generation))
                work();
        });
    };

    const SweepPlan plan = [&] {
        std::lock_guard lock(shared->mutex);
        return shared->plan;
    }();
    // In turn: the channels of each universe, one universe after the other; else once, on all.
    const std::size_t turns = std::max<std::size_t>(1, plan.in_turn.size());
    const auto universe_starts = [&](std::optional<int> universe) {
        return !shared->steps.universe_starts || on_ui([&] { shared->steps.universe_starts(universe); });
    };
    // Zero passes means endless; 3 runs passes 0, 1 and 2.
    for (long long pass = 0; shared->running(generation) && (plan.passes == 0 || pass < plan.passes); ++pass) {
        // Read again for each pass, so a changed delay takes effect at the next pass, not in the
        // middle of one.
        int delay = DEFAULT_SCAN_DELAY_MS;
        if (!on_ui([&] { delay = shared->steps.read_delay(); }))
            return;
        const auto wait = std::chrono::milliseconds(std::max(delay, MIN_SCAN_DELAY_MS));
        if (shared->steps.pass_starts && !on_ui([&] { shared->steps.pass_starts(pass); }))
            return;
        for (std::size_t turn = 0; turn < turns && shared->running(generation); ++turn) {
            if (!plan.in_turn.empty() && !universe_starts(plan.in_turn[turn]))
                return;
            for (int index = plan.first; index <= plan.last; ++index) {
                // Breaks rather than returns, so that a stopped sweep still reaches the closing
                // steps below.
                if (!shared->running(generation))
                    break;
                if (!on_ui([&] { shared->steps.step(index); }))
                    return;
                if (shared->wait) {
                    shared->wait(wait);
                } else {
                    // A stop lets the wait run out; a close or a new sweep ends it at once.
                    std::unique_lock lock(shared->mutex);
                    shared->clock->wait_until(lock, shared->wake, shared->clock->now() + wait,
                                              [&] { return shared->closed || shared->generation != generation; });
                }
                // Called on the looping thread, not through the dispatcher; time spent here adds
                // to the step's wait.
                if (shared->steps.wait_for_line)
                    shared->steps.wait_for_line();
            }
        }
    }
    {
        // Its passes run out, the sweep is over as if stopped.
        std::lock_guard lock(shared->mutex);
        // A superseded worker must not clear its successor's flag: worker 1, ending after 2 has
        // begun, leaves it alone.
        if (shared->generation == generation)
            shared->active = false;
    }
    // Every universe of the set carries the levels again before they go off.
    if (!plan.in_turn.empty() && !universe_starts(std::nullopt))
        return;
    // Reached after the last pass or a stop; on_ui drops it if the sweep was closed or superseded.
    on_ui([&] { shared->steps.finish(); });
}
