// The monitor in the window, on sACN universe 1 heard on 127.0.0.1: two consoles at 44 frames a
// second each (processor time against the same window idle, Send mode, and against a bare window
// that takes the same datagrams and repaints the same columns for each); a packet to the levels on
// screen (against one frame of the screen); and a flood of 10,000 junk datagrams a second (the
// window's longest event-loop stall, against the same window's with no datagrams, in the same run).

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "config/OutputModes.h"
#include "protocol/SacnPacket.h"
#include "platform/UdpSocket.h"
#include "ui/DMXTester.h"
#include "ui/ChannelOverview.h"
#include "ui/FaderStrip.h"
#include "ui/Palette.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t LOOPBACK = 0x7F000001;
constexpr int FLOOD_PER_SECOND = 10'000;

SacnSource console(std::uint8_t id)
{
    SacnSource source;
    source.cid.fill(id);
    source.name = QStringLiteral("Console %1").arg(id);
    return source;
}

std::vector<std::uint8_t> frame(SacnPacket& packet, std::uint8_t sequence, int channel, std::uint8_t level)
{
    std::vector<std::uint8_t> levels(CHANNELS, 0);
    levels[std::size_t(channel)] = level;
    const auto& bytes = packet.encode(1, sequence, 0, levels);
    return {bytes.begin(), bytes.end()};
}

