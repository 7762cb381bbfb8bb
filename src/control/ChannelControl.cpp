#include "ChannelControl.h"

#include "platform/DMXError.h"

ChannelControl::ChannelControl(LogSink log) : log_(std::move(log))
{
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setTimerType(Qt::PreciseTimer);
    refresh_timer_.callOnTimeout([this] { on_refresh_due(); });
}

ChannelControl::~ChannelControl() { close_driver(); }

QString ChannelControl::channel_line(int channel, int value)
{
    return QStringLiteral("Channel %1 = %2").arg(channel + 1, 3, 10, QLatin1Char('0')).arg(value);
}

void ChannelControl::send_frame()
{
    if (!driver)
        return;
    try {
        driver->send(channel_values);
    } catch (...) {
        refresh_timer_.stop();
        throw;
    }
    frame_sent();
}

void ChannelControl::frame_sent()
{
    if (!driver->needs_line_refresh())
        return;
    last_frame_ = Clock::now();
    // Frames that follow one another closely only move the mark; the timer is armed once and
    // re-armed for the remainder when it finds a newer frame.
    if (!refresh_timer_.isActive())
        refresh_timer_.start(refresh_interval);
}

void ChannelControl::on_refresh_due()
{
    if (!driver || !driver->needs_line_refresh())
        return;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(last_frame_ + refresh_interval - Clock::now());
    if (remaining.count() > 0) {
        refresh_timer_.start(remaining);
        return;
    }
    try {
        driver->send(channel_values);
    } catch (...) {
        return; // quietly: the operator's next change reports the failure if it lasts
    }
    frame_sent();
}

void ChannelControl::send_dmx(int channel, int value, bool log_monitor)
{
    try {
        send_frame();
        if (log_monitor)
            log_(channel_line(channel, value), false);
    } catch (const std::exception& error) {
        log_("Error sending DMX: " + error_message(error), true);
    } catch (...) {
        log_("Error sending DMX: ", true);
    }
}

void ChannelControl::set_all(std::uint8_t level, const QString& done_line)
{
    channel_values.fill(level);
    if (redraw)
        redraw();
    try {
        send_frame();
    } catch (const std::exception& error) {
        log_("Error: " + error_message(error), true);
    } catch (...) {
        log_("Error: ", true);
    }
    log_(done_line, false);
}

void ChannelControl::all_off() { set_all(0, QStringLiteral("ALL OFF executed")); }

void ChannelControl::all_on() { set_all(255, QStringLiteral("ALL ON executed")); }

void ChannelControl::close_driver() noexcept
{
    refresh_timer_.stop();
    if (auto old = std::move(driver))
        old->close();
}
