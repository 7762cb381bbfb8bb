// The benchmark program: the figures the README quotes.
//
//   tester_bench console            cost of one console line (append + repaint) and its memory
//   tester_bench window             redraw of all faders and overview labels; fader changes per
//                                   second, each sent as Art-Net to a receiver on 127.0.0.1
//   tester_bench sweep              SCAN at 10 ms: intervals between the frames a receiver on
//                                   127.0.0.1 sees, over 2,000 steps
//   tester_bench serial             Open DMX frames on a pseudo-terminal pair: send time, break
//                                   and mark after break, bytes received, CPU after unplugging
//   tester_bench discovery          device discovery over 32 listed ports and a USB search
//   tester_bench dmxcheck [RUNS]    dmxcheck set --artnet 127.0.0.1 --all 255: time to its frame
//                                   and to its exit, peak memory
//   tester_bench launch [RUNS]      launch to first pixels and memory after start, under Xvfb,
//                                   for tester_dmx and for a bare Qt window
//   tester_bench all                everything above
//
// Run it inside ../shared/tools/isolated under xvfb-run (see the README).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#ifdef TESTER_BENCH_LAUNCH
#include "Launch.h"
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <csignal>
#include <sys/wait.h>
extern char** environ;
#endif
#ifdef TESTER_BENCH_SERIAL
#include "SerialBench.h"
#endif
#include "config/DeviceDiscovery.h"
#include "config/OutputModes.h"
#include "drivers/ArtNetPacket.h"
#include "ui/DMXTester.h"
#include "ui/OutputConsole.h"
#include "app/RealPlatform.h"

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

// Heap bytes that each retained line costs, over a million lines (glibc's heap statistics).
double bytes_per_line()
{
#ifdef __GLIBC__
    constexpr int LINES = 1'000'000;
    OutputConsole console;
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < LINES; ++i)
        console.append_line(console_line(i), false);
    const auto after = mallinfo2().uordblks;
    return double(after - before) / LINES;
#else
    return 0;
#endif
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

