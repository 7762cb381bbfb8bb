// Launch to first pixels under an X server, against a bare Qt window started in turns with it; and
// where a cold start goes, phase by phase.

#include "BenchSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>
#include <cstdio>

#include "app/RealPlatform.h"
#include "platform/StartUpWork.h"
#include "config/DeviceDiscovery.h"
#include "ui/DMXTester.h"
#include "ui/FlatStyle.h"
#include "ui/OutputConsole.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Points spread over where the 1200 x 820 window appears (at the top left corner, with no
// window manager on the Xvfb display).
const std::vector<std::pair<int, int>> PROBES = {{5, 5}, {600, 100}, {600, 410}, {5, 700}, {1190, 810}};

std::vector<unsigned long> sample(Display* display)
{
    std::vector<unsigned long> pixels;
    const Window root = DefaultRootWindow(display);
    for (const auto& [x, y] : PROBES) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        pixels.push_back(image ? XGetPixel(image, 0, 0) : 0);
        if (image)
            XDestroyImage(image);
    }
    return pixels;
}

double rss_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct LaunchFigures {
    std::vector<double> times;
    std::vector<double> memory;
};

// One start of `program`: from the start of the process to the first pixel that its window paints
// over the root window; then its resident memory a second later.
void launch_once(Display* display, const std::string& program, LaunchFigures& figures)
{
    const std::vector<unsigned long> before = sample(display);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start " + program);
    bool painted = false;
    while (!painted && Clock::now() - start < std::chrono::seconds(10)) {
        painted = sample(display) != before;
        if (!painted)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!painted)
        throw std::runtime_error(program + " painted nothing within 10 s");
    figures.times.push_back(elapsed);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    figures.memory.push_back(rss_mb(pid));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the server repaints the root
}

// Where a start-up's time goes, from one cold start in a process of its own: the times of its
// phases, in milliseconds, on one line.
std::vector<double> startup_phases(const QString& bench)
{
    QProcess child;
    child.start(bench, {QStringLiteral("startup-once")});
    if (!child.waitForFinished(20000) || child.exitCode() != 0)
        throw std::runtime_error("the start-up breakdown failed");
    std::vector<double> phases;
    for (const QByteArray& value : child.readAllStandardOutput().trimmed().split(' '))
        phases.push_back(value.toDouble());
    return phases;
}

} // namespace

void bench_launch(int runs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("no X display: run under xvfb-run");
    const QString dir = QCoreApplication::applicationDirPath();
    const std::string tester = QDir(dir).filePath(QStringLiteral("tester_dmx")).toStdString();
    const std::string bare = QDir(dir).filePath(QStringLiteral("empty_window")).toStdString();
    // In turns, so that a machine that slows down during the run slows both alike.
    LaunchFigures ours, baseline;
    for (int run = 0; run < runs; ++run) {
        launch_once(display, tester, ours);
        launch_once(display, bare, baseline);
    }
    XCloseDisplay(display);

    std::printf("launch (%d runs each, in turns)\n", runs);
    print_figure("launch to first pixels, median", median(ours.times), "ms", "bare Qt window", median(baseline.times));
    print_figure("resident memory after start, median", median(ours.memory), "MB", "bare Qt window", median(baseline.memory));

    constexpr const char* PHASES[] = {"Qt start (QApplication)", "style", "widgets, drawn from the levels",
                                      "start-up scan", "show and first paint"};
    std::vector<std::vector<double>> phases(std::size(PHASES));
    for (int run = 0; run < runs; ++run) {
        const std::vector<double> one = startup_phases(QCoreApplication::applicationFilePath());
        for (std::size_t i = 0; i < phases.size() && i < one.size(); ++i)
            phases[i].push_back(one[i]);
    }
    std::printf("  where a cold start goes, in-process, median of %d:", runs);
    for (std::size_t i = 0; i < phases.size(); ++i)
        std::printf("%s %s %.1f ms", i ? ";" : "", PHASES[i], median(phases[i]));
    std::printf("\n");
}

// Run in a process of its own by bench_launch: builds the window as the program does, phase by
// phase, and prints each phase's milliseconds.
int startup_once(int argc, char* argv[])
{
    const auto process_start = Clock::now();
    const auto since = [](Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); };
    StartUpWork early; // as the program starts
    QApplication app(argc, argv);
    early.wait();
    const double qt_start = since(process_start);

    auto mark = Clock::now();
    const Platform real = real_platform();
    FlatStyle::install();
    const double style = since(mark);

    mark = Clock::now();
    auto* window = new DMXTester(platform_without_devices());
    const double widgets = since(mark);

    mark = Clock::now();
    (void)scan_usb_dmx_devices(real.port_lister.get(), real.has_usb() ? real.usb.get() : nullptr, [](const QString&, bool) {});
    const double scan = since(mark);

    // The console is painted with the rest of the window, after the regions above it.
    PaintCounter painted;
    window->widgets().console_text->installEventFilter(&painted);
    mark = Clock::now();
    window->show();
    while (painted.paints == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double first_paint = since(mark);
    QApplication::processEvents(); // what the window does right after its first picture
    std::printf("%.2f %.2f %.2f %.2f %.2f\n", qt_start, style, widgets, scan, first_paint);
    delete window;
    return 0;
}

