// The loop test on this machine's loopback, sACN out to its multicast group through 127.0.0.1 and
// back in on the same universe, as `dmxcheck loop` runs it: the latency from send to receipt
// against a bare socket's send and receive of the same datagram at the same rate (what the tester
// adds is the difference), and the highest rate it sustains with nothing lost, against DMX-512's
// own fastest rate for a full universe.

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "BenchSupport.h"
#include "protocol/LoopFrame.h"
#include "protocol/SacnPacket.h"

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int LATENCY_FRAMES = 1000;
constexpr int LATENCY_RATE = 200;
// DMX-512 at 250 kbaud: break, mark, start code and 512 slots take 22.7 ms, 44 frames a second.
constexpr double DMX_FULL_RATE = 44;

QJsonObject run_loop(int frames, int rate)
{
    QProcess loop;
    loop.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dmxcheck")),
               {"loop", "--sacn", "1", "--via", "127.0.0.1", "--in", "sacn:1", "--frames", QString::number(frames), "--rate",
                QString::number(rate), "--json"});
    if (!loop.waitForFinished(int(frames * 1000 / rate) + 30000))
        throw std::runtime_error("dmxcheck loop did not end");
    const QJsonObject result = QJsonDocument::fromJson(loop.readAllStandardOutput()).object();
    if (!result.contains(QStringLiteral("sent")))
        throw std::runtime_error("dmxcheck loop said nothing: " + loop.readAllStandardError().toStdString());
    return result;
}

#ifdef Q_OS_UNIX
// The same sACN datagram sent on one plain socket and read on another, `frames` times at `rate`:
// each round's time, in milliseconds.
std::vector<double> bare_socket_latencies(int frames, int rate)
{
    const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int in = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (out < 0 || in < 0 || ::bind(in, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(in, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot open the bare sockets");
    SacnSource source;
    source.cid.fill(0x5A);
    source.name = QStringLiteral("bare");
    SacnPacket packet(source, 100);
    std::vector<double> latencies;
    std::array<std::uint8_t, 1024> buffer{};
    auto next = Clock::now();
    for (int n = 0; n < frames; ++n) {
        const LoopLevels levels = encode_loop_frame(std::uint32_t(n));
        const auto& bytes = packet.encode(1, std::uint8_t(n), 0, levels);
        const auto sent = Clock::now();
        ::sendto(out, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (::recv(in, buffer.data(), buffer.size(), 0) > 0)
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        next += std::chrono::microseconds(1'000'000 / rate);
        std::this_thread::sleep_until(next);
    }
    ::close(out);
    ::close(in);
    return latencies;
}
#endif

} // namespace

void bench_loop(int runs)
{
    std::printf("loop: dmxcheck loop, sACN universe 1 out and back in through 127.0.0.1 (%d runs)\n", runs);
#ifdef Q_OS_UNIX
    std::vector<double> medians, p99s, bare_medians, bare_p99s;
    for (int run = 0; run < runs; ++run) {
        const QJsonObject result = run_loop(LATENCY_FRAMES, LATENCY_RATE);
        const QJsonObject latency = result[QStringLiteral("latency_ms")].toObject();
        medians.push_back(latency[QStringLiteral("median")].toDouble());
        p99s.push_back(latency[QStringLiteral("p99")].toDouble());
        const std::vector<double> bare = bare_socket_latencies(LATENCY_FRAMES, LATENCY_RATE);
        bare_medians.push_back(median(bare));
        bare_p99s.push_back(percentile(bare, 99));
        if (result[QStringLiteral("lost")].toInt() != 0)
            std::printf("    run %d lost %d frames\n", run + 1, result[QStringLiteral("lost")].toInt());
    }
    print_figure("latency out and back, median", median(medians), "ms", "a bare socket's send and receive", median(bare_medians));
    print_figure("latency out and back, p99", median(p99s), "ms", "a bare socket's send and receive", median(bare_p99s));
    std::printf("    added by the tester: %.3f ms (median), %d frames at %d fps a run\n", median(medians) - median(bare_medians),
                LATENCY_FRAMES, LATENCY_RATE);
#endif

    // Rising rates, 3 s each, up to the most dmxcheck sends: the highest with nothing lost.
    double highest = 0;
    for (const int rate : {44, 100, 200, 400, 700, 1000}) {
        const QJsonObject result = run_loop(rate * 3, rate);
        const int lost = result[QStringLiteral("lost")].toInt();
        std::printf("    %4d fps asked: %.1f fps sent, %d of %d back, %d lost\n", rate, result[QStringLiteral("rate_fps")].toDouble(),
                    result[QStringLiteral("received")].toInt(), result[QStringLiteral("sent")].toInt(), lost);
        if (lost != 0)
            break;
        highest = result[QStringLiteral("rate_fps")].toDouble();
    }
    print_figure("highest rate with nothing lost", highest, "fps", "DMX-512's fastest full universe", DMX_FULL_RATE);
}
