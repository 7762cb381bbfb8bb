#include "ChannelControl.h"

#include "core/DMXError.h"

ChannelControl::ChannelControl(LogSink log, KeepAliveTimer timer, LineKeeper::Now now)
    : log_(std::move(log)), keeper_(std::move(now))
{
    if (timer != KeepAliveTimer::Qt)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    // Keep-alive intervals are far inside what receivers tolerate; a coarse timer wakes less.
    timer_->setTimerType(Qt::CoarseTimer);
    timer_->callOnTimeout([this] {
        // A keep-alive is quiet, but the frame that finds the interface gone says so once.
        if (const auto error = keep_alive(); error && missing_)
            log_(QStringLiteral("Error sending DMX: ") + *error, true);
        arm_timer();
    });
}

ChannelControl::~ChannelControl() { close_driver(); }

QString ChannelControl::channel_line(int channel, int value)
{
    return QStringLiteral("Channel %1 = %2").arg(channel + 1, 3, 10, QLatin1Char('0')).arg(value);
}

void ChannelControl::arm_timer()
{
    if (!timer_)
        return;
    // Frames that follow one another closely only move the keeper's mark: a running timer finds
    // the keep-alive not yet due when it fires, and waits for the remainder.
    if (const auto wait = keeper_.time_to_due()) {
        if (!timer_->isActive())
            timer_->start(*wait);
    } else {
        timer_->stop();
    }
}

void ChannelControl::send_frame()
{
    if (!driver)
        return;
    try {
        driver->send(channel_values);
    } catch (const DeviceGone&) {
        output_gone();
        if (on_output_gone)
            on_output_gone();
        throw;
    } catch (...) {
        keeper_.stop();
        arm_timer();
        throw;
    }
    keeper_.frame_sent(driver->keepalive_interval());
    arm_timer();
}

std::optional<QString> ChannelControl::keep_alive()
{
    if (!driver || missing_ || !keeper_.due())
        return std::nullopt;
    try {
        send_frame();
    } catch (const std::exception& error) {
        return error_message(error);
    } catch (...) {
        return QString();
    }
    return std::nullopt;
}

bool ChannelControl::send_current_frame(const QString& error_prefix)
{
    if (missing_)
        return false;
    try {
        send_frame();
        return true;
    } catch (const std::exception& error) {
        log_(error_prefix + error_message(error), true);
    } catch (...) {
        log_(error_prefix, true);
    }
    return false;
}

void ChannelControl::send_dmx(int channel, int value, bool log_monitor)
{
    if (send_current_frame() && log_monitor)
        log_(channel_line(channel, value), false);
}

void ChannelControl::set_all(std::uint8_t level, const QString& done_line)
{
    channel_values.fill(level);
    if (redraw)
        redraw();
    send_current_frame(QStringLiteral("Error: "));
    log_(done_line, false);
}

void ChannelControl::all_off() { set_all(0, QStringLiteral("ALL OFF executed")); }

void ChannelControl::all_on() { set_all(255, QStringLiteral("ALL ON executed")); }

void ChannelControl::output_gone() noexcept
{
    missing_ = true;
    keeper_.stop();
    if (timer_)
        timer_->stop();
    if (driver)
        driver->close();
}

void ChannelControl::close_driver() noexcept
{
    missing_ = false;
    keeper_.stop();
    if (timer_)
        timer_->stop();
    if (auto old = std::move(driver))
        old->close();
}
