// The OLA category in the window, against a real daemon started for the test: its universes
// listed, ALL ON reaching the universe, a typed universe the daemon lacks, the daemon stopped and
// started again under the running output, and no daemon at all.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/OlaDaemon.h"
#include "ui/ConfigPanel.h"

class TestOlaRow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    ConfigPanel* panel = nullptr;

    void open(const OlaServer& server)
    {
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        panel = window->widgets().config_panel;
        window->config().ola().settings.server = server;
        QVERIFY(panel->ola_radio);
        QTest::mouseClick(panel->ola_radio, Qt::LeftButton);
    }

    void type_universe(const QString& text)
    {
        QTest::mouseClick(panel->ola_combo->lineEdit(), Qt::LeftButton);
        panel->ola_combo->lineEdit()->selectAll();
        type_at_focus(*window, text);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    }

private slots:
    void cleanup() { delete window.data(); }

    void sending_through_the_daemon()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        open(daemon.server());
        QCOMPARE(lines_after_start(*window), QStringList{"green: OLA enabled on universe 1 (Stage Left)"});
        QTRY_COMPARE(panel->ola_combo->count(), 1);
        QCOMPARE(panel->ola_combo->itemText(0), QString::fromUtf8("1 \u2014 Stage Left"));

        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 512), 255, 15000);

        type_universe("7");
        QVERIFY(lines_after_start(*window).last().startsWith(
            QString::fromUtf8("red: Error initializing controller: OLA has no universe 7 (its universes: 1 \u2014 Stage Left)")));
        choose_entry(panel->ola_combo, 0);
        QCOMPARE(lines_after_start(*window).last(), QString("green: OLA enabled on universe 1 (Stage Left)"));

        // The daemon goes away: one red line, however many changes follow; back, it gets the next.
        daemon.stop();
        const QString away = "red: Error: OLA daemon on " + daemon.server().text() + " has gone away"; // ALL OFF's own prefix
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        QTRY_VERIFY(lines_after_start(*window).contains(away));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        window->control().finish_frames();
        QCOMPARE(lines_after_start(*window).filter("red:").size(), 2); // universe 7, and the daemon gone
        QTest::mouseClick(panel->ola_refresh_btn, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).last(),
                     "red: Error listing OLA universes: OLA daemon not running on " + daemon.server().text());

        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 1), 255, 15000);
        QTest::mouseClick(panel->ola_refresh_btn, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: OLA universes refreshed: 1 universe(s) found"));
    }

    // A set typed in the field: every frame to each universe of it, a universe the daemon lacks
    // refused before anything is sent.
    void a_set_through_the_daemon()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        QVERIFY(daemon.patch(2, "Stage Right"));
        open(daemon.server());
        type_universe("1-2");
        QCOMPARE(lines_after_start(*window).last(), QString("green: OLA enabled on universes 1-2"));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), QString("green: ALL ON executed on universes 1-2"));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 512), 255, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(2, 512), 255, 15000);
        type_universe("2-1");
        QCOMPARE(lines_after_start(*window).last(),
                 QString("red: Error initializing controller: OLA's universe field \"2-1\" runs downwards: write the lower universe first, 1-2"));
    }

    // Stopped while the levels stand still: the watch finds it gone and says so once, changes
    // meanwhile add no line of their own, and its return is said when it takes the look again.
    void a_daemon_stopped_while_idle_is_said_gone_and_back()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        open(daemon.server());
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 512), 255, 15000);
        const QString server = daemon.server().text();

        daemon.stop();
        const QString gone = "red: Error sending DMX: OLA daemon on " + server +
                             " has gone away; the look is sent again when it is back";
        QTRY_VERIFY_WITH_TIMEOUT(lines_after_start(*window).contains(gone), 15000);
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        window->control().finish_frames();
        QCOMPARE(lines_after_start(*window).filter("red:"), QStringList{gone});
        QCOMPARE(lines_after_start(*window).mid(lines_after_start(*window).indexOf(gone) + 1),
                 QStringList({"green: ALL OFF executed", "green: ALL ON executed"}));

        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        const QString back = "green: OLA daemon on " + server + " is back: the look is sent again";
        QTRY_VERIFY_WITH_TIMEOUT(lines_after_start(*window).contains(back), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 512), 255, 15000); // the look it missed
        QCOMPARE(lines_after_start(*window).filter("red:"), QStringList{gone});
        QCOMPARE(lines_after_start(*window).filter(" is back: ").size(), 1);
    }

    // Chosen with the field left as it starts: the daemon's first universe, shown in the field.
    void a_daemon_without_universe_1()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(5, "Truss"));
        open(daemon.server());
        QCOMPARE(lines_after_start(*window), QStringList{"green: OLA enabled on universe 5 (Truss)"});
        QTRY_COMPARE(panel->ola_combo->count(), 1);
        QCOMPARE(panel->ola_combo->currentText(), QString("5"));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(5, 1), 255, 15000);
    }

    void no_daemon()
    {
        OlaDaemon daemon; // its free port, never started
        open(daemon.server());
        QCOMPARE(lines_after_start(*window),
                 QStringList{"red: Error initializing controller: OLA daemon not running on " + daemon.server().text()});
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        window->control().finish_frames();
        QCOMPARE(lines_after_start(*window).filter("red:").size(), 1); // said once, at the start
    }

    // The daemon started after the output was chosen: Refresh lists its universes and the output
    // takes the first of them, as it does when the daemon is there from the start.
    void refresh_after_the_daemon_came_back()
    {
        OlaDaemon daemon;
        open(daemon.server());
        QCOMPARE(lines_after_start(*window),
                 QStringList{"red: Error initializing controller: OLA daemon not running on " + daemon.server().text()});
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(4, "Stage"));
        QTest::mouseClick(panel->ola_refresh_btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lines_after_start(*window).contains("green: OLA enabled on universe 4 (Stage)"), 15000);
        QVERIFY(lines_after_start(*window).contains("green: OLA universes refreshed: 1 universe(s) found"));
        QCOMPARE(panel->ola_combo->currentText(), QString("4"));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(4, 1), 255, 15000);
    }
};

static RegisterUiTest<TestOlaRow> register_ola_row;
#include "test_ola_row.moc"
