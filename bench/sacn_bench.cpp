// sACN: one frame (encode and send) against one ArtDmx frame, each to its receiver on 127.0.0.1,
// measured in alternating blocks; and the processor time of the window idle on an sACN output (a
// frame every 900 ms) against the same window idle with no output.

#include <QApplication>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/SacnDriver.h"
#include "platform/SourceIdentity.h"
#include "platform/UdpSocket.h"
#include "ui/DMXTester.h"

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001;

SacnSource bench_source() { return {machine_source_cid(QString::fromLatin1(SOURCE_PROGRAM)), QStringLiteral("tester_bench")}; }

// Microseconds per frame for `frames` sends, the receiver drained after each block of 64.
double per_frame_us(BaseDMXDriver& driver, LoopbackNode& receiver, std::array<std::uint8_t, CHANNELS>& levels, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        levels[std::size_t(i % CHANNELS)] = static_cast<std::uint8_t>(i);
        driver.send(levels);
        if (i % 64 == 63)
            receiver.drain();
    }
    receiver.drain();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
}

} // namespace

void bench_sacn(int seconds)
{
    constexpr int BLOCKS = 40, FRAMES = 500;
    LoopbackNode node;
    LoopbackNode sacn_receiver(SACN_PORT);
    ArtNetDriver artnet(open_udp_socket, nullptr, QStringLiteral("127.0.0.1"), 1);
    SacnDriver sacn(open_udp_socket, bench_source(), {LOOPBACK, std::nullopt}, 1);
    std::array<std::uint8_t, CHANNELS> levels{};
    std::vector<double> artnet_us, sacn_us;
    for (int block = 0; block < BLOCKS; ++block) {
        artnet_us.push_back(per_frame_us(artnet, node, levels, FRAMES));
        sacn_us.push_back(per_frame_us(sacn, sacn_receiver, levels, FRAMES));
    }
    std::printf("sACN (%d blocks of %d frames each; %d s idle each)\n", BLOCKS, FRAMES, seconds);
    print_figure("one sACN frame, encode and send, median", median(sacn_us), "us", "one ArtDmx frame", median(artnet_us));

    auto* window = new DMXTester(platform_without_devices());
    window->show();
    QApplication::processEvents();
    const double bare = idle_cpu_ms(seconds);
    window->control().set_driver(std::make_unique<SacnDriver>(open_udp_socket, bench_source(), SacnDestination{LOOPBACK, std::nullopt}, 1));
    window->all_on();
    const int before = sacn_receiver.drain();
    const double kept = idle_cpu_ms(seconds);
    const int kept_alive = sacn_receiver.drain(100) - before;
    window->close();

    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, idle with an sACN output", kept * per_core, "%", "idle without an output", bare * per_core);
    std::printf("  frames at the receiver while idle: %d (one every %lld ms expected: about %d)\n", kept_alive,
                static_cast<long long>(SACN_KEEPALIVE.count()), int(seconds * 1000 / SACN_KEEPALIVE.count()));
}
