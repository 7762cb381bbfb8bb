#pragma once
// Interfaces whose frames take a wire's own time: a serial port whose output queue empties at a
// byte rate, a uDMX whose transfer takes a set time, and either one held on the line until the test
// lets the frame go (a frame in flight), or wedged. The output's own thread feeds them while the
// test watches, so every record is read under the wire's lock.

#include <QString>
#include <QStringList>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/DMXError.h"
#include "drivers/UDMXDriver.h"
#include "platform/SerialPort.h"
#include "platform/UsbBus.h"

// 250 kbaud 8N2 and 57600 8N1, in bytes a second.
inline constexpr double BREAK_FRAMED_BYTES_PER_SECOND = 250000.0 / 11.0;
inline constexpr double ENTTEC_BYTES_PER_SECOND = 57600.0 / 10.0;

class Wire {
public:
    using Clock = std::chrono::steady_clock;

    // How long the line takes: bytes a second for a serial queue (0: at once), a fixed time for a
    // USB transfer.
    double bytes_per_second = 0;
    std::chrono::microseconds transfer_time{0};
    // After this long on the line without being let go, a held frame fails as a drain past its
    // limit does.
    std::chrono::milliseconds drain_limit{10'000};

    // From now on each frame stays on the line until let_go(), or until the drain limit.
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Lets the frame on the line go, and every later one.
    void let_go()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Lets the frame on the line go; the next one is held again.
    void let_one_go()
    {
        {
            std::lock_guard lock(mutex_);
            ++let_go_;
        }
        changed_.notify_all();
    }
    // A frame that leaves the line from now on fails with "Operation timed out", as on an adapter
    // that never drains; nothing of it reaches the far end.
    void wedge(bool on = true)
    {
        std::lock_guard lock(mutex_);
        wedged_ = on;
    }
    // The interface leaves the machine: every call fails as an unplugged one does.
    void pull()
    {
        {
            std::lock_guard lock(mutex_);
            gone_ = true;
        }
        changed_.notify_all();
    }
    // Bytes the interface hands to the computer, for a port that reads.
    void feed(std::span<const std::uint8_t> bytes)
    {
        {
            std::lock_guard lock(mutex_);
            incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
        }
        changed_.notify_all();
    }
    // Waits (up to `limit`) until the reader has taken every byte fed and come back for more, so
    // that all it made of them is done; whether it has.
    bool wait_until_taken(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return incoming_.empty() && reads_ > reads_at_drain_; });
    }
    // Waits (up to `limit`) until every port made on the wire has been let go of by its reader
    // (destroyed), so that all it did on its way out is done; whether they have.
    bool wait_until_ports_gone(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return ports_ == 0; });
    }
    // Waits (up to `limit`) until `count` reads have found the interface gone; whether they have.
    bool wait_for_failed_reads(int count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return failed_reads_ >= count; });
    }
    // Reads made, and those that failed because the interface had gone.
    int reads() const
    {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    int failed_reads() const
    {
        std::lock_guard lock(mutex_);
        return failed_reads_;
    }
    // The settings the last port was opened with.
    SerialSettings opened_with() const
    {
        std::lock_guard lock(mutex_);
        return settings_;
    }

    // Waits (up to `limit`) until the `nth` frame (counted from 1, failed ones too) is on the line;
    // whether it is.
    bool wait_for_frame_on_line(int nth = 1, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return on_line_ > 0 && put_on_line_ >= nth; });
    }
    // Waits (up to `limit`) until `count` frames have reached the far end.
    bool wait_for_frames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return frames_.size() >= count; });
    }

    // What reached the far end, frame by frame, in order.
    std::vector<std::vector<std::uint8_t>> frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // "open", "write", "drain", "break", "close", "transfer", in order, from every port of the wire.
    QStringList events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // When each frame had left the line.
    std::vector<Clock::time_point> frame_times() const
    {
        std::lock_guard lock(mutex_);
        return times_;
    }
    // The threads that put the frames out.
    std::vector<std::thread::id> sending_threads() const
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    bool on_line() const
    {
        std::lock_guard lock(mutex_);
        return on_line_ > 0;
    }

    // For the fakes below.
    void port_made()
    {
        std::lock_guard lock(mutex_);
        ++ports_;
    }
    void port_gone()
    {
        {
            std::lock_guard lock(mutex_);
            --ports_;
        }
        changed_.notify_all();
    }
    void opened(const SerialSettings& settings)
    {
        note(QStringLiteral("open"));
        std::lock_guard lock(mutex_);
        settings_ = settings;
    }
    std::size_t take_incoming(std::span<std::uint8_t> into, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        ++reads_;
        changed_.notify_all(); // a reader back for more
        changed_.wait_for(lock, wait, [&] { return !incoming_.empty() || gone_; });
        if (gone_) {
            ++failed_reads_;
            changed_.notify_all();
            throw DeviceGone(QStringLiteral("Input/output error"));
        }
        const std::size_t count = std::min(into.size(), incoming_.size());
        std::copy_n(incoming_.begin(), count, into.begin());
        incoming_.erase(incoming_.begin(), incoming_.begin() + std::ptrdiff_t(count));
        if (count > 0 && incoming_.empty())
            reads_at_drain_ = reads_;
        return count;
    }
    void note(const QString& event)
    {
        std::lock_guard lock(mutex_);
        events_ << event;
        if (gone_ && event != QLatin1String("open") && event != QLatin1String("close"))
            throw DeviceGone(QStringLiteral("Input/output error"));
    }
    // Puts `bytes` on the line: they take the wire's time, and the hold; then they reach the far end.
    void carry(std::vector<std::uint8_t> bytes, std::chrono::microseconds line_time)
    {
        std::unique_lock lock(mutex_);
        ++on_line_;
        ++put_on_line_;
        changed_.notify_all();
        const auto start = Clock::now();
        if (line_time.count() > 0)
            changed_.wait_until(lock, start + line_time, [] { return false; });
        const int ticket = let_go_;
        const bool let = changed_.wait_until(lock, start + drain_limit, [&] { return !held_ || let_go_ != ticket; });
        --on_line_;
        changed_.notify_all();
        if (!let || wedged_)
            throw DMXError("Operation timed out");
        frames_.push_back(std::move(bytes));
        times_.push_back(Clock::now());
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool wedged_ = false;
    bool gone_ = false;
    int let_go_ = 0;
    int on_line_ = 0;
    int put_on_line_ = 0;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::vector<Clock::time_point> times_;
    std::vector<std::thread::id> threads_;
    QStringList events_;
    std::vector<std::uint8_t> incoming_;
    int reads_ = 0;
    int reads_at_drain_ = 0; // the read that took the last byte fed
    int failed_reads_ = 0;
    int ports_ = 0;
    SerialSettings settings_;
};