// Sends from a thread of its own until stopped: `per_second` datagrams a second made by `make`, a
// hundredth of them every 10 ms (at most one wake-up per 10 ms, so that the sender's own
// scheduling does not crowd the window on two cores).
class Sender {
public:
    Sender(int per_second, std::function<std::vector<std::uint8_t>(long long)> make)
        : thread_([this, per_second, make] {
              const std::unique_ptr<DatagramSocket> socket = open_udp_socket();
              const long long per_burst = std::max(1, per_second / 100);
              const auto step = std::chrono::nanoseconds(1'000'000'000LL * per_burst / per_second);
              auto next = Clock::now();
              for (long long n = 0; !stop_;) {
                  for (long long i = 0; i < per_burst; ++i, ++n) {
                      try {
                          socket->send_to(LOOPBACK, SACN_PORT, make(n));
                      } catch (const std::exception&) {
                          // a full buffer: the flood goes on
                      }
                  }
                  next += step;
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~Sender()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The least a window can do for the same traffic: a socket of its own takes each datagram, and
// the columns of the two channels it carries (on the fader strip and in the overview, where the
// tester's are) are repainted with their new level, at most once per screen frame, as the
// tester paints.
class BareColumns final : public QWidget {
public:
    BareColumns(std::array<std::vector<QRect>, 2> columns, double refresh) : columns_(std::move(columns))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(mono_font(9, true));
        // A plain non-blocking socket, read when the event loop says so, as the tester's listener is.
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int reuse = 1;
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(SACN_PORT);
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("the bare window cannot bind the sACN port");
        readable_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
        connect(readable_.get(), &QSocketNotifier::activated, this, [this] {
            std::array<std::uint8_t, 1500> data{};
            for (ssize_t got; (got = ::recv(socket_, data.data(), data.size(), 0)) > 0;)
                for (std::size_t channel = 0; channel < 2 && std::size_t(got) > 126 + channel; ++channel) {
                    levels_[channel] = data[126 + channel];
                    dirty_[channel] = true;
                }
        });
        frame_.setTimerType(Qt::PreciseTimer);
        frame_.setInterval(int(1000 / refresh));
        frame_.callOnTimeout(this, [this] {
            for (std::size_t channel = 0; channel < 2; ++channel)
                if (std::exchange(dirty_[channel], false))
                    for (const QRect& column : columns_[channel])
                        update(column);
        });
        frame_.start();
    }
    ~BareColumns() override
    {
        readable_.reset();
        ::close(socket_);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), color(BG_DARK));
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (const QRect& column : columns_[channel]) {
                if (!event->rect().intersects(column))
                    continue;
                const int level = levels_[channel];
                painter.fillRect(column.adjusted(0, column.height() - column.height() * level / 255, 0, 0), color(ACCENT_RECEIVED));
                painter.setPen(color(TEXT_MAIN));
                painter.drawText(column, Qt::AlignTop | Qt::AlignHCenter, QString::number(level));
            }
    }

private:
    std::array<std::vector<QRect>, 2> columns_;
    std::array<std::uint8_t, 2> levels_{};
    std::array<bool, 2> dirty_{};
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    QTimer frame_;
};

} // namespace

void bench_monitor(int seconds)
{
    std::printf("monitor: sACN universe 1 on 127.0.0.1 (%d s each)\n", seconds);
    DMXTester* window = open_window_on(OutputKind::Sacn);
    const double idle = idle_cpu_ms(seconds);
    window->set_monitoring(true);
    if (!window->monitoring())
        throw std::runtime_error("the monitor could not listen on 127.0.0.1");

    // Two consoles at 44 frames a second each, one universe.
    double with_two = 0;
    {
        SacnPacket a(console(1), 100), b(console(2), 100);
        Sender first(44, [&a](long long n) { return frame(a, std::uint8_t(n), 0, std::uint8_t(n)); });
        Sender second(44, [&b](long long n) { return frame(b, std::uint8_t(n), 1, std::uint8_t(n)); });
        with_two = idle_cpu_ms(seconds);
    }
    const double per_core = 100.0 / (seconds * 1000.0);
    print_figure("CPU, monitoring two sources at 44 frames/s", with_two * per_core, "%", "the window idle", idle * per_core);

    // The same two consoles, taken by a bare window as large as the tester's that repaints the
    // same columns at the screen's rate (the tester's window hidden, its monitor stopped, so that the port is the bare
    // window's alone).
    double bare_two = 0;
    {
        std::array<std::vector<QRect>, 2> columns;
        for (int channel = 0; channel < 2; ++channel) {
            const FaderStrip* strip = window->widgets().scrollable_frame;
            const ChannelOverview* overview = window->widgets().numbers_frame;
            const QRect fader = strip->column_rect(channel);
            const QRect cell = overview->cell_rect(channel);
            columns[std::size_t(channel)] = {QRect(strip->mapTo(window, fader.topLeft()), fader.size()),
                                             QRect(overview->mapTo(window, cell.topLeft()), cell.size())};
        }
        const QSize size = window->size();
        window->set_monitoring(false);
        window->hide();
        BareColumns bare(columns, window->screen() ? window->screen()->refreshRate() : 60.0);
        bare.resize(size);
        bare.show();
        for (int i = 0; i < 50; ++i)
            QApplication::processEvents();
        SacnPacket a(console(1), 100), b(console(2), 100);
        Sender first(44, [&a](long long n) { return frame(a, std::uint8_t(n), 0, std::uint8_t(n)); });
        Sender second(44, [&b](long long n) { return frame(b, std::uint8_t(n), 1, std::uint8_t(n)); });
        bare_two = idle_cpu_ms(seconds);
    }
    print_figure("CPU, monitoring two sources at 44 frames/s", with_two * per_core, "%",
                 "a bare window repainting the same columns", bare_two * per_core);
    window->show();
    window->set_monitoring(true);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();

    // A packet to its level on screen: sent from here, the strip's picture awaited.
    const std::unique_ptr<DatagramSocket> socket = open_udp_socket();
    SacnPacket c(console(3), 150);
    std::vector<double> to_screen;
    for (int n = 0; n < 50; ++n) {
        const std::uint8_t level = std::uint8_t(1 + n % 250);
        QTest::qWait(20);
        const auto sent = Clock::now();
        socket->send_to(LOOPBACK, SACN_PORT, frame(c, std::uint8_t(n), 5, level));
        bool painted = false;
        PaintCounter paints;
        window->widgets().scrollable_frame->installEventFilter(&paints);
        QElapsedTimer waited;
        waited.start();
        while (!painted && waited.elapsed() < 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            painted = window->widgets().scrollable_frame->value_label_text(5) == QString::number(level) && paints.paints > 0;
        }
        window->widgets().scrollable_frame->removeEventFilter(&paints);
        if (painted)
            to_screen.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    const double refresh = window->screen() ? window->screen()->refreshRate() : 60.0;
    print_figure("a packet to its level on screen, median", median(to_screen), "ms", "one screen frame", 1000.0 / refresh);
    std::printf("    %d of 50 packets shown, 99th percentile %.2f ms\n", int(to_screen.size()), percentile(to_screen, 99));

    // A flood of junk: cut packets, wrong vectors, other universes, made-up sources.
    const double bare = longest_wait_ms([](int) {}, seconds * 1000);
    double flooded = 0;
    {
        SacnPacket made_up(console(9), 100);
        Sender flood(FLOOD_PER_SECOND, [&made_up](long long n) {
            std::vector<std::uint8_t> bytes = frame(made_up, std::uint8_t(n), int(n % CHANNELS), 255);
            switch (n % 4) {
            case 0: bytes.resize(std::size_t(n % 600)); break;        // cut anywhere
            case 1: bytes[21] = 0x09; break;                          // a wrong root vector
            case 2: bytes[114] = std::uint8_t(2 + n % 200); break;    // another universe
            default: bytes[22] = std::uint8_t(n), bytes[23] = std::uint8_t(n >> 8); // a made-up source
            }
            return bytes;
        });
        flooded = longest_wait_ms([](int) {}, seconds * 1000);
    }
    print_figure("longest stall, 10,000 junk datagrams/s", flooded, "ms", "the same, no datagrams", bare);
    std::printf("    sources listed after the flood: %d (capped at 64)\n", int(window->config().monitor().sources().size()));
    delete window;
}
