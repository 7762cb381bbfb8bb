// The cost of keeping a line alive: the window idle on an Open DMX output (a pseudo-terminal pair,
// a frame every 800 ms) against the same window idle with no output, each for the same time.

#include <QApplication>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "BenchSupport.h"
#include "PtyPair.h"
#include "drivers/BreakFramedDriver.h"
#include "platform/QtSerialPort.h"
#include "ui/DMXTester.h"

void bench_keepalive(int seconds)
{
    std::printf("keep-alive (%d s idle each)\n", seconds);
    PtyPair pty;
    if (!pty.ok())
        throw std::runtime_error("cannot open a pseudo-terminal pair");
    auto* window = new DMXTester(platform_without_devices());
    window->show();
    QApplication::processEvents();

    const double bare = idle_cpu_ms(seconds);

    window->control().set_driver(std::make_unique<BreakFramedDriver>(make_qt_serial_port, pty.port_name()));
    window->all_on();
    QByteArray received;
    const int expected = seconds * 1000 / int(BREAK_FRAMED_KEEPALIVE.count());
    std::thread reader([&] { received = pty.read((expected + 1) * (CHANNELS + 1), (seconds + 5) * 1000); });
    const double kept = idle_cpu_ms(seconds);
    window->close();
    reader.join();

    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, idle with a break-framed output", kept * per_core, "%", "idle without an output", bare * per_core);
    std::printf("  frames at the far end: %lld (one every %lld ms expected: about %d)\n",
                static_cast<long long>(received.size() / (CHANNELS + 1)), static_cast<long long>(BREAK_FRAMED_KEEPALIVE.count()),
                expected + 1);
}
