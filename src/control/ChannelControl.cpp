#include "ChannelControl.h"

#include <utility>

#include "core/DMXError.h"
#include "core/UniverseSet.h"

ChannelControl::ChannelControl(LogSink log) : ChannelControl(std::move(log), Options{}) {}

ChannelControl::ChannelControl(LogSink log, Options options) : log_(std::move(log)), options_(std::move(options))
{
    if (options_.timer != KeepAliveTimer::Qt)
        return;
    mailbox_ = std::make_unique<Mailbox>();
    // Keep-alive intervals are far inside what receivers tolerate; a coarse timer wakes less.
    timer_ = options_.clock->timer([this] {
        // A keep-alive is quiet, but the frame that finds the interface gone says so once.
        if (const auto failure = keep_alive(); failure && missing_)
            say_error(SEND_ERROR + failure->message, failure->kind);
        arm_timer();
    });
}

ChannelControl::~ChannelControl() { close_driver(); }

QString ChannelControl::channel_line(int channel, int value)
{
    return QStringLiteral("Channel %1 = %2").arg(channel + 1, 3, 10, QLatin1Char('0')).arg(value);
}

void ChannelControl::set_driver(std::unique_ptr<BaseDMXDriver> driver)
{
    close_driver();
    if (!driver)
        return;
    std::function<void()> ready;
    if (mailbox_) {
        // On the sender's thread: one delivery queued at a time, however many frames fail meanwhile.
        ready = [this] {
            if (!report_queued_.exchange(true))
                mailbox_->post([this] { failures_ready(); });
        };
    }
    const OutputSender::Options sending{options_.output_threads, options_.timer == KeepAliveTimer::Qt, options_.clock};
    sender_ = std::make_unique<OutputSender>(std::move(driver), sending, progress_, std::move(ready));
    // The look on screen reaches the new output with its first keep-alive, whether or not a level
    // moves meanwhile.
    sender_->keep_alive_from_now({channel_values, SEND_ERROR, std::nullopt});
    arm_timer();
}

void ChannelControl::with_driver(const std::function<void(BaseDMXDriver&)>& task)
{
    if (sender_)
        sender_->with_driver(task);
}

void ChannelControl::arm_timer()
{
    if (!timer_)
        return;
    // Only an output without a thread of its own needs the event loop to keep it alive. Frames
    // that follow one another closely only move the keeper's mark: a running timer finds the
    // keep-alive not yet due when it fires, and waits for the remainder.
    std::optional<std::chrono::milliseconds> wait;
    if (sender_ && !sender_->has_own_thread())
        wait = time_to_keep_alive();
    if (!wait)
        timer_->stop();
    else if (!timer_->active())
        timer_->start(*wait);
}

int ChannelControl::report_failures(std::optional<FrameFailure>* quiet)
{
    if (!sender_)
        return 0;
    int failed = 0;
    for (const FrameFailure& failure : sender_->take_failures()) {
        if (failure.gone) {
            output_gone();
            if (on_output_gone)
                on_output_gone();
        }
        if (!failure.keep_alive) {
            say_error(failure.error_prefix + failure.message, failure.kind);
            ++failed;
            ++failed_unfinished_;
            ++frames_failed_;
        } else if (failure.away) {
            say_away(SEND_ERROR + failure.message + QStringLiteral("; the look is sent again when it is back"), true);
        } else if (quiet) {
            *quiet = failure;
        } else if (failure.gone) {
            say_error(SEND_ERROR + failure.message, failure.kind);
        }
    }
    if (const std::optional<QString> receiver = sender_->take_return())
        say_away(*receiver + QStringLiteral(" is back: the look is sent again"), false);
    return failed;
}

void ChannelControl::say_away(const QString& line, bool is_error) { (away_lines ? away_lines : log_)(line, is_error); }

void ChannelControl::say_error(const QString& line, ErrorKind kind)
{
    if (error_lines)
        error_lines(line, kind);
    else
        log_(line, true);
}

void ChannelControl::failures_ready()
{
    report_queued_ = false;
    report_failures();
}

bool ChannelControl::hand_over(const QString& error_prefix)
{
    // The levels' look reaches every universe again, those that held a played one too (the
    // sender lets go of them as it sends it).
    holding_universe_looks_ = false;
    return hand_over(Look{channel_values, error_prefix, std::nullopt});
}

bool ChannelControl::hand_over(Look look)
{
    if (missing_)
        return false;
    if (!sender_)
        return true;
    sender_->hand_over(std::move(look));
    if (sender_->has_own_thread())
        return true;
    const bool failed = report_failures() > 0;
    arm_timer();
    return !failed && !missing_;
}

void ChannelControl::send_current_frame(const QString& error_prefix) { hand_over(error_prefix); }

void ChannelControl::send_universe_frame(int universe, DMXFrame levels, const QString& error_prefix)
{
    Look look{{}, error_prefix, universe};
    std::copy_n(levels.begin(), std::min<std::size_t>(levels.size(), CHANNELS), look.levels.begin());
    holding_universe_looks_ = true;
    hand_over(std::move(look));
}

