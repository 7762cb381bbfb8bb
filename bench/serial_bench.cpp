#include "SerialBench.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "../tests/support/PtyPair.h"
#include "control/ChannelControl.h"
#include "drivers/BreakFramedDriver.h"
#include "core/DMXError.h"
#include "platform/QtSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

// The real port, with the moments around each call that switches the break or writes.
struct CallTimes {
    std::vector<double> break_us; // from the return of "break on" to the call of "break off"
    std::vector<double> mark_us;  // from the return of "break off" to the call of the write
};

class TimedPort final : public SerialPort {
public:
    TimedPort(std::unique_ptr<SerialPort> real, CallTimes& times) : real_(std::move(real)), times_(times) {}

    void open(const QString& name, const SerialSettings& settings) override { real_->open(name, settings); }
    bool is_open() const override { return real_->is_open(); }
    void write(std::span<const std::uint8_t> bytes) override
    {
        times_.mark_us.push_back(Micros(Clock::now() - break_off_done_).count());
        real_->write(bytes);
    }
    void drain() override { real_->drain(); }
    void set_break(bool on) override
    {
        if (on) {
            real_->set_break(true);
            break_on_done_ = Clock::now();
        } else {
            times_.break_us.push_back(Micros(Clock::now() - break_on_done_).count());
            real_->set_break(false);
            break_off_done_ = Clock::now();
        }
    }
    void close() override { real_->close(); }

private:
    std::unique_ptr<SerialPort> real_;
    CallTimes& times_;
    Clock::time_point break_on_done_, break_off_done_;
};

double percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

double min_of(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

} // namespace

void bench_serial()
{
    constexpr int FRAMES = 1000;
    constexpr int FRAME_BYTES = CHANNELS + 1;
    PtyPair pty;
    if (!pty.ok())
        throw std::runtime_error("cannot open a pseudo-terminal pair");

    CallTimes times;
    ChannelControl control([](const QString& message, bool is_error) {
        if (is_error)
            std::fprintf(stderr, "  console: %s\n", qPrintable(message));
    });
    control.driver = std::make_unique<OpenDMXDriver>(
        [&times] { return std::make_unique<TimedPort>(make_qt_serial_port(), times); }, pty.port_name());

    QByteArray received;
    std::thread reader([&] { received = pty.read(FRAMES * FRAME_BYTES, 20'000); });

    std::vector<double> send_ms;
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (int i = 0; i < CHANNELS; ++i)
            control.channel_values[i] = static_cast<std::uint8_t>(frame + i);
        const auto start = Clock::now();
        control.driver->send(control.channel_values);
        send_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    reader.join();

    int wrong_frames = 0;
    for (int frame = 0; frame < FRAMES && (frame + 1) * FRAME_BYTES <= received.size(); ++frame) {
        const char* bytes = received.constData() + frame * FRAME_BYTES;
        bool right = bytes[0] == 0;
        for (int i = 0; i < CHANNELS && right; ++i)
            right = static_cast<std::uint8_t>(bytes[i + 1]) == static_cast<std::uint8_t>(frame + i);
        wrong_frames += right ? 0 : 1;
    }
    // Times are the first frame's open excluded: it opens the port.
    send_ms.erase(send_ms.begin());

    std::printf("serial (Open DMX on a pseudo-terminal, %d frames): send median %.3f ms, 99th percentile %.3f ms, max %.3f ms\n",
                FRAMES, percentile(send_ms, 50), percentile(send_ms, 99), *std::max_element(send_ms.begin(), send_ms.end()));
    std::printf("  break as achieved: min %.1f us, median %.1f us, 99th percentile %.1f us\n", min_of(times.break_us),
                percentile(times.break_us, 50), percentile(times.break_us, 99));
    std::printf("  mark after break as achieved: min %.1f us, median %.1f us, 99th percentile %.1f us\n",
                min_of(times.mark_us), percentile(times.mark_us, 50), percentile(times.mark_us, 99));
    std::printf("  bytes at the far end: %lld of %d, frames with wrong bytes: %d\n", static_cast<long long>(received.size()),
                FRAMES * FRAME_BYTES, wrong_frames);

    // Unplugged: the far end goes; the window's event loop runs for two seconds with the port open
    // and the line refresh armed (its one refresh fails quietly and stops).
    control.send_dmx(0, control.channel_values[0]);
    pty.close_far_end();
    const double cpu_before = cpu_ms();
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu_after = cpu_ms();
    QString next_frame = QStringLiteral("(no error)");
    try {
        control.driver->send(control.channel_values);
    } catch (const DMXError& error) {
        next_frame = error.message();
    }
    std::printf("  after the far end closed: CPU %.1f ms in 2 s, refresh still armed: %s, next frame: \"%s\"\n",
                cpu_after - cpu_before, control.time_to_keep_alive() ? "yes" : "no", qPrintable(next_frame));
    control.close_driver();
}
