/*
 * Gives the benchmarks their clocks, their statistics and the windows they measure. The two
 * functions that return a longest wait run a local event loop while a WaitProbe thread posts
 * time-stamped calls to qApp, and they keep the largest delay seen. The probe's callback and the
 * timers' callbacks both run on the application's thread, so they share plain locals without a
 * lock. An application object must therefore exist, and these functions must be called on its
 * thread.
 */
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QNetworkDatagram>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "app/RealPlatform.h"
#include "output/OutputConfig.h"
#include "protocol/ArtNetPacket.h"
#include "ui/DMXTester.h"

// With an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4 gives
// index 4 * 50 / 100 = 2, so 3.
double median(std::vector<double> values) { return percentile(std::move(values), 50); }

double percentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is rounded down and held to the last element: the 99th percentile of 10 values is
    // index 9, while 100 percent of 4 values would be index 4 and is held to 3.
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

double cpu_ms()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds both become milliseconds: 1 s and 500,000 µs make 1,500 ms. The
    // figure covers the threads of the whole process, so only differences between two calls mean
    // anything for one stretch of work.
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
#else
    return 0;
#endif
}

void print_figure(const char* what, double value, const char* unit, const char* baseline, double baseline_value)
{
    // A baseline of zero prints a ratio of 0.00 instead of dividing by it.
    std::printf("  %-46s %10.3f %-4s | baseline, %s: %.3f %s | ratio %.2f\n", what, value, unit, baseline, baseline_value,
                unit, baseline_value != 0 ? value / baseline_value : 0.0);
}

void BareWidget::paintEvent(QPaintEvent* event) { QPainter(this).fillRect(event->rect(), QColor(0x0d, 0x0e, 0x11)); }

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    paints += event->type() == QEvent::Paint ? 1 : 0;
    // False lets the event go on to the widget, so counting does not stop the painting.
    return false;
}

DMXTester* open_art_net_window()
{
    auto* window = new DMXTester(real_platform());
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    window->config().choose_artnet(ArtNetChoice{QStringLiteral("127.0.0.1"), 1});
    return window;
}

// `change` gets the numbers 0 to changes - 1, and the loop ends from within the last one's
// timeout. `changes` must be at least 1, because the count is compared only after it has been
// raised.
double longest_wait_ms(const std::function<void(int)>& change, int changes, double* longest_change)
{
    double longest = 0;
    QEventLoop loop;
    const WaitProbe probe([&](double waited) { longest = std::max(longest, waited); });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    int done = 0;
    tick.callOnTimeout([&] {
        const auto now = std::chrono::steady_clock::now();
        change(done);
        // The value is only ever raised, so the caller must set it before the call; a figure left
        // from an earlier run would stay if it is larger.
        if (longest_change)
            *longest_change = std::max(*longest_change, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count());
        if (++done == changes)
            loop.quit();
    });
    tick.start();
    loop.exec();
    return longest;
}

double longest_wait_while(const std::function<bool()>& going, double limit_ms, double* ran_ms)
{
    double longest = 0;
    QEventLoop loop;
    const WaitProbe probe([&](double waited) { longest = std::max(longest, waited); });
    QElapsedTimer clock;
    clock.start();
    QTimer look;
    look.callOnTimeout([&] {
        // The condition is looked at about once a millisecond, so the loop can run slightly past
        // its end or past the limit. The time really taken goes to `ran_ms`.
        if (!going() || double(clock.elapsed()) >= limit_ms)
            loop.quit();
    });
    look.start(1);
    loop.exec();
    *ran_ms = double(clock.elapsed());
    return longest;
}

WaitProbe::WaitProbe(std::function<void(double)> taken)
{
    // The thread starts in the body, once the members it reads are set up. It takes its own copy
    // of the shared flag, since a posted call can still be queued when the probe itself is gone.
    thread_ = std::thread([this, taken = std::move(taken), counting = counting_] {
        // The fixed seed gives the same sequence of pauses in each run.
        std::mt19937 random(20270103);
        std::uniform_int_distribution<int> pause_us(500, 1500);
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
            // The stamp is taken before posting, so the wait includes the posting itself and the
            // loop's wake-up: posted at 10.0 ms and run at 12.5 ms counts as 2.5 ms.
            const auto posted = std::chrono::steady_clock::now();
            QMetaObject::invokeMethod(
                qApp,
                [posted, taken, counting] {
                    if (*counting)
                        taken(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count());
                },
                Qt::QueuedConnection);
        }
    });
}

WaitProbe::~WaitProbe()
{
    *counting_ = false;
    // Counting has been switched off by now, so calls still queued no longer reach `taken`, whose
    // references may be to locals about to go. The join then waits for the thread to finish the
    // pause it is in.
    stop_ = true;
    thread_.join();
}

double idle_cpu_ms(int seconds)
{
    const double before = cpu_ms();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return cpu_ms() - before;
}

LoopbackNode::LoopbackNode(quint16 port)
{
    if (!socket_.bind(QHostAddress::LocalHost, port))
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(port) + " for the receiver");
}

int LoopbackNode::drain(int wait_ms)
{
    // With a wait of 0 only what is already pending is taken. Above 0 the call blocks until no
    // datagram has come for that long. The result is the total since construction, not this call's
    // share.
    while (socket_.hasPendingDatagrams() || (wait_ms > 0 && socket_.waitForReadyRead(wait_ms))) {
        socket_.receiveDatagram();
        ++received_;
    }
    return received_;
}

Platform platform_without_devices()
{
    Platform platform = real_platform();
    platform.port_lister.reset();
    platform.make_serial_port = nullptr;
    platform.usb.reset();
    return platform;
}

DMXTester* open_window_on(OutputKind kind)
{
    auto* window = new DMXTester(platform_without_devices());
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    // The category is stored first, since the handler gets no argument.
    window->config().main_category = kind;
    window->on_category_change();
    return window;
}
