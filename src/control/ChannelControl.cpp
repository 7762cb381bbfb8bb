#include "ChannelControl.h"

#include "platform/DMXError.h"

ChannelControl::ChannelControl(LogSink log) : log_(std::move(log)) {}

ChannelControl::~ChannelControl() { close_driver(); }

QString ChannelControl::channel_line(int channel, int value)
{
    return QStringLiteral("Channel %1 = %2").arg(channel + 1, 3, 10, QLatin1Char('0')).arg(value);
}

void ChannelControl::send_frame()
{
    if (driver)
        driver->send(channel_values);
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
    if (auto old = std::move(driver))
        old->close();
}
