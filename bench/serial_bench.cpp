// Open DMX frames through the real serial port on a pseudo-terminal pair: the cost of one send
// against a bare write of the same bytes and its drain on the same pair, the break and mark after
// break as achieved, every byte at the far end; then the CPU the process spends in the two seconds
// after the far end goes away under the open port.

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "PtyPair.h"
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
    std::size_t read(std::span<std::uint8_t> into, std::chrono::milliseconds wait) override { return real_->read(into, wait); }
    void close() override { real_->close(); }

private:
    std::unique_ptr<SerialPort> real_;
    CallTimes& times_;
    Clock::time_point break_on_done_, break_off_done_;
};

double min_of(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// A bare write of a frame's bytes to the port end and its drain, on a pair of its own.
std::vector<double> bare_writes(int frames)
{
    PtyPair pty;
    if (!pty.ok())
        throw std::runtime_error("cannot open a pseudo-terminal pair");
    QByteArray received;
    std::thread reader([&] { received = pty.read(frames * (CHANNELS + 1), 20'000); });
    const int fd = ::open(pty.port_name().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    std::vector<double> times;
    const std::vector<char> frame(CHANNELS + 1, 7);
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        if (::write(fd, frame.data(), frame.size()) < 0 || ::tcdrain(fd) != 0)
            break;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    reader.join();
    ::close(fd);
    return times;
}

} // namespace

void bench_serial(int)
{
    std::printf("serial\n");
    constexpr int FRAMES = 1000;
    constexpr int FRAME_BYTES = CHANNELS + 1;
    PtyPair pty;
    if (!pty.ok())
        throw std::runtime_error("cannot open a pseudo-terminal pair");

    CallTimes times;
    // The driver's own cost: its frames go out on this thread, as the bench hands them.
    ChannelControl control(
        [](const QString& message, bool is_error) {
            if (is_error)
                std::fprintf(stderr, "  console: %s\n", qPrintable(message));
        },
        {.output_threads = false});
    control.set_driver(std::make_unique<BreakFramedDriver>(
        [&times] { return std::make_unique<TimedPort>(make_qt_serial_port(), times); }, pty.port_name()));
    BaseDMXDriver& driver = *control.driver();

    QByteArray received;
    std::thread reader([&] { received = pty.read(FRAMES * FRAME_BYTES, 20'000); });

    std::vector<double> send_ms;
    for (int frame = 0; frame < FRAMES; ++frame) {
        for (int i = 0; i < CHANNELS; ++i)
            control.channel_values[i] = static_cast<std::uint8_t>(frame + i);
        const auto start = Clock::now();
        driver.send(control.channel_values);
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

    const std::vector<double> bare = bare_writes(FRAMES);
    print_figure("Open DMX send on a pty, median", median(send_ms), "ms", "bare write + drain", median(bare));
    print_figure("Open DMX send on a pty, 99th percentile", percentile(send_ms, 99), "ms", "bare write + drain",
                 percentile(bare, 99));
    std::printf("  break as achieved: min %.1f us, median %.1f us, 99th percentile %.1f us\n", min_of(times.break_us),
                percentile(times.break_us, 50), percentile(times.break_us, 99));
    std::printf("  mark after break as achieved: min %.1f us, median %.1f us, 99th percentile %.1f us\n",
                min_of(times.mark_us), percentile(times.mark_us, 50), percentile(times.mark_us, 99));
    std::printf("  bytes at the far end: %lld of %d, frames with wrong bytes: %d\n", static_cast<long long>(received.size()),
                FRAMES * FRAME_BYTES, wrong_frames);

    // Unplugged: the far end goes; the window's event loop runs for two seconds with the port open
    // and the keep-alive armed (its one keep-alive fails quietly and stops).
    control.send_dmx(0, control.channel_values[0]);
    pty.close_far_end();
    const double cpu_before = cpu_ms();
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu_after = cpu_ms();
    QString next_frame = QStringLiteral("(no error)");
    try {
        driver.send(control.channel_values);
    } catch (const DMXError& error) {
        next_frame = error.message();
    }
    std::printf("  after the far end closed: CPU %.1f ms in 2 s, keep-alive still armed: %s, next frame: \"%s\"\n",
                cpu_after - cpu_before, control.time_to_keep_alive() ? "yes" : "no", qPrintable(next_frame));
    control.close_driver();
}
