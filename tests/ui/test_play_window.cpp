// Playing back in the window, as the operator does it, on a clock the test steps: PLAY beside the
// categories, a capture opened, a map typed, the frames out at their recorded times to the
// universes mapped, the progress and the time, the end dark or left on, STOP and Escape ending a
// playback dark, a file that is no capture refused, and the output's own look kept as a snapshot.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "UiTests.h"
#include "WindowFixture.h"
#include "capture/CaptureWriter.h"
#include "capture/Pcapng.h"
#include "monitor/Snapshot.h"
#include "platform/PcapFile.h"
#include "protocol/SacnPacket.h"
#include "support/FakeClock.h"
#include "support/FakeMachine.h"
#include "support/FakeSockets.h"
#include "ui/ConfigPanel.h"
#include "ui/PlayPanel.h"
#include "ui/UniverseSpinBox.h"

namespace {

using namespace std::chrono_literals;

// A capture of Console A's frames: (milliseconds after the first, universe, level of channel 1).
void write_capture(const QString& path, std::initializer_list<std::tuple<int, int, int>> frames)
{
    CaptureWriter writer(open_capture_file(path), "test", "test");
    SacnSource console;
    console.name = "Console A";
    SacnPacket packet(console, 100);
    for (const auto& [ms, universe, level] : frames) {
        const std::vector<std::uint8_t> levels{std::uint8_t(level)};
        const auto& bytes = packet.encode(universe, 0, 0, levels);
        const QByteArray ip = ipv4_udp_packet(0x0A000005, SACN_PORT, sacn_multicast_group(universe), SACN_PORT, bytes, 0);
        writer.add(1'767'420'000'000'000'000LL + std::int64_t(ms) * 1'000'000,
                   std::span(reinterpret_cast<const std::uint8_t*>(ip.constData()), std::size_t(ip.size())));
    }
    writer.close("test");
}

struct Sent {
    int universe;
    int level;
    std::chrono::milliseconds at;
    friend bool operator==(const Sent&, const Sent&) = default;
};

} // namespace

class TestPlayWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QTemporaryDir files;
    QPointer<DMXTester> window;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<FakeClock> clock;
    // The tester's sACN data packets, as they went out on the clock.
    std::vector<std::pair<std::chrono::steady_clock::time_point, SacnData>> sent;

    // sACN to universes `universes`, PLAY pressed: the playback window.
    PlayPanel* open_play(const QString& universes)
    {
        ConfigPanel* config = window->widgets().config_panel;
        QTest::mouseClick(config->sacn_radio, Qt::LeftButton);
        if (!config->network_rows_built())
            return nullptr;
        type_universes(config->sacn_universe_spin, universes);
        QTest::mouseClick(window->widgets().config_panel->play_btn, Qt::LeftButton);
        return window->play_panel();
    }

    // The frames of levels sent from `from` on: universe, channel 1's level, when after `from`.
    std::vector<Sent> frames_since(std::chrono::steady_clock::time_point from) const
    {
        std::vector<Sent> frames;
        for (const auto& [when, data] : sent)
            if (when >= from && !(data.options & SACN_STREAM_TERMINATED))
                frames.push_back({data.universe, data.levels[0], std::chrono::duration_cast<std::chrono::milliseconds>(when - from)});
        return frames;
    }

