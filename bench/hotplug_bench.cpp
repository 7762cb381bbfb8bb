// Interfaces pulled out and plugged back, on pseudo-terminal pairs: the time from the adapter
// reappearing (a new pair listed under the same identity) to the first frame on its line, on the
// system's word (a watcher that reports at once) and by the periodic scan alone, against opening
// the pair and writing the frame directly; then the processor time while an adapter is missing
// (the periodic scan of the machine's real port listing and USB bus) and while following with
// nothing missing, each against idling without following.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "BenchSupport.h"
#include "PtyPair.h"
#include "output/OutputConfig.h"
#include "drivers/BreakFramedDriver.h"
#include "platform/QtPortLister.h"
#include "platform/QtSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString HWID = QStringLiteral("USB VID:PID=0403:6001 SER=BENCH001");

struct ListedPorts final : PortLister {
    std::vector<SerialPortInfo> ports;
    void list_ports(const Visit& visit) override
    {
        for (const SerialPortInfo& port : ports)
            visit(port);
    }
};

struct ManualWatcher final : DeviceWatcher {
    std::function<void()> changed;
    bool start(std::function<void()> report) override
    {
        changed = std::move(report);
        return true;
    }
    void stop() override { changed = nullptr; }
};

// Milliseconds from `reappear` until the first frame's bytes are at the far end of `pair`, while
// the event loop runs.
double until_frame(PtyPair& pair, const std::function<void()>& reappear)
{
    QByteArray frame;
    std::thread reader([&] { frame = pair.read(CHANNELS + 1, 5000); });
    const auto start = Clock::now();
    reappear();
    while (frame.isEmpty() && Clock::now() - start < std::chrono::seconds(5)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (reader.joinable() && frame.size() == CHANNELS + 1)
            break;
    }
    reader.join();
    if (frame.size() != CHANNELS + 1)
        throw std::runtime_error("no frame after the replug");
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Replugs `runs` times; `on_word`: the watcher reports the change, else only the periodic scan sees it.
std::vector<double> replugs(int runs, bool on_word)
{
    auto ports = std::make_shared<ListedPorts>();
    auto watcher = std::make_shared<ManualWatcher>();
    Platform platform;
    platform.port_lister = ports;
    platform.make_serial_port = make_qt_serial_port;
    platform.device_watcher = watcher;
    auto pair = std::make_unique<PtyPair>();
    ports->ports = {{pair->port_name(), "FT232R USB UART", "FTDI", HWID}};
    ChannelControl control([](const QString&, bool) {});
    OutputConfig config(control, platform, [](const QString&, bool) {});
    config.usb().refresh(true);
    config.usb().start_following(watcher);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        pair->close_far_end();
        control.all_on(); // finds it gone
        control.finish_frames();
        if (!control.output_missing())
            throw std::runtime_error("the pulled adapter was not noticed");
        auto next = std::make_unique<PtyPair>();
        times.push_back(until_frame(*next, [&] {
            ports->ports = {{next->port_name(), "FT232R USB UART", "FTDI", HWID}};
            if (on_word)
                watcher->changed();
        }));
        pair = std::move(next);
    }
    return times;
}

} // namespace

void bench_hotplug(int seconds)
{
    constexpr int RUNS = 30;
    std::vector<double> bare;
    for (int run = 0; run < RUNS; ++run) {
        PtyPair pair;
        BreakFramedDriver driver(make_qt_serial_port, pair.port_name());
        const std::array<std::uint8_t, CHANNELS> levels{};
        bare.push_back(until_frame(pair, [&] { driver.send(levels); }));
    }
    const std::vector<double> on_word = replugs(RUNS, true);
    const std::vector<double> by_scan = replugs(RUNS, false);
    std::printf("interfaces plugged back (%d replugs each; %d s idle each)\n", RUNS, seconds);
    print_figure("replug to first frame, on the system's word, median", median(on_word), "ms", "open and first frame", median(bare));
    print_figure("  the same, 99th percentile", percentile(on_word, 99), "ms", "open and first frame", percentile(bare, 99));
    print_figure("replug to first frame, periodic scan, median", median(by_scan), "ms", "open and first frame", median(bare));
    print_figure("  the same, 99th percentile", percentile(by_scan, 99), "ms", "open and first frame", percentile(bare, 99));

    // Processor time: idle without following, following with nothing missing (the system's word
    // only), and with the chosen adapter missing (a scan of the real listing every 500 ms).
    Platform platform;
    platform.port_lister = make_qt_port_lister();
    platform.make_serial_port = make_qt_serial_port;
    platform.device_watcher = make_system_device_watcher();
    const double idle = idle_cpu_ms(seconds);
    ChannelControl control([](const QString&, bool) {});
    OutputConfig config(control, platform, [](const QString&, bool) {});
    PtyPair pair;
    config.choose_device({QStringLiteral("bench"), DeviceKind::Serial, pair.port_name(), DriverModeId::OpenDmx, HWID}, DriverModeId::OpenDmx);
    config.usb().start_following(platform.device_watcher);
    const double following = idle_cpu_ms(seconds);
    pair.close_far_end();
    control.all_on();
    control.finish_frames();
    if (!config.usb().waiting_for_device())
        throw std::runtime_error("the pulled adapter is not awaited");
    const double missing = idle_cpu_ms(seconds);
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, following interfaces, nothing missing", following * per_core, "%", "idle, not following", idle * per_core);
    print_figure("CPU, an adapter missing (scan every 500 ms)", missing * per_core, "%", "idle, not following", idle * per_core);
}
