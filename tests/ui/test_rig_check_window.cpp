// CHECK RIG in the window, as the operator uses it: the button beside PLAY, the survey's window
// with each step's result as it comes and what needs attention at the end, the report saved; Escape
// ending a pass under way with what it found, and closing the window next. The pass runs on a
// thread of its own against a node of fakes (its replies come on that thread), its waits short.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/ArtPollReplies.h"
#include "support/FakeMachine.h"
#include "support/RdmLineFakes.h"
#include "ui/ConfigPanel.h"
#include "ui/ChannelOverview.h"
#include "ui/ChannelPatch.h"
#include "ui/FaderStrip.h"
#include "ui/RigCheckPanel.h"
#include "protocol/ArtNetPacket.h"
#include <QMenu>
#include <QTimer>

using namespace std::chrono_literals;

class TestRigCheckWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    FakeArtNetNode node;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<ListenerLog> listener;

private slots:
    void init()
    {
        FakeMachine machine;
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00}};
        node = FakeArtNetNode{};
        node.port_address = PortAddress::from_bits(0);
        node.responders = {{{0x7a70, 0x21}, "Spot 1", 1, 16}, {{0x7a70, 0x22}, "Wash 1", 10, 8}};
        node.responders[0].slot_labels = {0x0001, 0x0101, 0x0102}; // intensity, pan, tilt
        node.responders[0].slot_names = {"Dimmer", "Pan"};
        machine.listener->on_send = [this](DatagramListener& to, std::uint32_t, std::span<const std::uint8_t> datagram) {
            node.take(to, node.address, datagram); // the poll to a broadcast answered as the node's own
        };
        sockets = machine.sockets;
        listener = machine.listener;
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
        window->survey_settings.discovery_wait = 300ms;
        window->survey_settings.listen = 100ms;
    }
    void cleanup() { delete window.data(); }

    // A pass from CHECK RIG to its end: the node's fixtures read, their overlap said, the report
    // saved where the operator says.
    void a_rig_checked_and_its_report_saved()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath("rig.html");
        window->choose_report_file = [&] { return page; };
        ConfigPanel* panel = window->widgets().config_panel;
        QTRY_VERIFY(panel->check_btn->isVisible());
        QTest::mouseClick(panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        QVERIFY(check && check->isVisible() && check->running());
        const RigCheckPanel::Widgets& ui = check->widgets();
        QCOMPARE(ui.start_btn->text(), QString("STOP"));
        QVERIFY(!ui.save_btn->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        const QString results = ui.results->toPlainText();
        QVERIFY2(results.contains("Art-Net nodes: 1 answered"), qPrintable(results));
        QVERIFY(results.contains("ZELQO DMX Tester (10.0.0.5) output 1: 2 fixture(s)"));
        QVERIFY(results.contains("Needs attention (2):"));
        QVERIFY(results.contains("Universe 1: Spot 1 (1–16) overlaps Wash 1 (10–17) on 10–16"));
        QCOMPARE(ui.progress->value(), ui.progress->maximum());
        QCOMPARE(ui.start_btn->text(), QString("START"));
        QVERIFY(ui.save_btn->isEnabled());
        QTest::mouseClick(ui.save_btn, Qt::LeftButton);
        QVERIFY(QFile::exists(page) && QFile::exists(dir.filePath("rig.json")));
        QCOMPARE(lines_after_start(*window).last(), "green: Check rig: report written to " + page + " (and " + dir.filePath("rig.json") + ")");
    }

    // What the pass found, put to use: each fader of the output's universe named by its slot, and
    // ALL ON's right click bringing up the intensity slots alone, the others as they stand.
    void the_patch_on_the_faders_and_intensity_only()
    {
        // The overview and the faders take the patch each in a picture of its own, the overview's
        // first, never one picture that stalls the window for both (watched while CHECK RIG's
        // window is open: its closing may have the main window painted whole).
        PictureLog log;
        const std::initializer_list<QObject*> watched{window.data(), window->widgets().numbers_frame, window->widgets().scrollable_frame};
        for (QObject* object : watched)
            object->installEventFilter(&log);
        QTest::mouseClick(window->widgets().config_panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        QVERIFY(check);
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        const auto names = [&] {
            QStringList names;
            for (const ChannelPatch::Name& name : window->widgets().scrollable_frame->patch().names)
                names << QStringLiteral("%1: %2").arg(name.channel + 1).arg(name.text);
            return names.mid(0, 4);
        };
        QTRY_COMPARE(names(), (QStringList{"1: Spot 1 · Dimmer", "2: Spot 1 · Pan", "3: Spot 1 · tilt", "10: Wash 1"}));
        QTRY_VERIFY(!log.with(window->widgets().scrollable_frame).empty());
        for (QObject* object : watched)
            object->removeEventFilter(&log);
        const std::vector<std::size_t> overview = log.with(window->widgets().numbers_frame);
        const std::vector<std::size_t> faders = log.with(window->widgets().scrollable_frame);
        QVERIFY(!overview.empty() && overview.front() < faders.back());
        for (const std::size_t picture : overview)
            QVERIFY(std::count(faders.begin(), faders.end(), picture) == 0);
        QTest::keyClick(check, Qt::Key_Escape);
        QTRY_VERIFY(!window->check_rig_panel());
        QCOMPARE(window->intensity_channels_known(), std::vector<int>{1});

        window->channel_values()[1] = 40; // Pan where the operator left it
        QTimer::singleShot(0, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        // Through the window, as the system delivers a right click, so that it opens the menu.
        QPushButton* all_on = window->widgets().all_on_btn;
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, all_on->mapTo(window, all_on->rect().center()));
        QTRY_COMPARE(int(window->channel_values()[0]), 255);
        QCOMPARE(int(window->channel_values()[1]), 40);
        QCOMPARE(int(window->channel_values()[2]), 0);
        QCOMPARE(lines_after_start(*window).last(), QString("green: ALL ON executed (intensity only: 1 channel of 1 fixture on universe 1)"));
    }

    // Loop tests ticked for the next pass: each node output gets one, or says why it has none (the
    // node of fakes has no input for its frames to come back through).
    void loop_tests_asked_for()
    {
        QTest::mouseClick(window->widgets().config_panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        QVERIFY(check);
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        QVERIFY(!check->widgets().results->toPlainText().contains("loop test"));
        QTest::mouseClick(check->widgets().loop_check, Qt::LeftButton);
        QVERIFY(check->widgets().loop_check->isChecked());
        QTest::mouseClick(check->widgets().start_btn, Qt::LeftButton);
        QVERIFY(check->running());
        QVERIFY(!check->widgets().loop_check->isEnabled()); // a pass under way keeps what it was started with
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        const QString results = check->widgets().results->toPlainText();
        QVERIFY2(results.contains("ZELQO DMX Tester (10.0.0.5) output 1: no loop test, no way back: no node's input sends a "
                                  "universe back onto the network"),
                 qPrintable(results));
        QVERIFY(check->findings()->paths[0].loop && !check->findings()->paths[0].loop->figures);
    }

    // A loop test in the window's pass: the node's output cabled into its own input, the frames
    // sent and heard on the pass's thread (each comes back at that thread's next turn), the
    // result among the steps', and nothing needing attention.
    void a_loop_test_through_a_node()
    {
        node.poll_reply = looped_node(node.address, "Stage Left").bytes(); // universe 1 out, universe 2 in
        node.responders.clear();
        window->survey_settings.loop_run = {20, 100};
        sockets->sent = [this] {
            const std::optional<ArtDmxIn> dmx = parse_artdmx(sockets->datagrams.back());
            if (!dmx || sockets->hosts.back() != "10.0.0.5" || dmx->port_address.universe() != 1)
                return;
            std::vector<std::uint8_t> back = encode_artdmx(2, std::vector<std::uint8_t>(dmx->levels.begin(), dmx->levels.end()));
            QTimer::singleShot(0, [this, back] {
                if (listener->current)
                    listener->current->on_datagram(node.address, back);
            });
        };
        QTest::mouseClick(window->widgets().config_panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        QVERIFY(check);
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        QTest::mouseClick(check->widgets().loop_check, Qt::LeftButton);
        QTest::mouseClick(check->widgets().start_btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 30000);
        const QString results = check->widgets().results->toPlainText();
        QVERIFY2(results.contains("Stage Left (10.0.0.5) output 1, back on Art-Net universe 2 from Stage Left (10.0.0.5): "
                                  "Loop test passed: 20 of 20 frames back intact"),
                 qPrintable(results));
        QVERIFY(results.contains("Nothing needs attention"));
        const SurveyedLoop& loop = *check->findings()->paths[0].loop;
        QCOMPARE(loop.figures->received, 20);
        QCOMPARE(int(loop.latencies.size()), 20);
        sockets->sent = nullptr;
    }

    // Escape while the pass listens: it ends with what it found so far, the window stays; Escape
    // again closes it.
    void escape_ends_a_pass_then_closes()
    {
        window->survey_settings.discovery_wait = 60s;
        QTest::mouseClick(window->widgets().config_panel->check_btn, Qt::LeftButton);
        RigCheckPanel* check = window->check_rig_panel();
        QVERIFY(check && check->running());
        QTest::keyClick(check, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!check->running(), 10000);
        QVERIFY(check->isVisible());
        QCOMPARE(check->widgets().step_label->text(), QString("Stopped: what was found until then"));
        QVERIFY(check->findings() && !check->findings()->not_checked.isEmpty());
        QTest::keyClick(check, Qt::Key_Escape);
        QTRY_VERIFY(!window->check_rig_panel());
    }
};

static RegisterUiTest<TestRigCheckWindow> registered;
#include "test_rig_check_window.moc"
