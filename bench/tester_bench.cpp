// The benchmark program: the figures the README quotes.
//
//   tester_bench console            cost of one console line (append + repaint) and its memory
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

#include "Launch.h"
#include "ui/OutputConsole.h"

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
        if (mode == "launch" || mode == "all")
            bench_launch(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tester_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
