// Many universes at 44 frames a second, over 127.0.0.1, for `seconds` each:
// - sending 64 and 512 universes: the tester's sACN output (SacnDriver with the set, a new look
//   each frame, each universe its own packet and sequence) against a bare sender that sends the same
//   prepared datagrams at the same rate. Processor time of the sending thread, the 99th percentile
//   of the intervals between one universe's frames at a receiver, and what the receiver missed.
// - monitoring 64 and 512 universes: the window's monitor on the set with its universe overview
//   shown, against a bare receiver that reads the same datagrams and does nothing with them (the
//   process's processor time, less the sending thread's); the window's longest event-loop stall
//   meanwhile, against the same window's with nothing to monitor.
// - OLA's daemon taking the same 64 universes by sACN, where olad is installed: its processor time
//   from /proc, in the same run (olad's sACN input leaves the loopback alone: inside a private
//   network namespace a veth pair is made for it).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "UdpFeed.h"
#include "config/OutputModes.h"
#include "core/UniverseSet.h"
#include "drivers/SacnDriver.h"
#include "platform/SystemNetworkInterfaces.h"
#include "platform/UdpSocket.h"
#include "protocol/SacnPacket.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/UniverseSpinBox.h"
#ifdef TESTER_BENCH_OLA
#include "support/OlaDaemon.h"
#endif