// A serial port on a wire: a write queues the bytes, the drain puts them on the line.
class WireSerialPort final : public SerialPort {
public:
    explicit WireSerialPort(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) { wire_->port_made(); }
    ~WireSerialPort() override { wire_->port_gone(); }

    void open(const QString&, const SerialSettings& settings) override
    {
        wire_->opened(settings);
        open_ = true;
    }
    bool is_open() const override { return open_; }
    void write(std::span<const std::uint8_t> bytes) override
    {
        wire_->note(QStringLiteral("write"));
        queued_.insert(queued_.end(), bytes.begin(), bytes.end());
    }
    void drain() override
    {
        wire_->note(QStringLiteral("drain"));
        std::vector<std::uint8_t> bytes = std::move(queued_);
        queued_.clear();
        const double seconds = wire_->bytes_per_second > 0 ? double(bytes.size()) / wire_->bytes_per_second : 0.0;
        wire_->carry(std::move(bytes), std::chrono::microseconds(static_cast<long long>(seconds * 1e6)));
    }
    void set_break(bool on) override
    {
        if (on)
            wire_->note(QStringLiteral("break"));
    }
    std::size_t read(std::span<std::uint8_t> into, std::chrono::milliseconds wait) override
    {
        return wire_->take_incoming(into, wait);
    }
    void close() override
    {
        wire_->note(QStringLiteral("close"));
        open_ = false;
    }

private:
    std::shared_ptr<Wire> wire_;
    std::vector<std::uint8_t> queued_;
    bool open_ = false;
};

inline SerialPortFactory wire_serial_factory(std::shared_ptr<Wire> wire)
{
    return [wire] { return std::make_unique<WireSerialPort>(wire); };
}

// A uDMX on a wire: each transfer takes the wire's transfer time, and the hold.
class WireUsbDevice final : public UsbDevice {
public:
    explicit WireUsbDevice(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    void open() override {}
    void set_default_configuration() override {}
    int control_transfer(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, std::span<const std::uint8_t> data,
                         unsigned) override
    {
        wire_->note(QStringLiteral("transfer"));
        wire_->carry({data.begin(), data.end()}, wire_->transfer_time);
        return int(data.size());
    }
    void close() noexcept override
    {
        try {
            wire_->note(QStringLiteral("close"));
        } catch (...) {
        }
    }

private:
    std::shared_ptr<Wire> wire_;
};

class WireUsbBus final : public UsbBus {
public:
    explicit WireUsbBus(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
    bool available() const override { return true; }
    std::unique_ptr<UsbDevice> find_first(std::uint16_t vendor_id, std::uint16_t product_id) override
    {
        if (vendor_id != UDMX_VENDOR_ID || product_id != UDMX_PRODUCT_ID)
            return nullptr;
        return std::make_unique<WireUsbDevice>(wire_);
    }

private:
    std::shared_ptr<Wire> wire_;
};