private slots:
    void initTestCase()
    {
        if (!capture_files_readable())
            QSKIP("built without libpcap: captures cannot be played");
    }
    void init()
    {
        FakeMachine machine;
        machine.clock = clock = std::make_shared<FakeClock>();
        sockets = machine.sockets;
        sent.clear();
        sockets->sent = [this] {
            if (const std::optional<SacnData> data = parse_sacn_data(sockets->datagrams.back()))
                sent.emplace_back(clock->now(), *data);
        };
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
    }
    void cleanup() { delete window.data(); }

    // A capture opened and played with a map: each frame at its time to the universe mapped, the
    // progress full at the end, and every universe dark.
    void a_capture_played_with_a_map()
    {
        const QString path = files.filePath("rig.pcapng");
        write_capture(path, {{0, 1, 10}, {0, 2, 20}, {40, 1, 11}, {100, 2, 21}});
        window->choose_capture_file = [&](bool save) { return save ? QString() : path; };
        PlayPanel* panel = open_play("1-2");
        QVERIFY(panel && panel->isVisible());
        const PlayPanel::Widgets& ui = panel->widgets();
        QVERIFY(!ui.play_btn->isEnabled()); // nothing to play yet
        QTest::mouseClick(ui.open_btn, Qt::LeftButton);
        QCOMPARE(ui.file_label->text(), path + "\nsACN universes 1-2 · 1 source · 0:00.1 · 4 frames");
        QTest::mouseClick(ui.map_edit, Qt::LeftButton);
        QTest::keyClicks(ui.map_edit, "1=2,2=1");
        QVERIFY(ui.priority_box);
        QCOMPARE(ui.priority_box->value(), 100); // the output's
        ui.priority_box->setFocus();
        ui.priority_box->selectAll();
        QTest::keyClicks(ui.priority_box, "150");
        const auto start = clock->now();
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        QCOMPARE(ui.play_btn->text(), QString("STOP"));
        QVERIFY(!ui.open_btn->isEnabled());
        for (int step = 0; step < 30 && panel->playing(); ++step)
            clock->advance(5ms);
        QVERIFY(!panel->playing());
        QCOMPARE(frames_since(start), (std::vector<Sent>{{2, 10, 0ms}, {1, 20, 0ms}, {2, 11, 40ms}, {1, 21, 100ms}, {1, 0, 100ms}, {2, 0, 100ms}}));
        QCOMPARE(ui.progress->value(), ui.progress->maximum());
        QCOMPARE(ui.time_label->text(), QString("0:00.1 of 0:00.1"));
        const QStringList lines = lines_after_start(*window);
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"green: Played " + path + ": 4 frames", "green: ALL OFF executed on universes 1-2"}));
        QVERIFY(lines.contains("green: Playing " + path + " at priority 150: sACN universes 1-2 · 1 source · 0:00.1 · 4 frames"));
        for (const auto& [when, data] : sent)
            if (when >= start)
                QCOMPARE(data.priority, 150);
        // The output's own priority again afterwards.
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->play_panel());
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QCOMPARE(sent.back().second.priority, 100);
    }

    // A step of the playback shown in one picture: the bar and the time beside it painted
    // together, never the bar at once and the time in a picture after it.
    void a_step_shown_in_one_picture()
    {
        const QString path = files.filePath("long.pcapng");
        write_capture(path, {{0, 1, 10}, {1000, 1, 20}});
        window->choose_capture_file = [&](bool) { return path; };
        PlayPanel* panel = open_play("1");
        QVERIFY(panel);
        const PlayPanel::Widgets& ui = panel->widgets();
        QTest::mouseClick(ui.open_btn, Qt::LeftButton);
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCoreApplication::processEvents(); // what PLAY changed, painted
        PictureLog log;
        for (QObject* watched : std::initializer_list<QObject*>{panel, ui.progress, ui.time_label})
            watched->installEventFilter(&log);
        const QString before = ui.time_label->text();
        clock->advance(300ms);
        QVERIFY(ui.progress->value() > 0 && ui.time_label->text() != before);
        QVERIFY(log.pictures.empty()); // nothing painted at once
        QTRY_VERIFY(!log.pictures.empty());
        QCOMPARE(log.pictures.size(), std::size_t(1));
        QCOMPARE(log.with(ui.progress), std::vector<std::size_t>{0});
        QCOMPARE(log.with(ui.time_label), std::vector<std::size_t>{0});
    }

    // Looped and left on, a playback goes round until STOP, which ends it dark all the same;
    // Escape closes the window, dark too.
    void stopped_and_closed_dark()
    {
        const QString path = files.filePath("chase.pcapng");
        write_capture(path, {{0, 1, 100}, {50, 1, 200}});
        window->choose_capture_file = [&](bool) { return path; };
        PlayPanel* panel = open_play("1");
        QVERIFY(panel);
        const PlayPanel::Widgets& ui = panel->widgets();
        QTest::mouseClick(ui.open_btn, Qt::LeftButton);
        QTest::mouseClick(ui.loop_check, Qt::LeftButton);
        QTest::mouseClick(ui.leave_on_check, Qt::LeftButton);
        const auto start = clock->now();
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        for (int step = 0; step < 24; ++step)
            clock->advance(10ms);
        QVERIFY(panel->playing());
        QCOMPARE(ui.time_label->text(), QString("0:00.0 of 0:00.0 · loop 3"));
        QTest::mouseClick(ui.play_btn, Qt::LeftButton); // STOP
        QVERIFY(!panel->playing());
        const std::vector<Sent> frames = frames_since(start);
        QCOMPARE(std::vector<Sent>(frames.begin(), frames.begin() + 4),
                 (std::vector<Sent>{{1, 100, 0ms}, {1, 200, 50ms}, {1, 100, 100ms}, {1, 200, 150ms}}));
        QCOMPARE(frames.back().level, 0);
        QVERIFY(lines_after_start(*window).last().startsWith("green: ALL OFF executed"));

        const auto again = clock->now();
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        clock->advance(60ms);
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->play_panel());
        QCOMPARE(frames_since(again).back().level, 0);
    }

    // A file that is no capture: said in red, on the window and in the console; nothing to play.
    void a_file_that_is_no_capture()
    {
        const QString path = files.filePath("notes.pcap");
        QFile notes(path);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the show's notes\n");
        notes.close();
        window->choose_capture_file = [&](bool) { return path; };
        PlayPanel* panel = open_play("1");
        QVERIFY(panel);
        QTest::mouseClick(panel->widgets().open_btn, Qt::LeftButton);
        QCOMPARE(panel->widgets().file_label->text(), path + ": unknown file format");
        QVERIFY(!panel->widgets().play_btn->isEnabled());
        QCOMPARE(lines_after_start(*window).last(), "red: Play: " + path + ": unknown file format");
        QVERIFY(frames_since(clock->now()).empty());
    }

    // SNAPSHOT keeps what the output sends: each universe's played look where it holds one, the
    // levels elsewhere; played back, the snapshot sends that again.
    void the_outputs_look_kept_and_played()
    {
        const QString capture = files.filePath("one.pcapng");
        const QString look = files.filePath("look.json");
        write_capture(capture, {{0, 1, 77}});
        window->choose_capture_file = [&](bool) { return capture; };
        window->choose_snapshot_file = [&](bool) { return look; };
        PlayPanel* panel = open_play("1-2");
        QVERIFY(panel);
        const PlayPanel::Widgets& ui = panel->widgets();
        QTest::mouseClick(ui.open_btn, Qt::LeftButton);
        QTest::mouseClick(ui.leave_on_check, Qt::LeftButton);
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        clock->advance(5ms);
        QVERIFY(!panel->playing());
        QTest::mouseClick(ui.snapshot_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), "green: Snapshot of the output (universes 1-2) saved to " + look);
        const Snapshot kept = read_snapshot_file(look);
        QCOMPARE(kept.protocol, QString("output"));
        QCOMPARE(int((*kept.universes.at(1).levels)[0]), 77); // held from the capture
        QCOMPARE(int((*kept.universes.at(2).levels)[0]), 0);  // the faders' levels

        window->choose_capture_file = [&](bool) { return look; };
        QTest::mouseClick(ui.open_btn, Qt::LeftButton);
        QCOMPARE(ui.file_label->text(), look + "\nsACN universes 1-2 · 1 source · 0:00.0 · 2 frames");
        QTest::mouseClick(ui.leave_on_check, Qt::LeftButton); // dark at the end again
        const auto start = clock->now();
        QTest::mouseClick(ui.play_btn, Qt::LeftButton);
        clock->advance(5ms);
        QCOMPARE(frames_since(start), (std::vector<Sent>{{1, 77, 0ms}, {2, 0, 0ms}, {1, 0, 0ms}, {2, 0, 0ms}}));
    }

    // PLAY and CHECK RIG sit beside the categories while the output sends; monitoring, REC takes
    // their place.
    void play_while_sending_rec_while_monitoring()
    {
        ConfigPanel* config = window->widgets().config_panel;
        QTest::mouseClick(config->sacn_radio, Qt::LeftButton);
        QTRY_VERIFY(config->play_btn->isVisible());
        QVERIFY(config->check_btn->isVisible());
        QVERIFY(!config->rec_btn->isVisible());
        QTest::mouseClick(config->monitor_radio, Qt::LeftButton);
        QTRY_VERIFY(config->rec_btn->isVisible());
        QVERIFY(!config->play_btn->isVisible() && !config->check_btn->isVisible());
        QTest::mouseClick(config->send_radio, Qt::LeftButton);
        QTRY_VERIFY(config->play_btn->isVisible());
    }
};

static RegisterUiTest<TestPlayWindow> registered;
#include "test_play_window.moc"