// The whole window on screen, sending Art-Net to 127.0.0.1.
DMXTester* open_art_net_window()
{
    auto* window = new DMXTester(real_platform());
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    window->config().main_category = MODE_ARTNET;
    window->config().artnet_ip = QStringLiteral("127.0.0.1");
    window->apply_driver_config();
    return window;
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
    DMXTester* window = open_art_net_window();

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

// An Art-Net node on its own thread: when each frame arrived, and which channel it lit.
class SweepNode {
public:
    explicit SweepNode(int frames) : wanted_(frames)
    {
        thread_ = std::thread([this] {
            QUdpSocket socket;
            if (!socket.bind(QHostAddress::LocalHost, ARTNET_PORT)) {
                failed_ = true;
                return;
            }
            ready_ = true;
            while (int(arrivals_.size()) < wanted_ && !stop_) {
                if (!socket.waitForReadyRead(100))
                    continue;
                while (socket.hasPendingDatagrams()) {
                    const QByteArray data = socket.receiveDatagram().data();
                    const auto now = std::chrono::steady_clock::now();
                    const int lit = int(data.indexOf(char(255), ARTDMX_HEADER_SIZE)) - ARTDMX_HEADER_SIZE;
                    std::lock_guard lock(mutex_);
                    arrivals_.push_back({now, lit});
                }
            }
            done_ = true;
        });
        while (!ready_ && !failed_)
            std::this_thread::yield();
        if (failed_)
            throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    }
    ~SweepNode()
    {
        stop_ = true;
        thread_.join();
    }
    bool done() const { return done_; }
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> arrivals()
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    int wanted_;
    std::mutex mutex_;
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> arrivals_;
    std::atomic<bool> ready_{false}, failed_{false}, done_{false}, stop_{false};
    std::thread thread_;
};

void bench_sweep()
{
    constexpr int STEPS = 2000;
    SweepNode node(STEPS + 1);
    DMXTester* window = open_art_net_window();
    window->scan_delay_entry->setText(QStringLiteral("10"));
    window->toggle_scan();
    while (!node.done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window->toggle_scan();
    window->close();

    const auto arrivals = node.arrivals();
    std::vector<double> intervals;
    int out_of_order = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        intervals.push_back(std::chrono::duration<double, std::milli>(arrivals[i].first - arrivals[i - 1].first).count());
        out_of_order += arrivals[i].second != (arrivals[i - 1].second + 1) % CHANNELS;
    }
    std::sort(intervals.begin(), intervals.end());
    std::printf("sweep at 10 ms: %zu steps, interval median %.2f ms, 99th percentile %.2f ms, max %.2f ms; "
                "first channel %d, frames out of order %d\n",
                intervals.size(), intervals[intervals.size() / 2], intervals[intervals.size() * 99 / 100],
                intervals.back(), arrivals.front().second + 1, out_of_order);
}

// Discovery over 32 listed ports and a USB search. The listing and the bus answer at once, so the
// figure is the tester's own work: classifying, labelling, building the records.
void bench_discovery()
{
    class ListedPorts final : public PortLister {
    public:
        void list_ports(const Visit& visit) override
        {
            for (int i = 0; i < 32; ++i)
                visit({QStringLiteral("/dev/ttyUSB%1").arg(i), QStringLiteral("USB-Serial Controller %1").arg(i),
                       QStringLiteral("Prolific Technology Inc."), QStringLiteral("USB VID:PID=067B:2303 SER=%1").arg(i)});
        }
    } ports;
    class QuietBus final : public UsbBus {
    public:
        bool available() const override { return true; }
        std::unique_ptr<UsbDevice> find_first(std::uint16_t, std::uint16_t) override { return nullptr; }
    } bus;

    constexpr int RUNS = 2000;
    std::vector<double> costs;
    std::size_t found = 0;
    const LogSink silent = [](const QString&, bool) {};
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        found += scan_usb_dmx_devices(&ports, &bus, silent).size();
        costs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(costs.begin(), costs.end());
    std::printf("discovery of 32 serial ports and a USB search, own work: median %.3f ms, 99th percentile %.3f ms "
                "(%zu records a scan)\n",
                costs[costs.size() / 2], costs[costs.size() * 99 / 100], found / RUNS);

    // The same scan on this machine's real facilities, for comparison.
    Platform platform = real_platform();
    const auto start = std::chrono::steady_clock::now();
    const auto real = scan_usb_dmx_devices(platform.port_lister.get(), platform.has_usb() ? platform.usb.get() : nullptr, silent);
    const auto again = std::chrono::steady_clock::now();
    scan_usb_dmx_devices(platform.port_lister.get(), platform.has_usb() ? platform.usb.get() : nullptr, silent);
    const auto end = std::chrono::steady_clock::now();
    std::printf("discovery on this machine (%zu found): first %.2f ms (libusb starts), then %.2f ms\n", real.size(),
                std::chrono::duration<double, std::milli>(again - start).count(),
                std::chrono::duration<double, std::milli>(end - again).count());
}

#ifdef Q_OS_UNIX
// dmxcheck set --artnet 127.0.0.1 --all 255: from the start of the process to its frame at a node
// on 127.0.0.1, and to its exit; and the most memory it held.
void bench_dmxcheck(int runs)
{
    QUdpSocket node;
    if (!node.bind(QHostAddress::LocalHost, ARTNET_PORT))
        throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    const std::string program = QDir(QCoreApplication::applicationDirPath()).filePath("dmxcheck").toStdString();
    const auto start_dmxcheck = [&](std::vector<const char*> options) {
        std::vector<char*> arguments{const_cast<char*>(program.c_str())};
        for (const char* option : options)
            arguments.push_back(const_cast<char*>(option));
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawn(&child, program.c_str(), &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed != 0)
            throw std::runtime_error("cannot start " + program);
        return child;
    };
    const auto await_frame = [&] {
        if (!node.waitForReadyRead(5000))
            throw std::runtime_error("no frame from dmxcheck");
        while (node.hasPendingDatagrams())
            node.receiveDatagram();
    };

    std::vector<double> to_frame, to_exit;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = start_dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "255"});
        await_frame();
        const auto framed = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(child, &status, 0);
        const auto ended = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("dmxcheck failed");
        to_frame.push_back(std::chrono::duration<double, std::milli>(framed - start).count());
        to_exit.push_back(std::chrono::duration<double, std::milli>(ended - start).count());
    }

    // The most memory the same command holds, read once its frame is out: the same run held open for
    // a moment. (A spawned child's own rusage would count the parent's memory from before its exec.)
    const pid_t held = start_dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "2"});
    await_frame();
    QFile status(QStringLiteral("/proc/%1/status").arg(held));
    double peak_mb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak_mb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    kill(held, SIGINT);
    waitpid(held, nullptr, 0);

    std::printf("dmxcheck set --artnet 127.0.0.1 --all 255 (%d runs): frame at the node after median %.1f ms, exit after "
                "median %.1f ms (max %.1f ms); peak resident memory %.1f MB\n",
                runs, median(to_frame), median(to_exit), *std::max_element(to_exit.begin(), to_exit.end()), peak_mb);
}
#endif

void bench_launch(int runs)
{
#ifndef TESTER_BENCH_LAUNCH
    (void)runs;
    throw std::runtime_error("launch time is measured on an X server only");
#else
    const QString dir = QCoreApplication::applicationDirPath();
    for (const char* name : {"tester_dmx", "empty_window"}) {
        const LaunchFigures figures = measure_launch(QDir(dir).filePath(name).toStdString(), runs);
        std::printf("%-12s launch to first pixels: median %6.1f ms (min %.1f, max %.1f, %d runs); RSS after start %.1f MB\n",
                    name, figures.median_ms, figures.min_ms, figures.max_ms, runs, figures.rss_mb);
    }
#endif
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
        if (mode == "sweep" || mode == "all")
            bench_sweep();
        if (mode == "serial" || mode == "all") {
#ifdef TESTER_BENCH_SERIAL
            bench_serial();
#else
            std::fprintf(stderr, "tester_bench: the serial part runs on Linux only\n");
#endif
        }
        if (mode == "discovery" || mode == "all")
            bench_discovery();
        if (mode == "dmxcheck" || mode == "all") {
#ifdef Q_OS_UNIX
            bench_dmxcheck(runs);
#else
            std::fprintf(stderr, "tester_bench: the dmxcheck part runs on Unix only\n");
#endif
        }
        if (mode == "launch" || mode == "all")
            bench_launch(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tester_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
