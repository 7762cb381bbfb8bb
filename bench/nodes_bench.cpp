// Art-Net node discovery: 10,000 replies from 100 nodes (every tenth with a new name, so that the
// list changes) taken by the discovery, and the target list rebuilt as the window does it (once a
// burst of changes is over: at most every 100 ms, here once per 100 replies, a flood of 1,000 a
// second), against reading the same replies alone; and the processor time of polling every 2.5 s (and answering its
// own poll) while idle, against idling without it.

#include <QComboBox>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "monitor/ArtNetDiscovery.h"
#include "platform/DatagramListener.h"

namespace {

struct Cards final : NetworkInterfaces {
    std::vector<Ipv4Interface> table;
    std::vector<Ipv4Interface> ipv4_interfaces() override { return table; }
};

struct QuietListener final : DatagramListener {
    void send_to(std::uint32_t, std::uint16_t, std::span<const std::uint8_t>) override {}
    bool hears_unicast() const override { return true; }
    void hear_broadcasts(const std::vector<std::uint32_t>&) override {}
    std::size_t hear_groups(const std::vector<std::uint32_t>& groups, const std::vector<std::uint32_t>&) override { return groups.size(); }
};

std::vector<std::uint8_t> reply(int node, int name)
{
    std::vector<std::uint8_t> bytes(239, 0);
    const char head[] = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x21};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    const QByteArray text = QStringLiteral("Node %1 rev %2").arg(node).arg(name).toLatin1();
    std::copy(text.begin(), text.end(), bytes.begin() + 26);
    bytes[173] = 4;
    for (int port = 0; port < 4; ++port) {
        bytes[std::size_t(174 + port)] = 0x80;
        bytes[std::size_t(190 + port)] = std::uint8_t(port);
    }
    return bytes;
}

} // namespace

void bench_nodes(int seconds)
{
    constexpr int REPLIES = 10000, NODES = 100;
    auto cards = std::make_shared<Cards>();
    cards->table = {{"bench", 0x02000001, 0xFF000000}};
    Platform platform;
    platform.interfaces = cards;
    platform.open_datagram_listener = [](std::uint16_t) { return std::make_unique<QuietListener>(); };
    std::vector<std::vector<std::uint8_t>> replies;
    for (int i = 0; i < REPLIES; ++i)
        replies.push_back(reply(i % NODES, (i / NODES) / 10));

    const auto start_bare = std::chrono::steady_clock::now();
    int read = 0;
    for (const auto& bytes : replies)
        read += parse_artpollreply(bytes) ? 1 : 0;
    const double bare_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_bare).count();

    ArtNetDiscovery discovery(platform);
    QComboBox list;
    int rebuilds = 0;
    bool changed = false;
    discovery.on_nodes_changed = [&] { changed = true; };
    const auto rebuild = [&] {
        QStringList entries;
        for (const FoundNode& found : discovery.nodes())
            entries << node_entry(found);
        list.clear();
        list.addItems(entries);
        ++rebuilds;
        changed = false;
    };
    discovery.start();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < REPLIES; ++i) {
        discovery.receive(0x02000000 + 10 + std::uint32_t(i % NODES), replies[std::size_t(i)]);
        if (i % 100 == 99 && changed)
            rebuild();
    }
    const double taken_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    discovery.stop();

    std::printf("Art-Net nodes (%d replies from %d nodes, %d list rebuilds; %d s idle each)\n", read, NODES, rebuilds, seconds);
    print_figure("replies taken and the list rebuilt, per 100 replies", taken_ms / (REPLIES / 100.0), "ms", "replies read alone",
                 bare_ms / (REPLIES / 100.0));

    // Polling while idle: the real listener on Art-Net's port, a poll to 127.0.0.1 every 2.5 s,
    // answered by the tester itself (and its own answer left out).
    cards->table = {{"bench", 0x7F000001, 0xFFFFFFFF}};
    platform.open_datagram_listener = open_udp_listener;
    const double idle = idle_cpu_ms(seconds);
    ArtNetDiscovery polling(platform);
    polling.start();
    const double polled = idle_cpu_ms(seconds);
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, polling every 2.5 s while idle", polled * per_core, "%", "idle, not polling", idle * per_core);
}
