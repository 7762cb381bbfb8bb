#pragma once
// Drivers that record what reaches them, or fail on demand.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/BaseDMXDriver.h"
#include "core/DMXError.h"

// What a RecordingDriver saw; outlives the driver so that a test can read it after a close.
struct DriverLog {
    std::vector<std::vector<std::uint8_t>> frames;
    // When each frame of `frames` was sent.
    std::vector<std::chrono::steady_clock::time_point> times;
    int opens = 0;
    int closes = 0;
    bool destroyed = false;
    // When set, send() raises a DMXError with this text and records nothing.
    std::optional<QString> send_error;
    // Anything else the test wants in the same timeline ("redraw", "send").
    std::vector<QString> events;
    // The keep-alive rule the driver reports.
    KeepAlive keepalive;
    // Whether the driver asks for a thread of its own; its records are then read only once the
    // output is idle.
    bool waits_for_wire = false;
};

class RecordingDriver final : public BaseDMXDriver {
public:
    explicit RecordingDriver(std::shared_ptr<DriverLog> log) : log_(std::move(log)) {}
    ~RecordingDriver() override { log_->destroyed = true; }

    void open() override { ++log_->opens; }
    void send(DMXFrame channels) override
    {
        log_->events.push_back(QStringLiteral("send"));
        if (log_->send_error)
            throw DMXError(*log_->send_error);
        log_->frames.emplace_back(channels.begin(), channels.end());
        log_->times.push_back(std::chrono::steady_clock::now());
    }
    void close() noexcept override { ++log_->closes; }
    KeepAlive keepalive_interval() const override { return log_->keepalive; }
    bool waits_for_wire() const override { return log_->waits_for_wire; }

private:
    std::shared_ptr<DriverLog> log_;
};
