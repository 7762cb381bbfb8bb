// The loop test in the window, end to end on this machine's loopback: sACN out to its multicast
// group through 127.0.0.1 and back in on a universe, driven as the operator does: LOOP in the
// control bar, the run stopped, its frames and rate typed, started again; the figures, the chart
// and the console's one result line; a universe nothing comes back on; Escape ending a run dark.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeClock.h"
#include "support/FakeMachine.h"
#include "platform/SystemNetworkInterfaces.h"
#include "support/FakeSockets.h"
#include "platform/UdpSocket.h"
#include "ui/ConfigPanel.h"
#include "ui/LoopChart.h"
#include "ui/Palette.h"
#include "ui/LoopPanel.h"
#include "protocol/LoopFrame.h"

namespace {

// Selects the box's number and types `value` over it, key by key.
void type_number(QSpinBox* box, int value)
{
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    for (const QChar digit : QString::number(value))
        QTest::keyClick(box, digit.toLatin1());
}

bool all_dark(DMXTester& window)
{
    const auto& levels = window.channel_values();
    return std::all_of(levels.begin(), levels.end(), [](std::uint8_t level) { return level == 0; });
}

} // namespace

class TestLoopWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<ListenerLog> listening;

    // The window sending sACN universe 1 to its multicast group through the loopback, where its
    // own loop test hears it.
    // With `clock`, the run's time is the test's to step; else the machine's.
    void open_on_the_loopback(std::shared_ptr<FakeClock> clock = nullptr)
    {
        Platform platform = test_platform(resources.path());
        if (clock)
            platform.clock = clock;
        platform.open_datagram_listener = open_udp_listener;
        platform.interfaces = std::make_shared<SystemNetworkInterfaces>();
        window = open_tester(platform);
        QVERIFY(window);
        ConfigPanel* config = window->widgets().config_panel;
        QTest::mouseClick(config->sacn_radio, Qt::LeftButton);
        QTRY_VERIFY(config->network_rows_built());
        const int via_loopback = config->sacn_combo->findText("Multicast via 127.0.0.1");
        QVERIFY(via_loopback > 0);
        choose_entry(config->sacn_combo, via_loopback);
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: sACN enabled on multicast 239.255.0.1 via 127.0.0.1 (Universe 1)"));
    }

    // The window on sockets and a listener that record, where nothing reaches a network.
    void open_on_fakes()
    {
        FakeMachine machine;
        machine.sockets = sockets;
        machine.listener = listening;
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
    }

    // Stops the run LOOP started, and starts one of `frames` at `rate` on `universe`.
    LoopPanel* run_loop(int frames, int rate, int universe = 1)
    {
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        LoopPanel* panel = window->loop_panel();
        if (!panel || !panel->isVisible() || !panel->running())
            return nullptr;
        return run_loop_on(panel, frames, rate, universe) ? panel : nullptr;
    }
    bool run_loop_on(LoopPanel* panel, int frames, int rate, int universe = 1)
    {
        const LoopPanel::Widgets& ui = panel->widgets();
        QTest::mouseClick(ui.start_btn, Qt::LeftButton); // STOP
        if (panel->running() || ui.start_btn->text() != "START")
            return false;
        type_number(ui.frames_box, frames);
        type_number(ui.rate_box, rate);
        type_number(ui.universe_box, universe);
        QTest::mouseClick(ui.start_btn, Qt::LeftButton);
        return true;
    }