namespace {

constexpr std::uint16_t RECEIVER_PORT = 5570; // the sending figures' receiver: not sACN's own port

// Runs `frame(n)` RATE times a second on a thread of its own for `seconds`; its processor time.
double paced_thread_cpu(int seconds, const std::function<void(long long)>& frame)
{
    double cpu = 0;
    std::thread sending([&] {
        const double start = thread_cpu_ms();
        const auto period = std::chrono::nanoseconds(1'000'000'000LL / RATE);
        auto next = BenchClock::now();
        for (long long n = 0; n < static_cast<long long>(seconds) * RATE; ++n) {
            frame(n);
            next += period;
            std::this_thread::sleep_until(next);
        }
        cpu = thread_cpu_ms() - start;
    });
    sending.join();
    return cpu;
}

struct SendFigures {
    double cpu_ms = 0;
    double p99_ms = 0;
    long long lost = 0;
};

SendFigures measure(int universes, int seconds, const std::function<void(long long)>& frame)
{
    SendFigures figures;
    long long frames = 0;
    {
        Receiver receiver(RECEIVER_PORT);
        figures.cpu_ms = paced_thread_cpu(seconds, frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the last datagrams read
        const std::vector<double> gaps = receiver.intervals(&frames);
        figures.p99_ms = percentile(gaps, 99);
    }
    figures.lost = static_cast<long long>(seconds) * RATE * universes - frames;
    return figures;
}

void bench_sending(int universes, int seconds)
{
    const int bare_socket = udp_socket(0, 0);
    std::vector<std::vector<std::uint8_t>> datagrams = prepared(universes, 128);
    const SendFigures bare = measure(universes, seconds, [&](long long) {
        next_sequence(datagrams);
        send_all(bare_socket, datagrams, RECEIVER_PORT);
    });
    ::close(bare_socket);

    SacnSource source;
    source.cid.fill(0xC5);
    source.name = QStringLiteral("Tester");
    // To the receiver's port: the driver's destination port is sACN's, so it is pointed at a
    // receiver that listens there through a socket factory that rewrites nothing but the port.
    DatagramSocketFactory to_receiver = [] {
        struct Redirect final : DatagramSocket {
            std::unique_ptr<DatagramSocket> inner = open_udp_socket();
            void set_broadcast(bool on) override { inner->set_broadcast(on); }
            void set_multicast_interface(std::uint32_t ipv4) override { inner->set_multicast_interface(ipv4); }
            void send_via(int index, std::uint32_t ipv4, std::uint16_t, std::span<const std::uint8_t> bytes) override
            {
                inner->send_via(index, ipv4, RECEIVER_PORT, bytes);
            }
            void send_to(std::uint32_t ipv4, std::uint16_t, std::span<const std::uint8_t> bytes) override
            {
                inner->send_to(ipv4, RECEIVER_PORT, bytes);
            }
            void close() override { inner->close(); }
        };
        return std::unique_ptr<DatagramSocket>(std::make_unique<Redirect>());
    };
    SacnDriver driver(to_receiver, source, SacnDestination{LOOPBACK, std::nullopt}, 1);
    driver.set_universes(UniverseSet::read(QStringLiteral("1-%1").arg(universes), 1, SACN_MAX_UNIVERSE, QStringLiteral("bench")));
    driver.open();
    std::array<std::uint8_t, CHANNELS> look{};
    const SendFigures ours = measure(universes, seconds, [&](long long n) {
        look[0] = std::uint8_t(n); // a fader moving: a new look every frame
        driver.send(look);
    });
    driver.close();

    std::printf("  sending %d universes at %d fps for %d s:\n", universes, RATE, seconds);
    print_figure("    CPU of the sending thread", ours.cpu_ms, "ms", "a bare sender of the same prepared datagrams", bare.cpu_ms);
    print_figure("    99th-percentile interval per universe", ours.p99_ms, "ms", "the bare sender's", bare.p99_ms);
    std::printf("    frames lost at the receiver: %lld (bare sender: %lld) of %lld\n", ours.lost, bare.lost,
                static_cast<long long>(seconds) * RATE * universes);
}

// The window's processor time monitoring the set, in milliseconds.
double bench_monitoring(DMXTester& window, int universes, int seconds)
{
    const std::vector<std::vector<std::uint8_t>> datagrams = prepared(universes, 200);
    // The window on the set, its overview shown.
    ConfigPanel* panel = window.widgets().config_panel;
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1-%1").arg(universes));
    window.set_monitoring(true);
    window.apply_driver_config();
    if (!window.monitoring())
        throw std::runtime_error("the monitor could not listen on 127.0.0.1");
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const double ours = process_cpu_less_sender(seconds, datagrams);
    double stall = 0;
    {
        Feeder feeding(datagrams, SACN_PORT);
        stall = longest_wait_ms([](int) {}, seconds * 1000);
    }
    const long long heard = window.config().monitor().frames();
    window.set_monitoring(false);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const double idle_stall = longest_wait_ms([](int) {}, seconds * 1000);

    // The bare receiver: the same datagrams read from the same port, and nothing more.
    double bare = 0;
    {
        const int socket = udp_socket(SACN_PORT, 32 << 20);
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
        QSocketNotifier readable(socket, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, [socket] {
            std::array<std::uint8_t, 1500> data{};
            while (::recv(socket, data.data(), data.size(), 0) > 0) {
            }
        });
        bare = process_cpu_less_sender(seconds, datagrams);
        ::close(socket);
    }
    std::printf("  monitoring %d universes at %d fps for %d s (%lld frames taken):\n", universes, RATE, seconds, heard);
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("    CPU, the window monitoring with its overview", ours * per_core, "%", "a bare receiver of the same datagrams",
                 bare * per_core);
    print_figure("    the window's longest stall meanwhile", stall, "ms", "the same window with nothing to monitor", idle_stall);
    return ours;
}

#ifdef TESTER_BENCH_OLA
// olad's processor time so far, from /proc (user and system, in milliseconds).
double process_cpu_ms(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() < 15)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[13].toDouble() + fields[14].toDouble()) * 1000.0 / ticks;
}

// A card for olad's E1.31 plugin, which leaves the loopback alone: a veth pair made in this
// private network namespace (one with nothing but its loopback), gone again with the object.
class PrivateCard {
public:
    static constexpr const char* ADDRESS = "10.99.0.1";
    PrivateCard()
    {
        const std::vector<Ipv4Interface> cards = SystemNetworkInterfaces().ipv4_interfaces();
        const bool private_namespace =
            std::all_of(cards.begin(), cards.end(), [](const Ipv4Interface& card) { return card.loopback; });
        if (!private_namespace || ::geteuid() != 0) {
            why = QStringLiteral("olad's sACN input needs a card beyond the loopback; run inside ../shared/tools/isolated, "
                                 "where one is made for it");
            return;
        }
        // Linux lets a socket join 20 groups unless told otherwise (this namespace's own setting).
        QFile limit(QStringLiteral("/proc/sys/net/ipv4/igmp_max_memberships"));
        if (limit.open(QIODevice::ReadWrite)) {
            old_limit_ = limit.readAll().trimmed();
            limit.seek(0);
            limit.write("1024\n");
        }
        made_ = run({"link", "add", "tbench0", "type", "veth", "peer", "name", "tbench1"}) &&
                run({"addr", "add", QStringLiteral("%1/24").arg(QLatin1String(ADDRESS)), "dev", "tbench0"}) &&
                run({"link", "set", "tbench0", "up"}) && run({"link", "set", "tbench1", "up"});
        if (!made_)
            why = QStringLiteral("the veth pair for olad could not be made");
    }
    ~PrivateCard()
    {
        if (made_)
            run({"link", "del", "tbench0"});
        QFile limit(QStringLiteral("/proc/sys/net/ipv4/igmp_max_memberships"));
        if (!old_limit_.isEmpty() && limit.open(QIODevice::WriteOnly))
            limit.write(old_limit_ + "\n");
    }
    bool made() const { return made_; }
    QString why;

private:
    static bool run(const QStringList& arguments) { return QProcess::execute(QStringLiteral("ip"), arguments) == 0; }
    bool made_ = false;
    QByteArray old_limit_;
};

void bench_olad_receiving(int universes, int seconds, double ours_cpu)
{
    PrivateCard card;
    if (!card.made()) {
        std::printf("  olad receiving: %s; no peer row\n", qPrintable(card.why));
        return;
    }
    // olad with its E1.31 plugin alone, on that card, an input port per universe.
    OlaDaemon daemon({{QStringLiteral("e131"), {QStringLiteral("ip = %1").arg(QLatin1String(PrivateCard::ADDRESS)),
                                                QStringLiteral("input_ports = %1").arg(universes), QStringLiteral("output_ports = 0")}}});
    if (!daemon.start()) {
        std::printf("  olad receiving: olad did not start, no peer row\n");
        return;
    }
    bool patched = true;
    for (int port = 0; patched && port < universes; ++port)
        patched = daemon.patch_input(1, port, port + 1);
    if (!patched) {
        std::printf("  olad receiving: its E1.31 input ports could not be patched, no peer row\n");
        return;
    }
    // The same datagrams, to each universe's group through that card, where olad joined them
    // (looped back to this machine; the card's peer leads nowhere).
    std::vector<std::vector<std::uint8_t>> datagrams = prepared(universes, 200);
    const int socket = udp_socket(0, 0);
    in_addr through{};
    ::inet_pton(AF_INET, PrivateCard::ADDRESS, &through);
    ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &through, sizeof through);
    const double before = process_cpu_ms(daemon.process_id());
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / RATE);
    auto next = BenchClock::now();
    for (long long n = 0; n < static_cast<long long>(seconds) * RATE; ++n) {
        next_sequence(datagrams);
        for (std::size_t i = 0; i < datagrams.size(); ++i) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(SACN_PORT);
            to.sin_addr.s_addr = htonl(sacn_multicast_group(int(i) + 1));
            ::sendto(socket, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    const double olad_cpu = process_cpu_ms(daemon.process_id()) - before;
    ::close(socket);
    const double per_core = 100.0 / (seconds * 1000.0);
    // What olad took: the universes whose levels are those sent.
    std::vector<int> taken;
    for (int universe = 1; universe <= universes; ++universe)
        if (const auto held = daemon.levels(universe); held && (*held)[0] == 200)
            taken.push_back(universe);
    std::printf("    olad holds the frames of %s (%d of %d)\n", qPrintable(UniverseSet::of(taken).words()), int(taken.size()), universes);
    print_figure("    CPU, olad receiving the same universes (peer)", olad_cpu * per_core, "%", "the tester's window monitoring them",
                 ours_cpu * per_core);
}
#endif

} // namespace

void bench_universes(int seconds)
{
    std::printf("universes: many universes at %d fps over 127.0.0.1 (%d s each)\n", RATE, seconds);
    for (const int universes : {64, 512})
        bench_sending(universes, seconds);

    DMXTester* window = open_window_on(OutputKind::Sacn);
    for (const int universes : {64, 512}) {
        [[maybe_unused]] const double ours = bench_monitoring(*window, universes, seconds);
#ifdef TESTER_BENCH_OLA
        if (universes == 64)
            bench_olad_receiving(universes, seconds, ours);
#endif
    }
    delete window;
}
