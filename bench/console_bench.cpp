// The console: what one line costs to append and show as the console grows, against a bare repaint
// of a widget of the same size; and what each retained line costs in memory, against the same
// lines kept as a list of strings.

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "BenchSupport.h"
#include "ui/OutputConsole.h"

namespace {

constexpr int MEASURED = 3000;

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

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < MEASURED; ++i) {
        console.append_line(console_line(lines + i), i % 97 == 0);
        QApplication::processEvents(); // paints what changed and puts it on screen
    }
    return double(timer.nsecsElapsed()) / 1000.0 / MEASURED;
}

// The same loop on a widget of the console's size that only fills itself.
double bare_repaint_us()
{
    BareWidget bare;
    bare.resize(1180, OutputConsole().sizeHint().height());
    bare.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < MEASURED; ++i) {
        bare.update();
        QApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1000.0 / MEASURED;
}

#ifdef __GLIBC__
template <typename Keep>
double heap_bytes_per_line(Keep keep)
{
    constexpr int LINES = 1'000'000;
    const auto before = mallinfo2().uordblks;
    keep(LINES);
    const auto after = mallinfo2().uordblks;
    return double(after - before) / LINES;
}
#endif

} // namespace

void bench_console(int)
{
    std::printf("console\n");
    const double bare = bare_repaint_us();
    const double at_10k = append_cost_us(10'000);
    const double at_100k = append_cost_us(100'000);
    print_figure("append + repaint at 10,000 lines", at_10k, "us", "bare repaint", bare);
    print_figure("append + repaint at 100,000 lines", at_100k, "us", "bare repaint", bare);
#ifdef __GLIBC__
    double ours = 0, list = 0;
    {
        OutputConsole console;
        ours = heap_bytes_per_line([&](int lines) {
            for (int i = 0; i < lines; ++i)
                console.append_line(console_line(i), false);
        });
    }
    {
        QStringList lines;
        list = heap_bytes_per_line([&](int count) {
            for (int i = 0; i < count; ++i)
                lines << console_line(i);
        });
    }
    print_figure("memory per retained line", ours, "B", "QStringList", list);
#endif
}