private slots:
    void init()
    {
        sockets = std::make_shared<SocketLog>();
        listening = std::make_shared<ListenerLog>();
    }
    void cleanup() { delete window.data(); }

    // On a clock the test steps a frame's time at a time, each frame back before the next is due:
    // every figure exact, every latency 0.
    void frames_out_and_back_counted_up_and_charted()
    {
        auto clock = std::make_shared<FakeClock>();
        open_on_the_loopback(clock);
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        LoopPanel* panel = window->loop_panel();
        QVERIFY(panel && panel->running());
        const auto all_back = [&] { return panel->run()->figures(clock->now()).received == panel->run()->frames_sent(); };
        QTRY_VERIFY(all_back()); // the first frame, out as the run starts
        QVERIFY(run_loop_on(panel, 30, 50));
        const LoopPanel::Widgets& ui = panel->widgets();
        // Proposed as the output sends: sACN universe 1, through the card its target names.
        QCOMPARE(ui.back_combo->currentText(), QString("sACN"));
        QCOMPARE(ui.where_combo->currentText(), QString::fromUtf8("lo — 127.0.0.1"));
        QVERIFY(panel->running());
        QCOMPARE(ui.start_btn->text(), QString("STOP"));
        QVERIFY(!ui.frames_box->isEnabled()); // the settings hold still while it runs
        for (int step = 0; step < 100 && panel->running(); ++step) {
            QTRY_VERIFY(all_back());
            clock->advance(std::chrono::milliseconds(20));
        }
        QVERIFY(!panel->running());

        QCOMPARE(lines_after_start(*window).mid(2), // less the output's lines
                 (QStringList{"green: Loop test: 300 frames at 30 fps, back on sACN universe 1 via 127.0.0.1",
                              // Cut short by the next start: stopped, never passed, and no rate from one frame.
                              "green: Loop test stopped after 1 of 300 frames: 1 of 1 frame back intact, latency median 0.00 ms, "
                              "p99 0.00 ms, max 0.00 ms, \u2014 fps",
                              "green: Loop test: 30 frames at 50 fps, back on sACN universe 1 via 127.0.0.1",
                              "green: Loop test passed: 30 of 30 frames back intact, latency median 0.00 ms, p99 0.00 ms, max 0.00 ms, "
                              "50.0 fps"}));
        QCOMPARE(ui.verdict_label->text(), QString("PASS"));
        QVERIFY(ui.figures_label->text().startsWith(QString::fromUtf8("Sent 30 of 30 · back 30 · lost 0 · corrupted 0")));
        // The chart holds every frame, back in time: none lost or changed.
        const auto& columns = ui.chart->columns();
        QVERIFY(std::all_of(columns.begin(), columns.end(), [](const LoopChart::Column& c) { return c.latency_ms >= 0 && !c.lost && !c.corrupted; }));
        QVERIFY(all_dark(*window));
        QCOMPARE(ui.start_btn->text(), QString("START"));
        QVERIFY(ui.frames_box->isEnabled());
    }

    // Nothing comes back on universe 2: every frame lost, in red, in the chart and the console.
    void a_universe_nothing_comes_back_on()
    {
        open_on_the_loopback();
        LoopPanel* panel = run_loop(10, 50, 2);
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->running(), 20000);
        QCOMPARE(lines_after_start(*window).last(), QString("red: Loop test failed: none of 10 frames came back"));
        QCOMPARE(panel->widgets().verdict_label->text(), QString("FAIL"));
        const auto& columns = panel->widgets().chart->columns();
        QVERIFY(std::all_of(columns.begin(), columns.end(), [](const LoopChart::Column& c) { return c.lost && c.latency_ms < 0; }));
        QVERIFY(all_dark(*window));
        // The scale stays readable over the red: on a plate of the chart's background.
        const QImage chart = panel->widgets().chart->grab().toImage();
        const QRect corner(chart.width() - 40, 5, 30, 8);
        int plate = 0, red = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x) {
                const QColor pixel = chart.pixelColor(x, y);
                plate += pixel == color(CONSOLE_BG);
                red += pixel == color(ACCENT_RED);
            }
        QVERIFY2(plate > red && red == 0, qPrintable(QString("plate %1, red %2").arg(plate).arg(red)));
    }

    // Escape during a run: stopped at once and dark, said, and the window gone.
    void escape_ends_a_run_dark()
    {
        open_on_the_loopback();
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        LoopPanel* panel = window->loop_panel();
        QVERIFY(panel && panel->running());
        QTRY_VERIFY(panel->run()->frames_sent() >= 3);
        QVERIFY(!all_dark(*window)); // the pattern is on the rig
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->loop_panel());
        QVERIFY(all_dark(*window));
        const QString last = lines_after_start(*window).last();
        QVERIFY2(last.startsWith("green: Loop test stopped after ") && last.contains(" of 300 frames: "), qPrintable(last));
        QVERIFY2(!last.contains(" lost"), qPrintable(last)); // what was still on its way is not lost
    }

    // Through an output that sends from a thread of its own (OLA), every test frame leaves before
    // the all-0 frame that ends the run: the last is never replaced while it waits for the line.
    void every_test_frame_leaves_before_the_rig_goes_dark()
    {
        FakeMachine machine;
        machine.sockets = sockets;
        machine.listener = listening;
        machine.clock = std::make_shared<FakeClock>();
        Platform platform = machine.platform(resources.path());
        platform.output_threads = true;
        window = open_tester(platform);
        QVERIFY(window);
        ConfigPanel* config = window->widgets().config_panel;
        if (!config->ola_radio)
            QSKIP("this build has no OLA output");
        QTest::mouseClick(config->ola_radio, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: OLA enabled on universe 1 (Stage Left)"));
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        LoopPanel* panel = window->loop_panel();
        QVERIFY(panel);
        const LoopPanel::Widgets& ui = panel->widgets();
        QTest::mouseClick(ui.start_btn, Qt::LeftButton); // STOP the run LOOP started
        QTRY_VERIFY(window->control().progress()->idle());
        const std::size_t before = machine.ola->frames.size();
        type_number(ui.frames_box, 5);
        type_number(ui.rate_box, 50);
        QTest::mouseClick(ui.start_btn, Qt::LeftButton);
        for (int step = 0; step < 1000 && panel->running(); ++step) {
            QTRY_VERIFY(window->control().progress()->idle()); // the line has taken what it was handed
            machine.clock->advance(std::chrono::milliseconds(20));
        }
        QVERIFY(!panel->running());
        QTRY_VERIFY(window->control().progress()->idle());
        int test_frames = 0;
        for (std::size_t i = before; i < machine.ola->frames.size(); ++i)
            test_frames += read_loop_frame(machine.ola->frames[i].second).kind == LoopFrameRead::Kind::Intact ? 1 : 0;
        QCOMPARE(test_frames, 5);
        const std::vector<std::uint8_t>& last = machine.ola->frames.back().second;
        QVERIFY(std::all_of(last.begin(), last.end(), [](std::uint8_t level) { return level == 0; }));
    }

    // An output whose frames fail: the first failure's line, then the run ends with its result
    // (one line a frame would bury the console).
    void a_failing_output_ends_the_run_at_its_first_error()
    {
        sockets->send_error = "Network is unreachable";
        open_on_fakes();
        QTest::mouseClick(window->widgets().config_panel->sacn_radio, Qt::LeftButton);
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        QVERIFY(window->loop_panel());
        QTRY_VERIFY(!window->loop_panel()->running());
        QCOMPARE(lines_after_start(*window).mid(1),
                 (QStringList{"green: Loop test: 300 frames at 30 fps, back on sACN universe 1", "red: Error sending DMX: Network is unreachable",
                              "red: Loop test: the output failed; the run ends",
                              // The all-0 frame is tried all the same, and fails as honestly.
                              "red: Error sending DMX: Network is unreachable",
                              "red: Loop test failed: none of 1 frame came back; stopped after 1 of 300 frames"}));
        QVERIFY(all_dark(*window));
    }

    // Back on Art-Net: node discovery lets go of Art-Net's port while the loop listens there (the
    // system hands what comes to one listener of a process), and takes it again after.
    void art_net_back_borrows_the_port_from_node_discovery()
    {
        open_on_fakes();
        send_artnet_to(*window, "127.0.0.5");
        QTRY_VERIFY(listening->current); // node discovery listens
        const int opened = listening->opened;

        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        LoopPanel* panel = window->loop_panel();
        QVERIFY(panel && panel->running());
        QCOMPARE(panel->widgets().back_combo->currentText(), QString("Art-Net"));
        QCOMPARE(listening->opened, opened + 1); // discovery's listener gone, the loop's in its place
        QVERIFY(listening->current);
        QTest::mouseClick(panel->widgets().start_btn, Qt::LeftButton); // STOP
        QVERIFY(!panel->running());
        QCOMPARE(listening->opened, opened + 2); // node discovery again
        QVERIFY(listening->current);
        QVERIFY(lines_after_start(*window).last().startsWith("green: Loop test stopped after "));
        QCOMPARE(panel->widgets().verdict_label->text(), QString("STOPPED"));
    }

    // No interface found at start: nothing to send through, and the run does not start.
    void without_an_output_nothing_runs()
    {
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        QVERIFY(window->loop_panel());
        QVERIFY(!window->loop_panel()->running());
        QCOMPARE(lines_after_start(*window), QStringList{"red: Loop test: no output to send through; choose one first"});
    }

    void monitoring_sends_nothing_to_loop_with()
    {
        open_on_the_loopback();
        QTest::mouseClick(window->widgets().config_panel->monitor_radio, Qt::LeftButton);
        QTRY_VERIFY(window->monitoring());
        QTest::mouseClick(window->widgets().loop_btn, Qt::LeftButton);
        QVERIFY(!window->loop_panel());
        QCOMPARE(lines_after_start(*window).last(), QString("red: Loop test: it sends through the output; choose Send first"));
    }
};

static RegisterUiTest<TestLoopWindow> registered;
#include "test_loop_window.moc"
