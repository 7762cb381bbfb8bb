// OLA: one frame sent through a running daemon (started here, as the tests start it) against one
// ArtDmx frame to a node on 127.0.0.1, in alternating blocks, each block waited for until the
// daemon holds its last frame; and the processor time of the window idle with the OLA output open
// against the same window with no output.

#include <QApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "BenchSupport.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/OlaDriver.h"
#include "platform/UdpSocket.h"
#include "support/OlaDaemon.h"
#include "ui/DMXTester.h"

namespace {

using Levels = std::array<std::uint8_t, CHANNELS>;

template <class Settled>
double block_us(BaseDMXDriver& driver, Levels& levels, int frames, const Settled& settled)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        levels[0] = static_cast<std::uint8_t>(i);
        driver.send(levels);
    }
    settled(levels[0]);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
}

} // namespace

void bench_ola(int seconds)
{
    constexpr int BLOCKS = 20, FRAMES = 500;
    OlaDaemon daemon;
    if (!daemon.start() || !daemon.patch(1, "Bench"))
        throw std::runtime_error("olad did not start");
    LoopbackNode node;
    ArtNetDriver artnet(open_udp_socket, nullptr, QStringLiteral("127.0.0.1"), 1);
    OlaDriver ola(daemon.server(), 1, machine_ola_connector());
    ola.open();
    Levels levels{};
    std::vector<double> artnet_us, ola_us;
    for (int block = 0; block < BLOCKS; ++block) {
        artnet_us.push_back(block_us(artnet, levels, FRAMES, [&](std::uint8_t) { node.drain(); }));
        ola_us.push_back(block_us(ola, levels, FRAMES, [&](std::uint8_t last) {
            for (auto held = daemon.levels(1); !held || (*held)[0] != last; held = daemon.levels(1))
                QThread::usleep(100);
        }));
    }
    std::printf("OLA (%d blocks of %d frames each, each waited for at the daemon; %d s idle each)\n", BLOCKS, FRAMES, seconds);
    print_figure("one frame through olad, median", median(ola_us), "us", "one ArtDmx frame", median(artnet_us));

    auto* window = new DMXTester(platform_without_devices());
    window->show();
    QApplication::processEvents();
    const double bare = idle_cpu_ms(seconds);
    window->config().ola().settings.server = daemon.server();
    window->config().choose_ola(OlaChoice{daemon.server(), 1});
    window->all_on();
    const double open = idle_cpu_ms(seconds);
    window->close();
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, idle with the OLA output open", open * per_core, "%", "idle without an output", bare * per_core);
}
