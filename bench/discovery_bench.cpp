// Device discovery over 32 listed ports and a USB search that both answer at once: the tester's
// own work (classifying, labelling, building the records), against the listing alone.

#include <QElapsedTimer>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "app/RealPlatform.h"
#include "config/DeviceDiscovery.h"

// Discovery over 32 listed ports and a USB search. The listing and the bus answer at once, so the
// figure is the tester's own work: classifying, labelling, building the records.
void bench_discovery(int)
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

    std::printf("discovery\n");
    constexpr int RUNS = 2000;
    // The baseline: the same listing, each port only copied out.
    std::vector<double> listing;
    for (int run = 0; run < RUNS; ++run) {
        std::vector<SerialPortInfo> copied;
        QElapsedTimer timer;
        timer.start();
        ports.list_ports([&](const SerialPortInfo& port) { copied.push_back(port); });
        listing.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::vector<double> costs;
    std::size_t found = 0;
    const LogSink silent = [](const QString&, bool) {};
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        found += scan_usb_dmx_devices(&ports, &bus, silent).size();
        costs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print_figure("32 ports and a USB search, median", median(costs), "ms", "the listing alone", median(listing));
    std::printf("  %zu records a scan; 99th percentile %.3f ms\n", found / RUNS, percentile(costs, 99));

    // The same scan on this machine's real facilities, for comparison.
    Platform platform = real_platform();
    const auto start = std::chrono::steady_clock::now();
    const auto real = scan_usb_dmx_devices(platform.port_lister.get(), platform.has_usb() ? platform.usb.get() : nullptr, silent);
    const auto again = std::chrono::steady_clock::now();
    scan_usb_dmx_devices(platform.port_lister.get(), platform.has_usb() ? platform.usb.get() : nullptr, silent);
    const auto end = std::chrono::steady_clock::now();
    std::printf("  on this machine's own facilities (%zu found): first %.2f ms (libusb starts), then %.2f ms\n", real.size(),
                std::chrono::duration<double, std::milli>(again - start).count(),
                std::chrono::duration<double, std::milli>(end - again).count());
}

