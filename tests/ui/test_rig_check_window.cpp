// CHECK RIG in the window, as the operator uses it: the button beside PLAY, the survey's window
// with each step's result as it comes and what needs attention at the end, the report saved; Escape
// ending a pass under way with what it found, and closing the window next. The pass runs on a
// thread of its own against a node of fakes (its replies come on that thread), its waits short.

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeMachine.h"
#include "support/RdmLineFakes.h"
#include "ui/ConfigPanel.h"
#include "ui/RigCheckPanel.h"

using namespace std::chrono_literals;

class TestRigCheckWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    FakeArtNetNode node;

private slots:
    void init()
    {
        FakeMachine machine;
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00}};
        node = FakeArtNetNode{};
        node.port_address = PortAddress::from_bits(0);
        node.responders = {{{0x7a70, 0x21}, "Spot 1", 1, 16}, {{0x7a70, 0x22}, "Wash 1", 10, 8}};
        machine.listener->on_send = [this](DatagramListener& to, std::uint32_t, std::span<const std::uint8_t> datagram) {
            node.take(to, node.address, datagram); // the poll to a broadcast answered as the node's own
        };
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