bool ChannelControl::finish_frames()
{
    if (sender_)
        sender_->wait_until_idle();
    report_failures();
    arm_timer();
    // A frame sent on this thread has failed already, its line written as it was handed over.
    const bool failed = failed_unfinished_ > 0;
    failed_unfinished_ = 0;
    return !failed && !missing_;
}

std::optional<FrameFailure> ChannelControl::keep_alive()
{
    if (!sender_ || missing_)
        return std::nullopt;
    sender_->keep_alive_if_due();
    std::optional<FrameFailure> failure;
    report_failures(&failure);
    return failure;
}

std::optional<QString> ChannelControl::output_failing() const { return sender_ ? sender_->failing() : std::nullopt; }

bool ChannelControl::output_has_sent() const { return sender_ && sender_->has_sent(); }

std::optional<std::chrono::milliseconds> ChannelControl::time_to_keep_alive() const
{
    if (!sender_ || missing_)
        return std::nullopt;
    return sender_->time_to_keep_alive();
}

void ChannelControl::settle_output()
{
    with_driver([](BaseDMXDriver& driver) { driver.settle(); });
}

std::optional<QString> ChannelControl::output_away()
{
    std::optional<QString> away;
    with_driver([&away](BaseDMXDriver& driver) { away = driver.away(); });
    return away;
}

void ChannelControl::send_dmx(int channel, int value, bool log_monitor)
{
    end_universe_ids();
    if (hand_over(SEND_ERROR) && log_monitor)
        log_(lit_universe_ && value == MAX_LEVEL ? step_line(channel) : channel_line(channel, value), false);
}

QString ChannelControl::all_line(int level)
{
    return level == MAX_LEVEL ? QStringLiteral("ALL ON executed")
           : level == 0       ? QStringLiteral("ALL OFF executed")
                              : QStringLiteral("ALL AT %1 executed").arg(level);
}

QString ChannelControl::all_done_line(int level) const
{
    const QString universes = driver() ? driver()->universes_words() : QString();
    return universes.isEmpty() ? all_line(level) : all_line(level) + QStringLiteral(" on ") + universes;
}

void ChannelControl::set_all(std::uint8_t level)
{
    end_universe_ids();
    channel_values.fill(level);
    if (redraw)
        redraw();
    hand_over(ALL_ERROR);
    log_(all_done_line(level), false);
}

void ChannelControl::all_off() { set_all(0); }

void ChannelControl::all_on() { set_all(MAX_LEVEL); }

void ChannelControl::light_universe(std::optional<int> universe)
{
    bool can = false;
    with_driver([&](BaseDMXDriver& output) { can = output.light_only(universe); });
    lit_universe_ = can ? universe : std::nullopt;
}

QString ChannelControl::step_line(int index) const
{
    return channel_line(index, MAX_LEVEL) + (lit_universe_ ? QStringLiteral(" on universe %1").arg(*lit_universe_) : QString());
}

std::vector<int> ChannelControl::set_universes() const
{
    return driver() ? driver()->set_universes() : std::vector<int>{};
}

UniverseSet ChannelControl::universes_sent() const
{
    if (const std::vector<int> set = set_universes(); !set.empty())
        return UniverseSet::of(set);
    const std::optional<int> one = driver() ? driver()->sending_universe() : std::nullopt;
    return UniverseSet(one.value_or(1));
}

bool ChannelControl::set_universe_ids(bool on)
{
    bool can = false;
    with_driver([&](BaseDMXDriver& output) { can = output.send_universe_ids(on); });
    universe_ids_ = on && can;
    return can;
}

void ChannelControl::end_universe_ids()
{
    if (!universe_ids_)
        return;
    set_universe_ids(false);
    if (universe_ids_ended)
        universe_ids_ended();
}

QString ChannelControl::universe_ids_line(const QString& universes)
{
    return QStringLiteral("Universe-ID pattern sent on %1").arg(universes);
}

QString ChannelControl::sending_words() const
{
    if (!driver())
        return {};
    const QString set = driver()->universes_words();
    if (!set.isEmpty())
        return set;
    const std::optional<int> one = driver()->sending_universe();
    return one ? UniverseSet(*one).words() : QString();
}

void ChannelControl::light_alone(int index)
{
    channel_values.fill(0);
    channel_values[static_cast<std::size_t>(index)] = MAX_LEVEL;
}

void ChannelControl::output_gone() noexcept
{
    missing_ = true;
    if (timer_)
        timer_->stop();
    if (sender_)
        sender_->stop();
}

void ChannelControl::close_driver() noexcept
{
    missing_ = false;
    failed_unfinished_ = 0;
    lit_universe_.reset();
    if (std::exchange(universe_ids_, false) && universe_ids_ended) {
        try {
            universe_ids_ended(); // the next output carries the levels
        } catch (...) {
        }
    }
    if (timer_)
        timer_->stop();
    auto old = std::move(sender_);
    if (!old)
        return;
    old->stop();
    // The old output's last frames failed before their word came through: said now, before
    // whatever the next output says.
    try {
        for (const FrameFailure& failure : old->take_failures())
            if (!failure.keep_alive)
                say_error(failure.error_prefix + failure.message, failure.kind);
    } catch (...) {
        // Closing never fails for want of a console line.
    }
}
