// Monitor in the window, as the operator uses it: the switch beside Send, the tester's own output
// stopped (an sACN stream terminated), what the network carries on the faders and the overview in
// the received colour, faders that take no input, the sources line, Ctrl+C on the overview, and
// Send again with the operator's own levels as they were; an Enttec Pro's DMX input read the same
// way, its widget pulled out and plugged back in.

#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeMachine.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/EnttecProMessages.h"
#include "support/FakeDevices.h"
#include "support/FakeInterfaces.h"
#include "support/FakePlatform.h"
#include "support/FakeSockets.h"
#include "support/WireFakes.h"
#include "ui/ChannelOverview.h"
#include "ui/ConfigPanel.h"
#include "ui/FaderStrip.h"
#include "ui/Palette.h"
#include "ui/UniverseOverview.h"
#include "capture/Capture.h"
#include "platform/PcapFile.h"
#include "protocol/UniverseIdPattern.h"

namespace {

constexpr std::uint32_t CONSOLE = 0x0A000005;

std::vector<std::uint8_t> console_frame(std::uint8_t sequence, int channel, std::uint8_t level)
{
    SacnSource console;
    console.cid.fill(0xC1);
    console.name = "Console A";
    SacnPacket packet(console, 100);
    std::vector<std::uint8_t> levels(CHANNELS, 0);
    levels[std::size_t(channel)] = level;
    const auto& bytes = packet.encode(1, sequence, 0, levels);
    return {bytes.begin(), bytes.end()};
}

// A label-5 message from a widget whose input sees `level` on `channel` (from 0).
std::vector<std::uint8_t> widget_frame(int channel, std::uint8_t level)
{
    std::vector<std::uint8_t> data(2 + CHANNELS, 0);
    data[2 + std::size_t(channel)] = level;
    return encode_enttec_pro_message(ENTTEC_PRO_RECEIVED_DMX, data);
}

const SerialPortInfo PRO_PORT{"/dev/ttyUSB0", "DMX USB PRO", "ENTTEC", "USB VID:PID=2341:0043 SER=EN1"};

} // namespace

class TestMonitorWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<ListenerLog> listener;
    QPointer<DMXTester> window;
    ConfigPanel* panel = nullptr;
    FaderStrip* strip = nullptr;

    QPoint on_fader(int index) const
    {
        const QRect slider = strip->slider_rect(index);
        return {slider.center().x(), slider.top()};
    }

    // The tester's own sACN packets, options byte and the level of channel `channel`.
    QList<QPair<int, int>> own_packets(int channel) const
    {
        QList<QPair<int, int>> packets;
        for (const auto& datagram : sockets->datagrams)
            packets << qMakePair(int(datagram[112]), int(datagram[126 + std::size_t(channel)]));
        return packets;
    }

