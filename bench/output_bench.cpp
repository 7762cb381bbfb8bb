// Output off the window's thread, on lines that take their time (the wire-speed fakes: Open DMX at
// 250 kbaud, an Enttec Pro at 57600 baud, a uDMX whose transfer takes 20 ms). A fader moves at
// 1,000 changes a second; measured: the longest stall of the window's event loop, beside a bare
// event loop's and the same window's without an output, all in this run; from the last change to
// the final look on the line, against one frame's time; the idle window's processor time keeping
// an Open DMX line alive. "Caller's thread" is the same window sending each frame synchronously,
// as every output did before it had a sender of its own.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

#include "BenchSupport.h"
#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/UDMXDriver.h"
#include "support/WireFakes.h"
#include "ui/DMXTester.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CHANGES = 2000; // two seconds at 1,000 changes a second
// On the caller's thread each change waits for its frame: fewer show the same stall.
constexpr int CHANGES_ON_CALLER = 50;
// Each longest stall is the median of this many runs' longest: one run's maximum is mostly noise.
constexpr int REPEATS = 3;
constexpr int FADER = 3;

struct Line {
    const char* name;
    double frame_ms;  // one frame's time on this line
    int first_channel; // where channel 1 sits in what reaches the far end
    std::function<std::unique_ptr<BaseDMXDriver>(const std::shared_ptr<Wire>&)> make;
    std::function<void(Wire&)> set_up;
};

const std::vector<Line>& lines()
{
    static const std::vector<Line> all{
        {"Open DMX, 250 kbaud", 513 / BREAK_FRAMED_BYTES_PER_SECOND * 1000, 1,
         [](const std::shared_ptr<Wire>& wire) {
             return std::make_unique<BreakFramedDriver>(wire_serial_factory(wire), QStringLiteral("bench"), [](auto) {});
         },
         [](Wire& wire) { wire.bytes_per_second = BREAK_FRAMED_BYTES_PER_SECOND; }},
        {"Enttec Pro, 57600 baud", 518 / ENTTEC_BYTES_PER_SECOND * 1000, 5,
         [](const std::shared_ptr<Wire>& wire) { return std::make_unique<EnttecProDriver>(wire_serial_factory(wire), QStringLiteral("bench")); },
         [](Wire& wire) { wire.bytes_per_second = ENTTEC_BYTES_PER_SECOND; }},
        {"uDMX, 20 ms transfers", 20, 0,
         [](const std::shared_ptr<Wire>& wire) { return std::make_unique<UDMXDriver>(std::make_shared<WireUsbBus>(wire)); },
         [](Wire& wire) { wire.transfer_time = std::chrono::milliseconds(20); }},
    };
    return all;
}

DMXTester* open_window(bool output_threads)
{
    Platform platform = platform_without_devices();
    platform.output_threads = output_threads;
    auto* window = new DMXTester(std::move(platform));
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    return window;
}

void move_fader(DMXTester& window, int step) { window.on_fader_move(FADER, step % 256); }

// The window's fader moving on `line`; the stall, and the time from the last change until the
// final look had left the line (nothing: the frame went out before the change returned).
struct Run {
    double stall_ms = 0;
    double change_ms = 0;
    std::optional<double> final_look_ms;
};

Run median_stall(const std::function<void(int)>& change)
{
    std::vector<double> stalls, changes;
    for (int i = 0; i < REPEATS; ++i) {
        double longest_change = 0;
        stalls.push_back(longest_wait_ms(change, CHANGES, &longest_change));
        changes.push_back(longest_change);
    }
    return {median(stalls), median(changes), std::nullopt};
}

Run run_on(DMXTester& window, const Line& line, int changes)
{
    auto wire = std::make_shared<Wire>();
    line.set_up(*wire);
    window.control().set_driver(line.make(wire));
    Run run;
    Clock::time_point last_change{};
    run.stall_ms = longest_wait_ms(
        [&](int step) {
            move_fader(window, step);
            last_change = Clock::now();
        },
        changes, &run.change_ms);
    const int final_level = (changes - 1) % 256;
    const std::size_t channel = std::size_t(line.first_channel + FADER);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const auto frames = wire->frames();
        if (!frames.empty() && frames.back()[channel] == final_level && !wire->on_line()) {
            const auto left = wire->frame_times().back();
            if (left > last_change)
                run.final_look_ms = std::chrono::duration<double, std::milli>(left - last_change).count();
            break;
        }
        if (waited.elapsed() > 5000)
            throw std::runtime_error(std::string("the final look never reached the line: ") + line.name);
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    window.control().close_driver();
    return run;
}

} // namespace

void bench_output(int seconds)
{
    std::printf("output on lines that take their time (%d changes at 1,000 a second, longest stall the median of %d "
                "runs; %d s idle)\n",
                CHANGES, REPEATS, seconds);
    const double bare = median_stall([](int) {}).stall_ms;
    DMXTester* threaded = open_window(true);
    DMXTester* on_caller = open_window(false);
    const Run no_output = median_stall([&](int step) { move_fader(*threaded, step); });
    print_figure("longest stall, the window without an output", no_output.stall_ms, "ms", "bare event loop", bare);
    std::printf("    longest change as the window handles it: %.3f ms\n", no_output.change_ms);
    for (const Line& line : lines()) {
        std::vector<double> stalls, changes, final_looks;
        for (int i = 0; i < REPEATS; ++i) {
            const Run run = run_on(*threaded, line, CHANGES);
            stalls.push_back(run.stall_ms);
            changes.push_back(run.change_ms);
            if (run.final_look_ms)
                final_looks.push_back(*run.final_look_ms);
        }
        const Run own{median(stalls), median(changes),
                      final_looks.empty() ? std::nullopt : std::optional<double>(median(final_looks))};
        const Run before = run_on(*on_caller, line, CHANGES_ON_CALLER);
        std::printf("  %s (a frame takes %.1f ms)\n", line.name, line.frame_ms);
        print_figure("  longest stall, output on its own thread", own.stall_ms, "ms", "bare event loop", bare);
        print_figure("  longest change as the window handles it", own.change_ms, "ms", "without an output",
                     no_output.change_ms);
        print_figure("  longest stall, output on the caller's thread", before.stall_ms, "ms", "bare event loop", bare);
        if (own.final_look_ms)
            print_figure("  last change to the final look on the line", *own.final_look_ms, "ms", "one frame",
                         line.frame_ms);
    }

    // Idle, keeping an Open DMX line alive (a frame every 800 ms): the output's thread against the
    // window's timer sending on the window's thread.
    const Line& open_dmx = lines().front();
    double idle[2] = {};
    DMXTester* windows[2] = {threaded, on_caller};
    for (int i = 0; i < 2; ++i) {
        auto wire = std::make_shared<Wire>();
        open_dmx.set_up(*wire);
        windows[i]->control().set_driver(open_dmx.make(wire));
        windows[i]->all_on();
        idle[i] = idle_cpu_ms(seconds);
        windows[i]->control().close_driver();
    }
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, idle keeping Open DMX alive, own thread", idle[0] * per_core, "%", "on the caller's thread",
                 idle[1] * per_core);
    delete threaded;
    delete on_caller;
}
