// The window while CHECK RIG surveys a rig of 4 Art-Net nodes with 25 fixtures each (100 in all,
// each with its slots named): the window's longest stall (the longest an event waited for its event
// loop, `WaitProbe`) while the pass runs, and as the window shows what it found (the results, the
// patch on the faders), against the same window's idle for as long; the pass also against steps
// shown (the progress bar and the step's words changed), and the end against the same pictures
// painted once more, with no survey under way, in the same run; and the faders painted with the
// fixtures' names up their troughs against the same faders without names. Measured from the new
// window's first picture on: opening a window is no part of the survey. The nodes are the tests'
// fakes, answering on the pass's own thread; the pass is the window's own, on its thread, with its
// waits shortened.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <mutex>
#include <optional>

#include "BenchSupport.h"
#include "ui/ChannelOverview.h"
#include "ui/FaderStrip.h"
#include "support/FakeInterfaces.h"
#include "support/FakeSockets.h"
#include "support/RdmLineFakes.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/Palette.h"
#include "ui/RigCheckPanel.h"

namespace {

constexpr int NODES = 4;
constexpr int FIXTURES_EACH = 25;

// A node a fixture of 16 slots apart, each slot with its label and name.
std::vector<FakeResponder> fixtures_of(int node)
{
    std::vector<FakeResponder> fixtures;
    for (int i = 0; i < FIXTURES_EACH; ++i) {
        FakeResponder fixture{{0x7a70, std::uint32_t(node * 100 + i + 1)}, QStringLiteral("Spot %1").arg(node * 100 + i + 1),
                              std::uint16_t(1 + 16 * i), 16};
        for (int slot = 0; slot < 16; ++slot) {
            fixture.slot_labels.push_back(slot == 0 ? 0x0001 : std::uint16_t(0x0100 + slot));
            fixture.slot_names << QStringLiteral("Slot %1").arg(slot + 1);
        }
        fixtures.push_back(fixture);
    }
    return fixtures;
}

// The longest an event waited (`WaitProbe`) while the pass runs, and from its end until 100 ms
// after, as the window shows what it found and puts the patch on the faders (a wait counts where
// it ends).
std::pair<double, double> waits_of(const RigCheckPanel& check)
{
    double running = 0, ending = 0;
    QEventLoop loop;
    std::optional<std::chrono::steady_clock::time_point> ended;
    WaitProbe probe([&](double waited) {
        double& into = check.running() ? running : ending;
        into = std::max(into, waited);
    });
    QTimer look;
    look.callOnTimeout([&] {
        const auto now = std::chrono::steady_clock::now();
        if (!check.running() && !ended)
            ended = now;
        if (ended && now - *ended >= std::chrono::milliseconds(100))
            loop.quit();
    });
    look.start(5);
    loop.exec();
    return {running, ending};
}

} // namespace