private slots:
    void init()
    {
        FakeMachine machine;
        sockets = machine.sockets;
        listener = machine.listener;
        machine.cards->table = {{"lo", 0x7F000001, 0xFF000000, true}, {"eth0", 0x0A000002, 0xFFFFFF00, false}};
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
        panel = window->widgets().config_panel;
        strip = window->widgets().scrollable_frame;
    }
    void cleanup() { delete window.data(); }

    // The DMX arriving at an Enttec Pro's input, in the window: Monitor offered for the widget,
    // its frames on the faders in the received colour, its source named; the widget pulled out
    // costs one line and nothing more, and plugged back in it is read again.
    void enttec_pro_input()
    {
        delete window.data();
        auto ports = std::make_shared<FakePortLister>();
        ports->ports = {PRO_PORT};
        auto watcher = std::make_shared<FakeDeviceWatcher>();
        auto wire = std::make_shared<std::shared_ptr<Wire>>(std::make_shared<Wire>());
        Platform platform = test_platform(resources.path());
        platform.port_lister = ports;
        platform.make_serial_port = [wire] { return std::make_unique<WireSerialPort>(*wire); };
        platform.device_watcher = watcher;
        window = open_tester(std::move(platform));
        QVERIFY(window);
        panel = window->widgets().config_panel;
        strip = window->widgets().scrollable_frame;
        QCOMPARE(panel->usb_driver_combo->currentText(), QString(DRIVER_ENTTEC_PRO));
        QVERIFY(panel->mode_frame->isVisible());

        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QVERIFY(window->monitoring());
        QCOMPARE(lines_after_start(*window).last(), QString("green: Monitoring the DMX input of the Enttec DMX USB Pro on /dev/ttyUSB0"));
        QVERIFY((*wire)->opened_with().reads);
        QVERIFY((*wire)->wait_for_frames(1));
        QCOMPARE((*wire)->frames().back(), encode_enttec_pro_receive_mode(false));

        (*wire)->feed(widget_frame(7, 200));
        QTRY_COMPARE(strip->value_label_text(7), QString("200"));
        QCOMPARE(strip->value_label_color(7), color(ACCENT_RECEIVED));
        QVERIFY(lines_after_start(*window).contains("green: DMX input found on /dev/ttyUSB0"));
        QVERIFY(panel->sources_label->text().startsWith(QString::fromUtf8("DMX in /dev/ttyUSB0 · ")));

        // Pulled out: one line, the device marked missing, the reading ended.
        ports->ports.clear();
        (*wire)->pull();
        const QString disconnected = "red: Enttec DMX USB Pro disconnected from /dev/ttyUSB0";
        QTRY_VERIFY(lines_after_start(*window).contains(disconnected));
        watcher->fire(); // the machine's word of it, after the reading's own
        QCoreApplication::processEvents();
        QCOMPARE(lines_after_start(*window).count(disconnected), 1);
        QCOMPARE((*wire)->failed_reads(), 1);
        QVERIFY(panel->usb_device_combo->currentText().endsWith(" (missing)"));
        QVERIFY(!window->monitoring());

        // Plugged back in: read again, in Monitor as before.
        *wire = std::make_shared<Wire>();
        ports->ports = {PRO_PORT};
        watcher->fire();
        QCOMPARE(lines_after_start(*window).last(), QString("green: Enttec DMX USB Pro reconnected on /dev/ttyUSB0"));
        QVERIFY(window->monitoring());
        QVERIFY(panel->monitor_radio->isChecked());
        (*wire)->feed(widget_frame(3, 90));
        QTRY_COMPARE(strip->value_label_text(3), QString("90"));

        // Send: the widget is an output again, with the operator's levels.
        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!window->monitoring());
        QVERIFY((*wire)->wait_for_frames(2));
        QCOMPARE((*wire)->frames().back(), encode_enttec_pro_dmx(window->channel_values()));
    }

    void monitor_then_send_again()
    {
        QVERIFY(!panel->mode_frame->isVisible()); // USB / COM has no Monitor
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QVERIFY(panel->mode_frame->isVisible());
        QVERIFY(panel->send_radio->isChecked());
        QTest::mouseClick(strip, Qt::LeftButton, {}, on_fader(2)); // the operator's own level: 255 (the top row)
        QCOMPARE(int(window->channel_values()[2]), 255);
        QCOMPARE(own_packets(2).last(), qMakePair(0, 255));

        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QVERIFY(window->monitoring());
        QCOMPARE(int(listener->port), 5568);
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF0001, 0xEFFFFAD6}));
        // The own stream ends with three packets marked Stream_Terminated.
        const auto packets = own_packets(2);
        const QList<QPair<int, int>> terminated(3, qMakePair(int(SACN_STREAM_TERMINATED), 255));
        QCOMPARE(packets.mid(packets.size() - 3), terminated);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Monitoring sACN universe 1 on every card"));
        QVERIFY(!window->widgets().all_on_btn->isEnabled());
        QCOMPARE(int(strip->value_label_text(2).toInt()), 0); // nothing heard yet

        listener->current->on_datagram(CONSOLE, console_frame(1, 7, 200));
        QTRY_COMPARE(strip->value_label_text(7), QString("200")); // once the datagrams waiting are read
        QCOMPARE(strip->value_label_color(7), color(ACCENT_RECEIVED));
        QCOMPARE(window->widgets().numbers_frame->label_color(7), color(ACCENT_RECEIVED));
        QCOMPARE(int(window->channel_values()[7]), 0); // the operator's own levels stay as they were
        QVERIFY(lines_after_start(*window).contains("green: sACN source found: Console A (10.0.0.5) priority 100"));
        QVERIFY(panel->sources_label->text().startsWith(QString::fromUtf8("Console A (10.0.0.5) \u00b7 priority 100 \u00b7")));

        // The universes that sources announce, said once while the list stays the same.
        SacnSource console;
        console.cid.fill(0xC1);
        console.name = "Console A";
        for (int announcement = 0; announcement < 2; ++announcement)
            listener->current->on_datagram(CONSOLE, encode_sacn_discovery(console, {5, 1})[0]);
        QCOMPARE(lines_after_start(*window).filter("Universes on the network").size(), 1);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Universes on the network: 1 (Console A), 5 (Console A)"));

        // The faders take nothing while monitoring: neither a click nor the wheel.
        const QStringList before = console_lines(*window);
        QTest::mouseClick(strip, Qt::LeftButton, {}, on_fader(7));
        wheel_at(*window, point_in(strip, on_fader(7), window), 120);
        QCOMPARE(strip->value_label_text(7), QString("200"));
        QCOMPARE(console_lines(*window), before);

        // Ctrl+C on the overview copies the levels shown.
        QTest::mouseClick(window->widgets().numbers_frame, Qt::LeftButton, {}, window->widgets().numbers_frame->cell_rect(0).center());
        QTest::keyClick(window->widgets().numbers_frame, Qt::Key_C, Qt::ControlModifier);
        QStringList expected(CHANNELS, "0");
        expected[7] = "200";
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.join(' '));

        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!window->monitoring());
        QVERIFY(!listener->current);
        QCOMPARE(strip->value_label_text(2), QString("255"));
        QCOMPARE(strip->value_label_color(2), color(ACCENT_GREEN));
        QCOMPARE(strip->value_label_text(7), QString("0"));
        QVERIFY(window->widgets().all_on_btn->isEnabled());
        QCOMPARE(own_packets(2).last(), qMakePair(0, 255)); // the own levels go out again at once
        QVERIFY(panel->sources_label->text().isEmpty());
    }

    // A set typed in the universe box is monitored whole: the overview lists each universe with
    // who sends it, the universe its ID frames name and a mark while its levels move; a click or
    // the arrow keys show a universe on the faders, and the sources line follows.
    void monitoring_a_set_on_the_universe_overview()
    {
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        auto* spin = panel->sacn_universe_spin;
        type_universes(spin, "1-3");
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF0001, 0xEFFF0002, 0xEFFF0003, 0xEFFFFAD6}));
        QCOMPARE(lines_after_start(*window).last(), QString("green: Monitoring sACN universes 1-3 on every card"));
        UniverseOverview* overview = panel->universe_overview;
        QVERIFY(panel->universes_frame->isVisible());
        QCOMPARE(overview->rowCount(), 3);

        const auto send = [&](const char* name, std::uint8_t id, int universe, std::uint8_t sequence, const std::array<std::uint8_t, CHANNELS>& levels) {
            SacnSource source;
            source.cid.fill(id);
            source.name = name;
            SacnPacket packet(source, 100);
            const auto& bytes = packet.encode(universe, sequence, 0, std::vector<std::uint8_t>(levels.begin(), levels.end()));
            listener->current->on_datagram(CONSOLE + id, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        std::array<std::uint8_t, CHANNELS> look{};
        look[7] = 200;
        send("Console A", 1, 1, 1, look);
        send("Media Server", 2, 2, 1, universe_id_levels(3)); // a crossed patch: universe 3's frames on 2
        const auto cell = [&](int row, int column) { return overview->item(row, column) ? overview->item(row, column)->text() : QString(); };
        QTRY_COMPARE(cell(1, UniverseOverview::IDENTITY), QString("universe 3's frames"));
        QCOMPARE(overview->item(1, UniverseOverview::IDENTITY)->foreground().color(), color(ACCENT_RED));
        QCOMPARE(cell(0, UniverseOverview::SOURCES), QString("Console A (10.0.0.6) @100"));
        QCOMPARE(cell(0, UniverseOverview::HIGHEST), QString("200"));
        QCOMPARE(cell(0, UniverseOverview::IDENTITY), QString("not the ID pattern"));
        QCOMPARE(cell(2, UniverseOverview::IDENTITY), QString("nothing arrives"));
        QCOMPARE(cell(2, UniverseOverview::SOURCES), QString("none heard yet"));
        QCOMPARE(cell(0, UniverseOverview::MOVING), QString());
        QTRY_COMPARE(strip->value_label_text(7), QString("200")); // the first universe shown
        QVERIFY(lines_after_start(*window).contains("green: Universe 2: sACN source found: Media Server (10.0.0.7) priority 100"));

        // Universe 1's look moves: marked.
        look[7] = 100;
        send("Console A", 1, 1, 2, look);
        QTRY_COMPARE(cell(0, UniverseOverview::MOVING), MOVING_MARK);

        // A click shows universe 2 on the faders and its source on the sources line.
        QTest::mouseClick(overview->viewport(), Qt::LeftButton, {}, overview->visualItemRect(overview->item(1, 0)).center());
        QCOMPARE(window->config().monitor().universe(), 2);
        QTRY_COMPARE(strip->value_label_text(1), QString("3"));
        QCOMPARE(strip->value_label_text(4), QString("90")); // the mark 0x5A
        QCOMPARE(window->widgets().numbers_frame->label_color(1), color(ACCENT_RECEIVED));
        QTRY_VERIFY(panel->sources_label->text().startsWith("Media Server (10.0.0.7)"));
        // Down: universe 3, where nobody sends.
        QTest::keyClick(overview, Qt::Key_Down);
        QCOMPARE(window->config().monitor().universe(), 3);
        QTRY_COMPARE(strip->value_label_text(1), QString("0"));
        QTRY_COMPARE(panel->sources_label->text(), QString("No source heard yet"));

        // Send again: no overview.
        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!panel->universes_frame->isVisible());
    }

    // SNAPSHOT keeps the set's look as a file; COMPARE reads one back: each row marked, the changed
    // channels of the universe shown outlined on the channel overview, the differences in words.
    void a_snapshot_taken_and_compared_on_the_overview()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("look.json");
        window->choose_snapshot_file = [&](bool) { return path; };
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        auto* spin = panel->sacn_universe_spin;
        type_universes(spin, "1-2");
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        SacnSource source;
        source.cid.fill(0xC1);
        source.name = "Console A";
        SacnPacket packet(source, 100);
        std::uint8_t sequence = 0;
        const auto send = [&](int universe, std::uint8_t level) {
            std::vector<std::uint8_t> levels(CHANNELS, 0);
            levels[7] = level;
            const auto& bytes = packet.encode(universe, sequence++, 0, levels);
            listener->current->on_datagram(CONSOLE, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        send(1, 200);
        send(2, 50);
        QTRY_VERIFY(panel->snapshot_btn && panel->snapshot_btn->isVisible());
        QTest::mouseClick(panel->snapshot_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), "green: Snapshot of universes 1-2 saved to " + path + " (2 of 2 sent)");
        QVERIFY(QFile::exists(path));

        send(1, 100);
        QTest::mouseClick(panel->compare_btn, Qt::LeftButton);
        const QStringList lines = lines_after_start(*window);
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"green: Compared with " + path + ": 1 difference(s)",
                                                           "red: Universe 1: channel 8 differs (100 live, 200 in the snapshot)"}));
        UniverseOverview* overview = panel->universe_overview;
        QCOMPARE(overview->item(0, UniverseOverview::SNAPSHOT)->text(), QString("differs"));
        QCOMPARE(overview->item(0, UniverseOverview::SNAPSHOT)->foreground().color(), color(ACCENT_RED));
        QCOMPARE(overview->item(1, UniverseOverview::SNAPSHOT)->text(), QString("matches"));
        ChannelOverview* numbers = window->widgets().numbers_frame;
        QVERIFY(numbers->is_outlined(7));
        QVERIFY(!numbers->is_outlined(6));
        // Universe 2 shown: nothing of it differs.
        QTest::mouseClick(overview->viewport(), Qt::LeftButton, {}, overview->visualItemRect(overview->item(1, 0)).center());
        QTRY_VERIFY(!numbers->is_outlined(7));

        // A file that is no snapshot: said, nothing compared.
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not json");
        junk.close();
        QTest::mouseClick(panel->compare_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), "red: Error reading the snapshot: " + path + ": not a snapshot: no JSON (illegal value)");

        // Send: the comparison is over.
        QTest::mouseClick(overview->viewport(), Qt::LeftButton, {}, overview->visualItemRect(overview->item(0, 0)).center());
        QTRY_VERIFY(numbers->is_outlined(7));
        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!numbers->is_outlined(7));
    }

    // REC while monitoring: the figures beside the categories while it records, the file closed
    // by REC again with what it holds said, and by the monitor stopping (Send) all the same.
    void recording_in_the_window()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rig.pcapng");
        window->choose_capture_file = [&](bool save) { return save ? path : QString(); };
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QVERIFY(!panel->rec_btn->isVisible());
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QTRY_VERIFY(panel->rec_btn->isVisible());
        QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
        QVERIFY(panel->rec_btn->isChecked());
        QCOMPARE(lines_after_start(*window).last(), "green: Recording sACN universe 1 to " + path);
        for (std::uint8_t sequence = 0; sequence < 3; ++sequence)
            listener->current->on_datagram(CONSOLE, console_frame(sequence, 4, std::uint8_t(100 + sequence)));
        QVERIFY(panel->output_state_label->toolTip().startsWith(QString::fromUtf8("\u25CF REC 0:0")));
        QTRY_VERIFY(panel->output_state_label->toolTip().endsWith(QString::fromUtf8("3 frames \u2192 rig.pcapng")));
        QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
        QVERIFY(!panel->rec_btn->isChecked());
        QVERIFY(lines_after_start(*window).last().startsWith("green: Recorded 0:0"));
        QVERIFY(lines_after_start(*window).last().endsWith(" frames of sACN universe 1 to " + path));
        if (capture_files_readable()) {
            const Capture capture = read_capture_file(path);
            QCOMPARE(capture.frames.size(), std::size_t(3));
            QCOMPARE(int(capture.levels(2)[4]), 102);
        }

        // Recording again, Send ends it: the file closed, said.
        QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
        listener->current->on_datagram(CONSOLE, console_frame(3, 4, 1));
        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!panel->rec_btn->isVisible());
        QTRY_VERIFY(!panel->rec_btn->isChecked());
        QVERIFY(lines_after_start(*window).join('\n').contains(" 1 frame of sACN universe 1 to " + path));
    }

    // The universes that sources announce, offered beside the universe box while monitoring:
    // picking one moves the monitor there.
    void picking_an_announced_universe()
    {
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QVERIFY(!panel->sacn_row.live_frame->isVisible());
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QVERIFY(!panel->sacn_row.live_frame->isVisible()); // nothing announced yet
        SacnSource console;
        console.cid.fill(0xC1);
        console.name = "Console A";
        SacnSource server;
        server.cid.fill(0xD2);
        server.name = "Media Server";
        listener->current->on_datagram(CONSOLE, encode_sacn_discovery(console, {1, 5})[0]);
        listener->current->on_datagram(CONSOLE + 1, encode_sacn_discovery(server, {5, 12})[0]);
        QVERIFY(panel->sacn_row.live_frame->isVisible());
        QComboBox* live = panel->sacn_row.live;
        QCOMPARE(live->count(), 3);
        QCOMPARE(live->itemText(1), QString::fromUtf8("5 \u2014 Console A, Media Server"));
        QCOMPARE(live->currentText(), QString::fromUtf8("1 \u2014 Console A")); // the one monitored

        choose_entry(live, 2);
        QCOMPARE(panel->sacn_universe_spin->text(), QString("12"));
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF000C, 0xEFFFFAD6}));
        QCOMPARE(lines_after_start(*window).last(), QString("green: Monitoring sACN universe 12 on every card"));
        listener->current->on_datagram(CONSOLE + 1, encode_sacn_discovery(server, {5, 12})[0]);
        QCOMPARE(live->currentText(), QString::fromUtf8("12 \u2014 Media Server"));

        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(!panel->sacn_row.live_frame->isVisible());
    }

    // While monitoring the row shows where the monitor listens instead of the target, the delay
    // field rests with the buttons, every source heard is listed, and changing category keeps
    // Monitor and says so.
    void monitor_shows_where_it_listens_and_every_source()
    {
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QVERIFY(panel->sacn_row.target_label->isVisible() && panel->sacn_combo->isVisible());
        QVERIFY(!panel->sacn_row.listen->isVisible());
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QVERIFY(!panel->sacn_row.target_label->isVisible() && !panel->sacn_combo->isVisible());
        QVERIFY(panel->sacn_row.listen_label->isVisible());
        QComboBox* listen = panel->sacn_row.listen;
        QVERIFY(listen->isVisible());
        QCOMPARE(listen->currentText(), QString("Every card"));
        QCOMPARE(listen->count(), 3);
        QCOMPARE(listen->itemText(2), QString::fromUtf8("eth0 — 10.0.0.2"));
        QVERIFY(!window->widgets().scan_delay_entry->isEnabled());
        QVERIFY(!window->widgets().scan_btn->isEnabled());

        // One card chosen: the monitor listens through it alone.
        choose_entry(listen, 2);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Monitoring sACN universe 1 via 10.0.0.2"));
        QCOMPARE(listener->group_cards, (std::vector<std::uint32_t>{0x0A000002}));
        QCOMPARE(listen->currentText(), QString::fromUtf8("eth0 — 10.0.0.2"));

        // Two sources: a line each, every figure readable.
        QCOMPARE(panel->sources_label->text(), QString("No source heard yet"));
        listener->current->on_datagram(CONSOLE, console_frame(1, 0, 10));
        SacnSource backup;
        backup.cid.fill(0xB2);
        backup.name = "Backup Desk";
        SacnPacket packet(backup, 90);
        const auto& bytes = packet.encode(1, 1, 0, std::vector<std::uint8_t>(CHANNELS, 0));
        listener->current->on_datagram(CONSOLE + 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        QTRY_COMPARE(panel->sources_label->text().count('\n'), 1);
        const QStringList sources = panel->sources_label->text().split('\n');
        QVERIFY(sources[0].startsWith(QString::fromUtf8("Console A (10.0.0.5) \u00b7 priority 100 \u00b7")));
        QVERIFY(sources[1].startsWith(QString::fromUtf8("Backup Desk (10.0.0.6) \u00b7 priority 90 \u00b7")));
        for (const QString& source : sources)
            QVERIFY(source.contains(" fps") && source.contains("sequence errors") && source.contains(" s ago"));
        QVERIFY(panel->sources_frame->isVisible());
        // Both end their streams: the universe has no source, and the box says which went last.
        const auto& console_ends = packet.encode(1, 2, SACN_STREAM_TERMINATED, std::vector<std::uint8_t>(CHANNELS, 0));
        listener->current->on_datagram(CONSOLE + 1, std::vector<std::uint8_t>(console_ends.begin(), console_ends.end()));
        QTRY_COMPARE(panel->sources_label->text().count('\n'), 0);
        QVERIFY(panel->sources_label->text().startsWith(QString::fromUtf8("Console A (10.0.0.5) \u00b7")));
        SacnSource console;
        console.cid.fill(0xC1);
        console.name = "Console A";
        SacnPacket from_console(console, 100);
        const auto& last_ends = from_console.encode(1, 2, SACN_STREAM_TERMINATED, std::vector<std::uint8_t>(CHANNELS, 0));
        listener->current->on_datagram(CONSOLE, std::vector<std::uint8_t>(last_ends.begin(), last_ends.end()));
        QTRY_COMPARE(panel->sources_label->text(), QString("No source (Console A stream terminated)"));

        // Another category: Monitor stays, and its line says so.
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QVERIFY(window->monitoring());
        QVERIFY(panel->monitor_radio->isChecked() && panel->artnet_radio->isChecked());
        QCOMPARE(lines_after_start(*window).last(),
                 QString("green: Monitoring Art-Net universe 1 via 10.0.0.2 (Monitor kept: choose Send to send)"));
        QVERIFY(panel->artnet_row.listen->isVisible() && !panel->artnet_combo->isVisible());
        QCOMPARE(panel->artnet_row.listen->count(), 2); // Art-Net is not heard on the loopback

        // Send: the target comes back, the delay field with the buttons.
        QTest::mouseClick(panel->send_radio, Qt::LeftButton);
        QVERIFY(panel->artnet_combo->isVisible() && !panel->artnet_row.listen->isVisible());
        QVERIFY(!panel->sources_frame->isVisible());
        QVERIFY(window->widgets().scan_delay_entry->isEnabled());
    }

    // A monitor that cannot listen says why, and Send comes back with the output.
    void a_monitor_that_cannot_listen_leaves_send()
    {
        listener->open_error = "Address already in use";
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QVERIFY(!window->monitoring());
        QVERIFY(panel->send_radio->isChecked());
        QVERIFY(lines_after_start(*window).contains("red: Error starting the monitor: Address already in use"));
        QVERIFY(window->driver()); // sending again
    }
};

static RegisterUiTest<TestMonitorWindow> register_monitor_window;
#include "test_monitor_window.moc"
