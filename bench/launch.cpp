/*
 * Times a program's launch from outside, by watching the screen instead of asking the program. A
 * few root window pixels are read before the process starts, then polled until one differs; the
 * resident memory is read from /proc a second later. Each run ends its child and waits for it
 * before the next begins, because a window left on screen would spoil the next reference sample.
 */
#include "Launch.h"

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

// Passed on to the child, so it sees the same DISPLAY that XOpenDisplay(nullptr) reads here.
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
        // A failed read still adds an entry, so two samples keep the same length and compare point
        // by point.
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
        // Skips the rest of the line, so the next word read is again a key.
        status.ignore(4096, '\n');
    }
    // Reached when the status cannot be read or has no VmRSS line.
    return 0;
}

} // namespace

LaunchFigures measure_launch(const std::string& program, int runs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("no X display: run under xvfb-run");

    std::vector<double> times;
    std::vector<double> memory;
    for (int run = 0; run < runs; ++run) {
        const std::vector<unsigned long> before = sample(display);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const auto start = Clock::now();
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + program);

        bool painted = false;
        while (!painted && Clock::now() - start < std::chrono::seconds(10)) {
            // One changed probe is enough. The 200 microsecond pause, plus the time of one sample,
            // bounds how finely the launch is resolved.
            painted = sample(display) != before;
            if (!painted)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!painted)
            throw std::runtime_error(program + " painted nothing within 10 s");
        times.push_back(elapsed);

        std::this_thread::sleep_for(std::chrono::seconds(1));
        memory.push_back(rss_mb(pid));
        kill(pid, SIGTERM);
        // Reaps the child, so no zombie is left behind between runs.
        waitpid(pid, nullptr, 0);
        // Let the server repaint the root before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XCloseDisplay(display);

    std::sort(times.begin(), times.end());
    std::sort(memory.begin(), memory.end());
    // Needs at least one run. With an even count the median is the upper middle value: index 2 of
    // 4.
    return {times[times.size() / 2], times.front(), times.back(), memory[memory.size() / 2]};
}
