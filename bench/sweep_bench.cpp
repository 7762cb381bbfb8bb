// SCAN at 10 ms: the intervals between the frames that a node on 127.0.0.1 sees, against a bare
// thread that sleeps 10 ms and sends one datagram, seen by the same kind of node.

#include <QApplication>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "BenchSupport.h"
#include "protocol/ArtNetPacket.h"
#include "platform/UdpSocket.h"
#include "ui/DMXTester.h"

namespace {

// An Art-Net node on its own thread: when each frame arrived, and which channel it lit.
class SweepNode {
public:
    // Returns only once the thread has bound the port, or throws if it could not, so a sender
    // started after construction finds the node already listening.
    explicit SweepNode(int frames) : wanted_(frames)
    {
        thread_ = std::thread([this] {
            QUdpSocket socket;
            if (!socket.bind(QHostAddress::LocalHost, ARTNET_PORT)) {
                failed_ = true;
                return;
            }
            ready_ = true;
            // The size is read without the mutex because this thread is the only one that appends.
            // The 100 ms wait below bounds how long a stop request goes unnoticed when nothing
            // arrives.
            while (int(arrivals_.size()) < wanted_ && !stop_) {
                if (!socket.waitForReadyRead(100))
                    continue;
                // One wake-up can cover several datagrams. All are taken, so the list may end up
                // longer than `wanted_`.
                while (socket.hasPendingDatagrams()) {
                    const QByteArray data = socket.receiveDatagram().data();
                    // Taken before the lock, so that waiting for the mutex does not count as
                    // arrival time.
                    const auto now = std::chrono::steady_clock::now();
                    // Zero-based channel of the first byte at 255 after the header: found 5 bytes
                    // past it, `lit` is 5. A frame with no such byte gives a negative number,
                    // since indexOf returns -1.
                    const int lit = int(data.indexOf(char(255), ARTDMX_HEADER_SIZE)) - ARTDMX_HEADER_SIZE;
                    std::lock_guard lock(mutex_);
                    arrivals_.push_back({now, lit});
                }
            }
            done_ = true;
        });
        while (!ready_ && !failed_)
            std::this_thread::yield();
        if (failed_)
            throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    }
    ~SweepNode()
    {
        stop_ = true;
        thread_.join();
    }
    bool done() const { return done_; }
    // Hands out a copy made under the lock, so the caller can work on it without holding up the
    // receiving thread.
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> arrivals()
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    int wanted_;
    std::mutex mutex_;
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> arrivals_;
    std::atomic<bool> ready_{false}, failed_{false}, done_{false}, stop_{false};
    std::thread thread_;
};

struct Intervals {
    std::vector<double> ms;
    int out_of_order = 0;
};

// Compares neighbours, so n arrivals give n - 1 intervals, and none or one gives an empty result.
// The expected channel wraps from 511 to 0. Each break in the sequence counts once: 4, 6, 7 adds
// one, for the step from 4 to 6.
Intervals intervals_of(const std::vector<std::pair<std::chrono::steady_clock::time_point, int>>& arrivals)
{
    Intervals result;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        result.ms.push_back(std::chrono::duration<double, std::milli>(arrivals[i].first - arrivals[i - 1].first).count());
        result.out_of_order += arrivals[i].second != (arrivals[i - 1].second + 1) % CHANNELS;
    }
    return result;
}

} // namespace

void bench_sweep(int)
{
    std::printf("sweep\n");
    constexpr int STEPS = 2000;
    Intervals ours, bare;
    {
        // One frame more than STEPS, because 2001 arrivals are needed for 2000 intervals.
        SweepNode node(STEPS + 1);
        DMXTester* window = open_art_net_window();
        window->widgets().scan_delay_entry->setText(QStringLiteral("10"));
        window->toggle_scan();
        while (!node.done())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        window->toggle_scan();
        window->close();
        ours = intervals_of(node.arrivals());
    }
    {
        // The first node was destroyed with its block, which joined its thread and closed its
        // socket; only then can this one bind the same port.
        SweepNode node(STEPS + 1);
        const auto socket = open_udp_socket();
        std::array<std::uint8_t, CHANNELS> levels{};
        for (int step = 0; step <= STEPS; ++step) {
            // Exactly one channel is at 255 in each frame, which is what the node searches for;
            // step 512 lights channel 0 again.
            levels.fill(0);
            levels[static_cast<std::size_t>(step % CHANNELS)] = 255;
            socket->send_to(0x7F000001, ARTNET_PORT, encode_artdmx(1, levels));
            // The sleep lasts at least 10 ms and the encoding and sending come on top, so the
            // baseline's intervals tend to lie a little above 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (!node.done())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bare = intervals_of(node.arrivals());
    }
    print_figure("interval at 10 ms, median", median(ours.ms), "ms", "bare sleep + datagram", median(bare.ms));
    print_figure("interval at 10 ms, 99th percentile", percentile(ours.ms, 99), "ms", "bare sleep + datagram",
                 percentile(bare.ms, 99));
    std::printf("  %zu steps; frames out of order: %d\n", ours.ms.size(), ours.out_of_order);
}
