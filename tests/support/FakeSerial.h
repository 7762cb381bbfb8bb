#pragma once
// A serial port that records every call in one timeline, and fails or reports itself closed on
// demand. The log outlives the port, so a test can read it after the driver has dropped it.

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "platform/PreciseSleep.h"
#include "platform/SerialPort.h"
#include "ErrorText.h"

struct SerialLog {
    // "open COM3 250000 8N2", "break on", "sleep 100", "break off", "write 513", "drain", "close"
    QStringList events;
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::chrono::steady_clock::time_point> write_times;
    int ports_made = 0;

    // Each, when set, makes that call raise a DMXError with the text and do nothing else.
    std::optional<QString> open_error, break_error, write_error, drain_error, close_error;
    // With write_error: the first write (counted from 1) that fails; the earlier ones go through.
    int write_error_from = 1;
    // The port says it is closed although nobody closed it (the system dropped it).
    bool reports_closed = false;
    // The port's device has been pulled out: writes, breaks and drains raise DeviceGone.
    bool gone = false;

    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& event : events)
            n += event.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

inline QString line_settings(const SerialSettings& s)
{
    const char parity = s.parity == SerialSettings::Parity::None ? 'N' : s.parity == SerialSettings::Parity::Even ? 'E' : 'O';
    return QStringLiteral("%1 %2%3%4").arg(s.baud_rate).arg(s.data_bits).arg(QChar::fromLatin1(parity))
        .arg(s.stop_bits == SerialSettings::StopBits::Two ? 2 : 1);
}

class FakeSerialPort final : public SerialPort {
public:
    explicit FakeSerialPort(std::shared_ptr<SerialLog> log) : log_(std::move(log)) {}

    void open(const QString& name, const SerialSettings& settings) override
    {
        log_->events << QStringLiteral("open %1 %2").arg(name, line_settings(settings));
        fail_if(log_->open_error);
        open_ = true;
    }
    bool is_open() const override { return open_ && !log_->reports_closed; }
    void write(std::span<const std::uint8_t> bytes) override
    {
        log_->events << QStringLiteral("write %1").arg(bytes.size());
        fail_if_gone();
        if (log_->count(QStringLiteral("write")) >= log_->write_error_from)
            fail_if(log_->write_error);
        log_->writes.emplace_back(bytes.begin(), bytes.end());
        log_->write_times.push_back(std::chrono::steady_clock::now());
    }
    void drain() override
    {
        log_->events << QStringLiteral("drain");
        fail_if_gone();
        fail_if(log_->drain_error);
    }
    void set_break(bool on) override
    {
        log_->events << (on ? QStringLiteral("break on") : QStringLiteral("break off"));
        fail_if_gone();
        fail_if(log_->break_error);
    }
    // Nothing ever arrives: the wait passes (WireSerialPort feeds bytes to a port that reads).
    std::size_t read(std::span<std::uint8_t>, std::chrono::milliseconds wait) override
    {
        fail_if_gone();
        precise_sleep(wait);
        return 0;
    }
    void close() override
    {
        log_->events << QStringLiteral("close");
        open_ = false;
        fail_if(log_->close_error);
    }

private:
    static void fail_if(const std::optional<QString>& error)
    {
        if (error)
            throw system_failure(*error);
    }
    void fail_if_gone() const
    {
        if (log_->gone)
            throw DeviceGone(QStringLiteral("Input/output error"));
    }

    std::shared_ptr<SerialLog> log_;
    bool open_ = false;
};

inline SerialPortFactory fake_serial_factory(std::shared_ptr<SerialLog> log)
{
    return [log] {
        ++log->ports_made;
        return std::make_unique<FakeSerialPort>(log);
    };
}

// A sleep that only notes the wait it was asked for, in the port's timeline.
inline MicroSleep recording_sleep(std::shared_ptr<SerialLog> log)
{
    return [log](std::chrono::microseconds duration) { log->events << QStringLiteral("sleep %1").arg(duration.count()); };
}
