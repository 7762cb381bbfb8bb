#pragma once
// What the benchmarks share. Every figure is printed with a baseline measured in the same run, as
// a time and as a ratio: the machines here differ by a factor of two from one day to the next,
// the ratio much less.

#include <QUdpSocket>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class DMXTester;

double median(std::vector<double> values);
double percentile(std::vector<double> values, int percent);
// The process's processor time so far, user and system, in milliseconds.
double cpu_ms();
// Processor milliseconds the process spends while its event loop idles for `seconds`.
double idle_cpu_ms(int seconds);


// How long the event loop keeps an event waiting. From a thread of its own, an event every 0.5 to
// 1.5 ms (at random, in step with nothing of the window's), woken at once as a click, a key or a
// datagram is; `taken` gets how long each waited, from its posting until the loop took it up: how
// long the loop was held then, by anything (a picture, the scheduler, datagrams), its wake-up
// included. A timer's lateness is no such measure here: glib's poll waits whole milliseconds, so
// after any wake-up (a datagram, a posted call) a 1 ms timer comes up to a millisecond late while
// the loop sleeps, ready for any event.
class WaitProbe {
public:
    explicit WaitProbe(std::function<void(double waited_ms)> taken);
    // Stops; events still on their way are not counted.
    ~WaitProbe();
    WaitProbe(const WaitProbe&) = delete;
    WaitProbe& operator=(const WaitProbe&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> counting_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs `change` once a millisecond, `changes` times, from a precise timer; returns the longest an
// event waited meanwhile (`WaitProbe`): how long the event loop was held at worst. The longest
// single change, as handled, in `longest_change`.
double longest_wait_ms(const std::function<void(int)>& change, int changes, double* longest_change = nullptr);
// The longest an event waited while `going` holds, for at most `limit_ms`; how long that was in
// `ran_ms`.
double longest_wait_while(const std::function<bool()>& going, double limit_ms, double* ran_ms);

// "  what: 1.23 ms | baseline (bare repaint): 0.98 ms | ratio 1.26"
void print_figure(const char* what, double value, const char* unit, const char* baseline, double baseline_value);

// A widget that only fills what it is asked to repaint: the least a repaint can cost.
class BareWidget final : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override;
};

// Counts the pictures the widgets it is installed on paint.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The whole window on screen, its output Art-Net to 127.0.0.1.
DMXTester* open_art_net_window();
enum class OutputKind;
// The whole window on screen, without device discovery, `kind` chosen as its category.
DMXTester* open_window_on(OutputKind kind);

// Collects, on 127.0.0.1 (port 6454 unless told otherwise), the frames sent to it; drained on the
// caller's thread, so its cost counts against the loop being measured.
class LoopbackNode {
public:
    explicit LoopbackNode(quint16 port = 6454);
    int drain(int wait_ms = 0);

private:
    QUdpSocket socket_;
    int received_ = 0;
};

// The benchmarks; `runs` is how often the repeated ones repeat (seconds for the keep-alive).
void bench_console(int runs);
void bench_window(int runs);
void bench_sweep(int runs);
void bench_serial(int runs);
void bench_discovery(int runs);
void bench_dmxcheck(int runs);
void bench_launch(int runs);
// The child process of the launch breakdown; returns its exit status.
int startup_once(int argc, char* argv[]);
void bench_keepalive(int seconds);
void bench_sacn(int seconds);
void bench_ola(int seconds);
void bench_rdm(int runs);
void bench_hotplug(int seconds);
void bench_nodes(int seconds);
void bench_output(int seconds);
void bench_monitor(int seconds);
void bench_loop(int runs);
void bench_universes(int seconds);
void bench_capture(int seconds);
void bench_survey(int runs);
void bench_check_rig(int runs);

#include "platform/Platform.h"
// The machine's platform without device discovery: no serial port or USB bus is listed or opened.
Platform platform_without_devices();