void bench_check_rig(int runs)
{
    auto listener = std::make_shared<ListenerLog>();
    std::vector<FakeArtNetNode> nodes(NODES);
    for (int n = 0; n < NODES; ++n) {
        nodes[std::size_t(n)].address = 0x0A000010 + std::uint32_t(n); // 10.0.0.16 …
        nodes[std::size_t(n)].port_address = PortAddress::from_bits(std::uint16_t(n)); // universes 1 to 4
        nodes[std::size_t(n)].responders = fixtures_of(n);
    }
    std::mutex answering; // the window's discovery and the pass's each answered whole
    listener->on_send = [&](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
        const std::lock_guard lock(answering);
        for (FakeArtNetNode& node : nodes)
            node.take(to, is_artpoll(datagram) ? node.address : address, datagram);
    };
    Platform platform = platform_without_devices();
    platform.open_datagram_listener = fake_listener_factory(listener);
    auto cards = std::make_shared<FakeInterfaces>();
    cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00, false, true}};
    platform.interfaces = cards;
    auto* window = new DMXTester(platform);
    window->show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    window->survey_settings.discovery_wait = std::chrono::milliseconds(500);
    window->survey_settings.listen = std::chrono::milliseconds(200);

    std::vector<double> while_running, at_end, idles, repaints, steps_shown, named_faders, unnamed_faders;
    std::printf("  the window, CHECK RIG over %d nodes and %d fixtures:\n", NODES, NODES * FIXTURES_EACH);
    for (int run = 0; run < runs; ++run) {
        // The pass: from the click to its end, the patch on the faders and the window closed again.
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(window->widgets().config_panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        if (!check)
            throw std::runtime_error("CHECK RIG opened no window");
        // Measured once the new window has painted itself the first time (opening a window is no
        // part of the survey); the pass has begun by then.
        PaintCounter painted;
        check->installEventFilter(&painted);
        while (painted.paints == 0)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        check->removeEventFilter(&painted);
        const auto [surveying, ending] = waits_of(*check);
        const double pass_ms = double(took.nsecsElapsed()) / 1e6;
        std::size_t fixtures = 0;
        for (const SurveyedPath& path : check->findings()->paths)
            fixtures += path.fixtures.size();
        if (fixtures != std::size_t(NODES * FIXTURES_EACH))
            throw std::runtime_error("the pass did not read every fixture");
        // The least showing the results can cost: the same pictures (CHECK RIG's window, the faders
        // and the overview) painted once more, eight times 25 ms apart (the main window paints at
        // most once a frame of the screen), no survey under way.
        const double repainted = longest_wait_ms(
            [&](int tick) {
                if (tick % 25 == 24) {
                    check->update();
                    window->widgets().scrollable_frame->update();
                    window->widgets().numbers_frame->update();
                }
            },
            8 * 25 + 10);
        // The faders painted with the fixtures' names up their troughs, and without: what the names
        // cost a picture.
        FaderStrip* strip = window->widgets().scrollable_frame;
        const auto faders_painted = [&] {
            return longest_wait_ms(
                [&](int tick) {
                    if (tick % 25 == 24)
                        strip->update();
                },
                8 * 25 + 10);
        };
        const double named = faders_painted();
        const ChannelPatch patch = strip->patch();
        strip->set_patch({});
        const double unnamed = faders_painted();
        strip->set_patch(patch);
        // The least a pass shows as it goes: 30 steps 5 ms apart, the progress bar and the step's
        // words changed once each, no pass under way.
        const double step_shown = longest_wait_ms(
            [&](int tick) {
                if (tick % 5 == 4) {
                    QProgressBar* bar = check->widgets().progress;
                    set_progress(bar, bar->value() == bar->maximum() ? bar->maximum() / 2 : bar->maximum());
                    check->widgets().step_label->setText(QStringLiteral("Step %1").arg(tick));
                }
            },
            30 * 5 + 10);
        QTest::keyClick(check, Qt::Key_Escape);
        for (int i = 0; i < 50 && window->check_rig_panel(); ++i)
            QApplication::processEvents();
        // The same window idle for as long.
        const double idle = longest_wait_ms([](int) {}, int(pass_ms));
        std::printf("  run %d: pass of %.0f ms, %zu fixtures read\n", run + 1, pass_ms, fixtures);
        print_figure("longest stall while the pass runs", surveying, "ms", "the idle window, as long", idle);
        print_figure("the same", surveying, "ms", "one step shown, no pass under way", step_shown);
        print_figure("longest stall as it shows its results", ending, "ms", "the idle window, as long", idle);
        print_figure("the same", ending, "ms", "those pictures painted once more", repainted);
        print_figure("the faders painted, named", named, "ms", "the faders without names", unnamed);
        while_running.push_back(surveying);
        at_end.push_back(ending);
        idles.push_back(idle);
        repaints.push_back(repainted);
        steps_shown.push_back(step_shown);
        named_faders.push_back(named);
        unnamed_faders.push_back(unnamed);
    }
    std::printf("  median of %d runs:\n", runs);
    print_figure("longest stall while the pass runs", median(while_running), "ms", "the idle window, as long", median(idles));
    print_figure("the same", median(while_running), "ms", "one step shown, no pass under way", median(steps_shown));
    print_figure("longest stall as it shows its results", median(at_end), "ms", "the idle window, as long", median(idles));
    print_figure("the same", median(at_end), "ms", "those pictures painted once more", median(repaints));
    print_figure("the faders painted, named", median(named_faders), "ms", "the faders without names", median(unnamed_faders));
    delete window;
}
