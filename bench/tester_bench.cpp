// The benchmark program: the figures the README quotes.
//
//   tester_bench console            cost of one console line (append + repaint) and its memory
//   tester_bench window             redraw of all faders and overview labels; fader changes per
//                                   second, each sent as Art-Net to a receiver on 127.0.0.1
//   tester_bench launch [RUNS]      launch to first pixels and memory after start, under Xvfb,
//                                   for tester_dmx and for a bare Qt window
//   tester_bench all                everything above
//
// Run it inside ../shared/tools/isolated under xvfb-run (see the README).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <malloc.h>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <vector>

#include "Launch.h"
#include "config/OutputModes.h"
#include "drivers/ArtNetPacket.h"
#include "ui/DMXTester.h"
#include "ui/OutputConsole.h"
#include "ui/RealPlatform.h"

namespace {

QString console_line(int i)
{
    return i % 97 == 0 ? QStringLiteral("Error sending DMX: [Errno 101] Network is unreachable")
                       : QStringLiteral("Channel %1 = %2").arg(i % 512 + 1, 3, 10, QLatin1Char('0')).arg(i % 256);
}

// Microseconds per appended line, repaint and flush to the screen included, with `lines` lines already in the console.
double append_cost_us(int lines)
{
    OutputConsole console;
    console.resize(1180, console.sizeHint().height());
    console.show();
    QApplication::processEvents();
    for (int i = 0; i < lines; ++i)
        console.append_line(console_line(i), false);
    console.repaint();

    constexpr int MEASURED = 3000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < MEASURED; ++i) {
        console.append_line(console_line(lines + i), i % 97 == 0);
        QApplication::processEvents(); // paints what changed and puts it on screen
    }
    return double(timer.nsecsElapsed()) / 1000.0 / MEASURED;
}

// Heap bytes that each retained line costs, over a million lines.
double bytes_per_line()
{
    constexpr int LINES = 1'000'000;
    OutputConsole console;
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < LINES; ++i)
        console.append_line(console_line(i), false);
    const auto after = mallinfo2().uordblks;
    return double(after - before) / LINES;
}

void bench_console()
{
    const double at_10k = append_cost_us(10'000);
    const double at_100k = append_cost_us(100'000);
    std::printf("console append + repaint at  10,000 lines: %8.1f us\n", at_10k);
    std::printf("console append + repaint at 100,000 lines: %8.1f us  (%.2f x the cost at 10,000)\n", at_100k,
                at_100k / at_10k);
    std::printf("console memory per retained line:          %8.1f bytes\n", bytes_per_line());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Collects, on 127.0.0.1:6454, the frames the window sends. It is drained between changes, on the
// same thread, so its cost counts against the window's figure.
class LoopbackNode {
public:
    LoopbackNode()
    {
        if (!socket_.bind(QHostAddress::LocalHost, ARTNET_PORT))
            throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    }
    int drain(int wait_ms = 0)
    {
        while (socket_.hasPendingDatagrams() || (wait_ms > 0 && socket_.waitForReadyRead(wait_ms))) {
            socket_.receiveDatagram();
            ++received_;
        }
        return received_;
    }

private:
    QUdpSocket socket_;
    int received_ = 0;
};

void bench_window()
{
    LoopbackNode node;
    auto* window = new DMXTester(real_platform());
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    window->config().main_category = MODE_ARTNET;
    window->config().artnet_ip = QStringLiteral("127.0.0.1");
    window->apply_driver_config();

    // Every level changes on every redraw.
    std::vector<double> redraws;
    for (int round = 0; round < 200; ++round) {
        for (int ch = 0; ch < CHANNELS; ++ch)
            window->channel_values()[static_cast<std::size_t>(ch)] =
                static_cast<std::uint8_t>((round % 2) ? 0 : 1 + (ch + round) % 255);
        QElapsedTimer timer;
        timer.start();
        window->update_faders();
        window->update_channel_labels();
        QApplication::processEvents();
        redraws.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("redraw of all 512 faders and overview labels, repaint included: median %.2f ms, max %.2f ms\n",
                median(redraws), *std::max_element(redraws.begin(), redraws.end()));

    // A fast drag over the faders in view: one change, one frame, one console line, one repaint.
    constexpr int CHANGES = 20000;
    const int before = node.drain();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < CHANGES; ++i) {
        window->on_fader_move(i % 30, (i * 7) % 256);
        QApplication::processEvents();
        node.drain();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const int received = node.drain(200) - before;
    std::printf("fader changes: %.0f per second over %d changes (%.1f us each); the node received %d of %d frames\n",
                CHANGES / seconds, CHANGES, seconds * 1e6 / CHANGES, received, CHANGES);
    window->close();
}

void bench_launch(int runs)
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const char* name : {"tester_dmx", "empty_window"}) {
        const LaunchFigures figures = measure_launch(QDir(dir).filePath(name).toStdString(), runs);
        std::printf("%-12s launch to first pixels: median %6.1f ms (min %.1f, max %.1f, %d runs); RSS after start %.1f MB\n",
                    name, figures.median_ms, figures.min_ms, figures.max_ms, runs, figures.rss_mb);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    QApplication app(argc, argv);
    try {
        if (mode == "console" || mode == "all")
            bench_console();
        if (mode == "window" || mode == "all")
            bench_window();
        if (mode == "launch" || mode == "all")
            bench_launch(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tester_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
