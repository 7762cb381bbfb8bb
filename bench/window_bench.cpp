// The window's two hot paths against bare Qt doing the least of the same work in the same run:
// a redraw of all 512 faders and overview labels against a full repaint of a bare widget of the
// window's size; and a fast drag (one change, one frame at a node on 127.0.0.1, one console line,
// one repaint) against a bare widget that repaints and sends one datagram per change, which is
// what the X round trip allows at most.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "BenchSupport.h"
#include "protocol/ArtNetPacket.h"
#include "platform/UdpSocket.h"
#include "ui/DMXTester.h"
#include "ui/FaderStrip.h"

namespace {

// The window paints at most once per frame of the screen: each timed redraw starts a frame after
// the last picture, so that it is painted at once; the baseline gets the same pause.
constexpr int PAUSE_MS = 40;

void pause_between_rounds() { QTest::qWait(PAUSE_MS); }

// Milliseconds per full repaint of a bare widget as large as the window.
std::vector<double> bare_full_repaints(int rounds)
{
    BareWidget bare;
    bare.resize(DMXTester::WIDTH, DMXTester::HEIGHT);
    bare.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        pause_between_rounds();
        QElapsedTimer timer;
        timer.start();
        bare.update();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// Changes per second of a bare widget that repaints a fader's column and sends one ArtDmx datagram
// to the node per change.
double bare_changes_per_second(int changes, LoopbackNode& node)
{
    BareWidget bare;
    bare.resize(DMXTester::WIDTH, DMXTester::HEIGHT);
    bare.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    const auto socket = open_udp_socket();
    std::array<std::uint8_t, CHANNELS> levels{};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < changes; ++i) {
        levels[static_cast<std::size_t>(i % 30)] = static_cast<std::uint8_t>((i * 7) % 256);
        socket->send_to(0x7F000001, ARTNET_PORT, encode_artdmx(1, levels));
        bare.update(QRect((i % 30) * 30, 300, 30, 220));
        QApplication::processEvents();
        node.drain();
    }
    return changes / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

void bench_window(int)
{
    std::printf("window\n");
    LoopbackNode node;
    constexpr int ROUNDS = 200;
    const double bare_redraw = median(bare_full_repaints(ROUNDS));

    DMXTester* window = open_art_net_window();
    std::vector<double> redraws;
    for (int round = 0; round < ROUNDS; ++round) {
        for (int ch = 0; ch < CHANNELS; ++ch) // every level changes on every redraw
            window->channel_values()[static_cast<std::size_t>(ch)] =
                static_cast<std::uint8_t>((round % 2) ? 0 : 1 + (ch + round) % 255);
        pause_between_rounds();
        QElapsedTimer timer;
        timer.start();
        window->update_faders();
        window->update_channel_labels();
        QApplication::processEvents();
        redraws.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print_figure("redraw of all faders and labels (median)", median(redraws), "ms", "bare full repaint", bare_redraw);

    constexpr int CHANGES = 20000;
    int before = node.drain(200);
    PaintCounter pictures;
    window->widgets().scrollable_frame->installEventFilter(&pictures);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < CHANGES; ++i) {
        window->on_fader_move(i % 30, (i * 7) % 256);
        QApplication::processEvents();
        node.drain();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double ours = CHANGES / seconds;
    const int received = node.drain(200) - before;
    window->close();
    QApplication::processEvents();

    before = node.drain(200);
    const double bare = bare_changes_per_second(CHANGES, node);
    const int bare_received = node.drain(200) - before;
    print_figure("fader changes per second", ours, "/s", "bare repaint + datagram", bare);
    std::printf("  frames at the node: %d of %d (bare: %d of %d); the strip painted %d pictures in %.2f s, the bare "
                "widget one per change\n",
                received, CHANGES, bare_received, CHANGES, pictures.paints, seconds);
}
