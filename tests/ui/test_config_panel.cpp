// The configuration panel as the operator uses it: category buttons, the address list, the
// universe box, and frames that follow the settings to a loopback Art-Net node.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "platform/UdpSocket.h"
#include "support/ArtPollReplies.h"
#include "support/FakeMachine.h"
#include "drivers/ArtNetDriver.h"
#include "protocol/SacnPacket.h"
#include "support/FakeInterfaces.h"
#include "support/FakeResolver.h"
#include "support/FakeSockets.h"
#include "support/FakePlatform.h"
#include "support/UdpReceiver.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/UniverseIdPattern.h"
#include "support/FakeClock.h"
#include "ui/ConfigPanel.h"
#include "ui/FaderStrip.h"

class TestConfigPanel : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    // Shared with every fake socket the factory makes, so its counts run on across drivers that
    // are replaced during a test.
    std::shared_ptr<SocketLog> sockets;
    // Gives an address only when the test calls answer(), which lets a test look at the window
    // while a lookup is still pending.
    std::shared_ptr<FakeResolver> resolver;
    std::shared_ptr<ListenerLog> listener;
    QPointer<DMXTester> window;
    // Owned by the window: valid from open() until cleanup() deletes the window.
    ConfigPanel* panel = nullptr;

    // A window whose Art-Net sockets are fakes: nothing leaves the machine.
    void open(bool real_sockets = false, std::shared_ptr<FakeClock> clock = nullptr)
    {
        FakeMachine machine;
        machine.clock = clock;
        machine.sockets = sockets;
        machine.resolver = resolver;
        machine.listener = listener;
        machine.cards->table = {{"lo", 0x7F000001, 0xFF000000, true}, {"eth0", 0x0A000002, 0xFFFFFF00, false}};
        Platform platform = machine.platform(resources.path());
        if (real_sockets)
            platform.open_datagram_socket = open_udp_socket; // the machine's own, to 127.0.0.1
        window = open_tester(std::move(platform));
        QVERIFY(window);
        panel = window->widgets().config_panel;
    }

    // Null when there is no driver or the running one is not Art-Net, so call it only after an
    // Art-Net apply has succeeded.
    ArtNetDriver* artnet() { return dynamic_cast<ArtNetDriver*>(window->driver()); }

    // Selecting everything first makes the typed keys replace the old address instead of adding to
    // it. No Return is sent: the caller decides when, and whether, the text is applied.
    void type_address(const QString& text)
    {
        QTest::mouseClick(panel->artnet_combo->lineEdit(), Qt::LeftButton);
        panel->artnet_combo->lineEdit()->selectAll();
        type_at_focus(*window, text);
    }

private slots:
    void init()
    {
        sockets = std::make_shared<SocketLog>();
        resolver = std::make_shared<FakeResolver>();
        listener = std::make_shared<ListenerLog>();
    }
    void cleanup() { delete window.data(); }

    // Another program on Art-Net's port is a warning, in one colour whoever says it: node
    // discovery (sending) and the monitor (listening).
    void a_shared_port_is_said_in_one_colour()
    {
        listener->port_shared = true;
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QTRY_VERIFY(!lines_after_start(*window).filter("Art-Net port 6454 is in use").isEmpty());
        QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).filter("Art-Net port 6454 is in use").size(), 2);
        for (const QString& line : lines_after_start(*window).filter("Art-Net port 6454 is in use"))
            QVERIFY2(line.startsWith("red: "), qPrintable(line));
    }

    // Beside the categories, whether what the operator does reaches the wire, and if not, why;
    // looked at again as it changes (a frame that fails, one that goes out again).
    void the_output_says_whether_it_sends()
    {
        open();
        QLabel* state = panel->output_state_label;
        QTRY_COMPARE(state->toolTip(), QString::fromUtf8("\u25CF Not sending: no USB DMX device"));
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QTRY_VERIFY(panel->network_rows_built());
        type_address("127.0.0.1");
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(state->toolTip(), QString::fromUtf8("\u25CF Sending"));
        sockets->send_error = "Network is unreachable";
        window->all_on();
        QTRY_COMPARE_WITH_TIMEOUT(state->toolTip(), QString::fromUtf8("\u25CF Not sending: Network is unreachable"), 10000);
        sockets->send_error.reset();
        window->all_off();
        QTRY_COMPARE_WITH_TIMEOUT(state->toolTip(), QString::fromUtf8("\u25CF Sending"), 10000);
        QVERIFY(!state->text().isEmpty());
    }

    void starts_on_usb_with_art_net_defaults()
    {
        open();
        QCOMPARE(panel->title->text(), QString(" DMX CONTROLLER CONFIGURATION "));
        QVERIFY(panel->usb_radio->isChecked());
        QVERIFY(panel->usb_frame->isVisible());
        QVERIFY(!panel->artnet_frame->isVisible());
        QCOMPARE(panel->artnet_combo->currentText(), QString("192.168.1.255"));
        QCOMPARE(panel->universe_spin->text(), QString("1"));
        QStringList entries;
        for (int i = 0; i < panel->artnet_combo->count(); ++i)
            entries << panel->artnet_combo->itemText(i);
        // Three fixed targets, then one entry for the network card; the loopback interface adds
        // none of its own.
        QCOMPARE(entries, QStringList({"192.168.1.255", "127.0.0.1", "255.255.255.255", "10.0.0.255 (eth0, 10.0.0.2/24)"}));
        QCOMPARE(console_lines(*window), QStringList{NOTHING_FOUND_AT_START});
    }

    void category_clicks_apply_every_time()
    {
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QVERIFY(panel->artnet_frame->isVisible());
        QVERIFY(!panel->usb_frame->isVisible());
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton); // already chosen: applies again
        QVERIFY(panel->artnet_radio->isChecked());
        QCOMPARE(lines_after_start(*window), QStringList({"green: Art-Net enabled on 192.168.1.255 (Universe 1)",
                                                      "green: Art-Net enabled on 192.168.1.255 (Universe 1)"}));
        // Each click builds a new driver with its own socket, and the second apply closes the
        // socket of the first: two created, one closed.
        QCOMPARE(sockets->created, 2);
        QCOMPARE(sockets->closed, 1);
        QVERIFY(sockets->datagrams.empty()); // an apply sends nothing

        QTest::mouseClick(panel->usb_radio, Qt::LeftButton);
        QVERIFY(panel->usb_frame->isVisible());
        QCOMPARE(lines_after_start(*window).last(), QString("green: No USB DMX device selected"));
        QCOMPARE(sockets->closed, 2);
        // No USB interface is attached, so the switch closes the last Art-Net socket and leaves
        // the window without a driver.
        QVERIFY(!window->driver());
    }

    // Typed as the operator types: a click into the field, then keys through the window, which
    // hands them to whatever holds the focus (the list itself, not its field).
    void address_applies_on_return_or_choice_only_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("line");
        QTest::newRow("new address") << "127.0.0.2" << int(Qt::Key_Return) << "green: Art-Net enabled on 127.0.0.2 (Universe 1)";
        QTest::newRow("address in the list") << "127.0.0.1" << int(Qt::Key_Return)
                                             << "green: Art-Net enabled on 127.0.0.1 (Universe 1)";
        // The spaces are dropped for the target and the console line, while the field keeps the
        // text exactly as typed.
        QTest::newRow("listed, with spaces") << "  127.0.0.1 " << int(Qt::Key_Return)
                                             << "green: Art-Net enabled on 127.0.0.1 (Universe 1)";
        QTest::newRow("host name") << "node.stage" << int(Qt::Key_Return) << "green: Art-Net enabled on node.stage (Universe 1)";
        // Four numbers with one above 255 are refused as a bad address, not looked up as a host
        // name.
        QTest::newRow("no address") << "999.1.1.1" << int(Qt::Key_Return)
                                    << "red: Error initializing controller: \"999.1.1.1\" is not an IPv4 address";
        // The keypad's Enter has a key code of its own, so it needs its own row beside Return.
        QTest::newRow("keypad Enter") << "10.1.2.3" << int(Qt::Key_Enter) << "green: Art-Net enabled on 10.1.2.3 (Universe 1)";
    }
    void address_applies_on_return_or_choice_only()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, line);
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        type_address(typed);
        // Moving the focus away and back would show an apply tied to leaving the field. The
        // console must still hold just the line from the category click, and the driver its first
        // target.
        QTest::mouseClick(panel->universe_spin->lineEdit(), Qt::LeftButton); // leaving the field
        QTest::mouseClick(panel->artnet_combo->lineEdit(), Qt::LeftButton);  // and back into it
        QCOMPARE(lines_after_start(*window).size(), 1); // typing and leaving apply nothing
        QCOMPARE(artnet()->target_text(), QString("192.168.1.255"));
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
        // Only the host name row has a lookup pending here; addresses, and the text that is
        // refused, have written their line by now.
        if (resolver->waiting() > 0) {
            QCOMPARE(lines_after_start(*window).size(), 1); // a name's line waits for its address
            resolver->answer("10.0.0.7");
        }
        // mid(1) skips the category click's line. Comparing the whole remainder also catches a
        // second apply from the same key press.
        QCOMPARE(lines_after_start(*window).mid(1), QStringList{line}); // one Return, one apply
        QCOMPARE(resolver->names(), typed == "node.stage" ? QStringList{"node.stage"} : QStringList{});
        QCOMPARE(panel->artnet_combo->currentText(), typed);
        QCOMPARE(panel->artnet_combo->count(), 4); // Return adds no entry

        // A choice from the open list: the fourth entry, reached with the arrow keys.
        panel->artnet_combo->showPopup();
        QAbstractItemView* list = panel->artnet_combo->view();
        QTRY_VERIFY(list->isVisible());
        // Row 2 is made current without choosing it; Down then moves to row 3, the card's
        // broadcast address, and Return takes it.
        list->setCurrentIndex(list->model()->index(2, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(lines_after_start(*window).mid(2), QStringList{"green: Art-Net enabled on 10.0.0.255 (Universe 1)"});
        QCOMPARE(artnet()->target_text(), QString("10.0.0.255"));
    }

    // A name given as target is looked up behind the window: nothing waits for the resolver, and
    // frames go to its address once it has answered.
    void a_named_target_never_holds_the_window_up()
    {
        // Bound before the window opens, on the receiver's default port 6454, so that even an
        // early frame would be caught by the silence check below.
        UdpReceiver node;
        QVERIFY(node.bound());
        open(true);
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        type_address("node.stage");
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        window->all_on(); // before the answer: shown, logged, sent nowhere
        // ALL ON is logged but the "enabled" line is not there yet: it is written only once the
        // name has an address.
        QCOMPARE(lines_after_start(*window).mid(1), QStringList{"green: ALL ON executed"});
        QVERIFY(node.silent_for(50));
        resolver->answer("127.0.0.1");
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on node.stage (Universe 1)"));
        // ALL OFF differs from the earlier ALL ON, so the payload tells them apart: the first
        // datagram to arrive holds zeros, which shows that the ALL ON frame was not kept back and
        // sent late. The levels start after the 18 byte header.
        window->all_off();
        QCOMPARE(node.next().bytes.mid(18), QByteArray(CHANNELS, 0));
    }

    void stray_wheel_turns_change_no_setting()
    {
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        const int lines = lines_after_start(*window).size();
        // One wheel notch is 120. Unhandled by the panel, these turns would pick the next address
        // in the list and raise the universe from 1 to 2.
        wheel_at(*window, point_in(panel->artnet_combo, panel->artnet_combo->rect().center(), window), -120);
        wheel_at(*window, point_in(panel->universe_spin, panel->universe_spin->rect().center(), window), 120);
        QCOMPARE(panel->artnet_combo->currentText(), QString("192.168.1.255"));
        QCOMPARE(panel->universe_spin->text(), QString("1"));
        QCOMPARE(lines_after_start(*window).size(), lines);
    }

    void universe_steps_stop_at_both_ends()
    {
        open();
        auto* spin = panel->universe_spin;
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->text(), QString("1"));
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->text(), QString("13")); // past 10: every Port-Address can be reached
        spin->lineEdit()->setText("300"); // typed: read at the next apply
        QCOMPARE(window->config().artnet().choice().universe, 300);
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on 192.168.1.255 (Universe 300)"));
        spin->lineEdit()->setText("32768"); // the last Port-Address: the box stops there
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->text(), QString("32768"));
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->text(), QString("32767"));
        QCOMPARE(artnet()->sending_universe(), std::optional<int>(32767));
        spin->lineEdit()->setText("40000");
        QTest::keyClick(spin, Qt::Key_Up); // from outside the range a step lands on its nearest end
        QCOMPARE(spin->text(), QString("32768"));
    }

    // Return in a universe box applies what is typed there: the output goes to that universe and
    // says so; a universe out of the range is refused in the console, and nothing is sent.
    void return_in_a_universe_box_applies_it()
    {
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        auto* spin = panel->universe_spin;
        type_universes(spin, "3");
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on 192.168.1.255 (Universe 3)"));
        QCOMPARE(artnet()->sending_universe(), std::optional<int>(3));
        spin->lineEdit()->selectAll();
        QTest::keyClicks(spin, "40000");
        QTest::keyClick(spin, Qt::Key_Enter);
        QCOMPARE(lines_after_start(*window).last(),
                 QString("red: Error initializing controller: Art-Net universe must be a whole number from 1 to 32768, not \"40000\""));
        QVERIFY(!window->driver());
    }

    // A set typed in the universe box: every frame to each universe of it, the console naming the
    // set once; the arrows leave a set alone; a set's mistake is said in words.
    void a_set_in_the_universe_box()
    {
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        auto* spin = panel->universe_spin;
        type_universes(spin, "3,1-2");
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on 192.168.1.255 (Universes 1-3)"));
        const std::size_t before = sockets->datagrams.size();
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), QString("green: ALL ON executed on universes 1-3"));
        std::vector<int> universes;
        for (std::size_t i = before; i < sockets->datagrams.size(); ++i)
            if (const auto dmx = parse_artdmx(sockets->datagrams[i]))
                universes.push_back(dmx->port_address.universe());
        QCOMPARE(universes, (std::vector<int>{1, 2, 3}));
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->text(), QString("3,1-2")); // no number to step
        spin->lineEdit()->selectAll();
        QTest::keyClicks(spin, "1-3,,5");
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(lines_after_start(*window).last(),
                 QString("red: Error initializing controller: Art-Net's universe box \"1-3,,5\" has an empty part: separate universes with one "
                         "comma, such as 1-4,10"));
    }

    // The frames sent since `from`, per universe: the last one's levels.
    std::map<int, std::vector<std::uint8_t>> artdmx_since(std::size_t from) const
    {
        std::map<int, std::vector<std::uint8_t>> sent;
        for (std::size_t i = from; i < sockets->datagrams.size(); ++i)
            if (const auto dmx = parse_artdmx(sockets->datagrams[i]))
                sent[dmx->port_address.universe()].assign(dmx->levels.begin(), dmx->levels.end());
        return sent;
    }

    // UNIV ID beside ALL ON: each universe of the set carries its own ID pattern until the operator
    // sets a look; SCAN universe by universe lights one universe at a time, the strip naming it.
    void a_set_carries_the_id_pattern_and_is_swept_in_turn()
    {
        auto clock = std::make_shared<FakeClock>();
        open(false, clock);
        const WindowWidgets& w = window->widgets();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QVERIFY(!w.sweep_across_combo || !w.sweep_across_combo->isVisible()); // one universe: nothing to cross
        auto* spin = panel->universe_spin;
        type_universes(spin, "1-2");
        QVERIFY(w.sweep_across_combo->isVisible());
        // At the smallest screen's width every item of the control bar is whole, side by side.
        window->resize(1024, 600);
        QTRY_COMPARE(window->width(), 1024);
        QWidget* previous = nullptr;
        for (QWidget* item : std::initializer_list<QWidget*>{w.scan_btn, w.all_off_btn, w.all_on_btn, w.universe_id_btn, w.rdm_btn,
                                                            w.loop_btn, w.scan_delay_entry, w.sweep_across_combo, w.about_btn}) {
            QVERIFY(item->geometry().right() < item->parentWidget()->width());
            if (previous)
                QVERIFY(item->x() > previous->geometry().right());
            previous = item;
        }

        std::size_t before = sockets->datagrams.size();
        QTest::mouseClick(w.universe_id_btn, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Universe-ID pattern sent on universes 1-2"));
        QVERIFY(w.universe_id_btn->isChecked());
        auto sent = artdmx_since(before);
        const auto id = [](int universe) {
            const auto levels = universe_id_levels(universe);
            return std::vector<std::uint8_t>(levels.begin(), levels.end());
        };
        QCOMPARE(sent[1], id(1));
        QCOMPARE(sent[2], id(2));

        // A fader set: the pattern ends, the look goes to both.
        before = sockets->datagrams.size();
        const QRect slider = w.scrollable_frame->slider_rect(4);
        QTest::mouseClick(w.scrollable_frame, Qt::LeftButton, {}, QPoint(slider.center().x(), slider.top()));
        QVERIFY(!w.universe_id_btn->isChecked());
        sent = artdmx_since(before);
        QCOMPARE(int(sent[1][4]), 255);
        QCOMPARE(sent[2], sent[1]);

        // Universe by universe: channel 1 on universe 1, universe 2 dark, the strip naming universe 1.
        w.sweep_across_combo->setFocus();
        QTest::keyClick(w.sweep_across_combo, Qt::Key_Down);
        QCOMPARE(w.sweep_across_combo->currentText(), QString(SWEEP_IN_TURN));
        before = sockets->datagrams.size();
        QTest::mouseClick(w.scan_btn, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: Channel 001 = 255 on universe 1"));
        sent = artdmx_since(before);
        QCOMPARE(int(sent[1][0]), 255);
        QCOMPARE(sent[2], std::vector<std::uint8_t>(CHANNELS, 0));
        QCOMPARE(w.scrollable_frame->sweep_mark_text(), QString("Universe 1"));
        QCOMPARE(w.scrollable_frame->sweep_mark_index(), 0);
        // Stopped: both universes carry the levels again, and go off.
        QTest::mouseClick(w.scan_btn, Qt::LeftButton);
        QTRY_COMPARE(clock->waiting(), 1);
        clock->advance(std::chrono::milliseconds(100));
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed on universes 1-2"));
        QCOMPARE(w.scrollable_frame->sweep_mark_index(), -1);
        QVERIFY(!window->control().lit_universe());
    }

    // A set to a broadcast address: each universe a node found takes goes to that node's own
    // address, the rest to the broadcast; a node found later takes its universe from the next frame.
    void a_set_by_broadcast_goes_to_the_nodes_that_take_it()
    {
        open();
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        const auto node = [&](std::uint32_t ip, int port_address) {
            Reply reply;
            reply.ip = ip;
            reply.sw_out = {port_address, 0, 0, 0};
            listener->current->on_datagram(ip, reply.bytes());
        };
        node(0x0A000007, 1); // universe 2
        type_address("10.0.0.255");
        auto* spin = panel->universe_spin;
        type_universes(spin, "1-3");
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on 10.0.0.255 (Universes 1-3)"));
        const auto sent_since = [&](std::size_t from) {
            QStringList where;
            for (std::size_t i = from; i < sockets->datagrams.size(); ++i)
                if (const auto dmx = parse_artdmx(sockets->datagrams[i]))
                    where << QStringLiteral("%1 to %2").arg(dmx->port_address.universe()).arg(sockets->hosts[i]);
            return where;
        };
        std::size_t before = sockets->datagrams.size();
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QCOMPARE(sent_since(before), (QStringList{"1 to 10.0.0.255", "2 to 10.0.0.7", "3 to 10.0.0.255"}));

        node(0x0A000008, 2); // universe 3
        before = sockets->datagrams.size();
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        QCOMPARE(sent_since(before), (QStringList{"1 to 10.0.0.255", "2 to 10.0.0.7", "3 to 10.0.0.8"}));
    }

    void universe_step_retargets_the_live_driver()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        open(true);
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        type_address("127.0.0.1");
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        window->all_on();
        // Byte 14 holds the low byte of the Port-Address, which counts from 0: universe 1 is sent
        // as 0, and universe 2, after the step below, as 1.
        QCOMPARE(int(receiver.next().bytes.at(14)), 0);

        const QStringList before = lines_after_start(*window);
        panel->universe_spin->setFocus();
        QTest::keyClick(panel->universe_spin, Qt::Key_Up);
        QCOMPARE(lines_after_start(*window), before); // no line for a step
        window->all_off();
        // The first datagram after the step already holds zeros, so the step itself sent no frame:
        // one repeating the levels of ALL ON would have arrived first with other values.
        const ReceivedDatagram frame = receiver.next();
        QCOMPARE(int(frame.bytes.at(14)), 1);
        QCOMPARE(frame.bytes.mid(18), QByteArray(CHANNELS, 0));
    }

    // Nodes that answer the poll join the target list; choosing one targets it, on its universe.
    void a_node_found_is_offered_and_chosen()
    {
        open();
        QVERIFY(!listener->current); // nothing polled on USB / COM
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QVERIFY(listener->current);
        std::vector<std::uint8_t> reply(239, 0);
        const QByteArray head = QByteArray::fromHex("4172742d4e6574000021") ;
        std::copy(head.begin(), head.end(), reply.begin());
        const QByteArray name = "Dimmer Rack";
        std::copy(name.begin(), name.end(), reply.begin() + 26);
        reply[173] = 1;    // one port
        reply[174] = 0x80; // that outputs DMX
        reply[190] = 2;    // Port-Address 2: universe 3
        listener->current->on_datagram(0x0A000007, reply);
        QTRY_COMPARE(panel->artnet_combo->count(), 5);
        QCOMPARE(panel->artnet_combo->itemText(4), QString::fromUtf8("10.0.0.7 — Dimmer Rack (3 at 0:0:2)"));
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net node found: Dimmer Rack (10.0.0.7), Universe 3 (Port-Address 0:0:2)"));

        panel->artnet_combo->showPopup();
        QAbstractItemView* list = panel->artnet_combo->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(3, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(panel->universe_spin->text(), QString("3"));
        QCOMPARE(lines_after_start(*window).last(), QString("green: Art-Net enabled on 10.0.0.7 (Universe 3)"));
        QCOMPARE(artnet()->sending_universe(), std::optional<int>(3));

        QTest::mouseClick(panel->usb_radio, Qt::LeftButton);
        QVERIFY(!listener->current); // polling ends with the category
    }

    // The sACN row: the multicast group, the group through each interface, a typed receiver; the
    // universe box's arrows move a running output to the next universe at once.
    void sacn_row_as_the_operator_uses_it()
    {
        open();
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        QVERIFY(panel->sacn_frame->isVisible());
        QVERIFY(!panel->artnet_frame->isVisible() && !panel->usb_frame->isVisible());
        QStringList entries;
        for (int i = 0; i < panel->sacn_combo->count(); ++i)
            entries << panel->sacn_combo->itemText(i);
        // Unlike the Art-Net list, this one offers interfaces to send through, not addresses to
        // send to, so loopback is included and no broadcast address appears.
        QCOMPARE(entries, (QStringList{"Multicast", "Multicast via 127.0.0.1", "Multicast via 10.0.0.2"}));
        QCOMPARE(lines_after_start(*window), QStringList{"green: sACN enabled on multicast 239.255.0.1 (Universe 1)"});

        QTest::mouseClick(panel->sacn_combo->lineEdit(), Qt::LeftButton);
        panel->sacn_combo->lineEdit()->selectAll();
        type_at_focus(*window, "10.0.0.9");
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QCOMPARE(lines_after_start(*window).mid(1), QStringList{"green: sACN enabled on 10.0.0.9 (Universe 1)"});

        panel->sacn_combo->showPopup();
        QAbstractItemView* list = panel->sacn_combo->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(lines_after_start(*window).mid(2),
                 QStringList{"green: sACN enabled on multicast 239.255.0.1 via 10.0.0.2 (Universe 1)"});
        QCOMPARE(sockets->multicast_interface, std::optional<std::uint32_t>(0x0A000002));

        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        // Counted after ALL ON has sent its levels, so the difference taken below covers the
        // universe step alone.
        const std::size_t before = sockets->datagrams.size();
        panel->sacn_universe_spin->setFocus();
        QTest::keyClick(panel->sacn_universe_spin, Qt::Key_Up);
        QCOMPARE(panel->sacn_universe_spin->text(), QString("2"));
        QCOMPARE(lines_after_start(*window).last(), QString("green: sACN enabled on multicast 239.255.0.2 via 10.0.0.2 (Universe 2)"));
        // Universe 1 let go of, then the levels at once on universe 2.
        QCOMPARE(int(sockets->datagrams.size() - before), 4);
        for (std::size_t i = before; i < before + 3; ++i)
            QVERIFY(sockets->hosts[i] == "239.255.0.1" && sockets->datagrams[i][112] == SACN_STREAM_TERMINATED);
        // Byte 126 is the first channel's level, after the start code at 125. Its 255 comes from
        // ALL ON, so the levels carry over to the new universe without another action by the
        // operator.
        QCOMPARE(sockets->hosts.back(), QString("239.255.0.2"));
        QCOMPARE(int(sockets->datagrams.back()[126]), 255);

        // The box stops at the highest universe.
        panel->sacn_universe_spin->lineEdit()->setText("63999");
        QTest::keyClick(panel->sacn_universe_spin, Qt::Key_Up);
        QCOMPARE(panel->sacn_universe_spin->text(), QString("63999"));
        QTest::keyClick(panel->sacn_universe_spin, Qt::Key_Down);
        QCOMPARE(panel->sacn_universe_spin->text(), QString("63998"));
    }

    void universe_without_a_number_silences_the_output()
    {
        open();
        // Typed while USB / COM is still the category, so nothing reads it until the click on
        // Art-Net applies the settings.
        panel->universe_spin->lineEdit()->setText("abc");
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window),
                 QStringList({"red: Error initializing controller: expected floating-point number but got \"abc\""}));
        // A failed apply leaves no driver at all, not one on some default universe; ALL ON then
        // still works in the window and is logged, but no datagram is sent.
        QVERIFY(!window->driver());
        window->all_on();
        QVERIFY(sockets->datagrams.empty());
        QCOMPARE(lines_after_start(*window).last(), QString("green: ALL ON executed"));
    }

    // `line` is what applying the text writes, `stepped_up` what the box shows after one Up. Text
    // that is no number steps to 1, a number outside the range goes to its nearest end, and one
    // inside it goes up by one.
    void any_typed_universe_is_safe_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("stepped_up");
        const QString error = "red: Error initializing controller: expected floating-point number but got \"%1\"";
        const QString enabled = "green: Art-Net enabled on 192.168.1.255 (Universe %1)";
        QTest::newRow("empty") << "" << error.arg("") << 1;
        QTest::newRow("letters") << "xyz" << error.arg("xyz") << 1;
        const QString outside = "red: Error initializing controller: Art-Net universe must be a whole number from 1 to 32768, not \"%1\"";
        QTest::newRow("300") << "300" << enabled.arg(300) << 301;
        QTest::newRow("-5") << "-5" << outside.arg("-5") << 1;
        QTest::newRow("0") << "0" << outside.arg("0") << 1;
        // The fraction is cut off, not rounded: 3.7 applies as universe 3, and the step goes from
        // 3 to 4.
        QTest::newRow("3.7") << "3.7" << enabled.arg(3) << 4;
        QTest::newRow("32769") << "32769" << outside.arg("32769") << 32768;
        // Adding 1 to this value would overflow an int, so the step has to limit the number to the
        // range rather than simply add to it.
        QTest::newRow("highest int") << "2147483647" << outside.arg("2147483647") << 32768;
        QTest::newRow("lowest int") << "-2147483648" << outside.arg("-2147483648") << 1;
        // Too large for any built-in number type, yet still read as a number: the line is the
        // range error with the whole text quoted, and the step lands on the upper end.
        QTest::newRow("10,000 digits") << QString(10000, '7') << outside.arg(QString(10000, '7')) << 32768;
    }
    void any_typed_universe_is_safe()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(int, stepped_up);
        open();
        // Art-Net starts on the default universe 1, so the typed text is applied over a running
        // driver and not at the first start.
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        panel->universe_spin->lineEdit()->setText(typed);
        // Return in the address field applies the whole Art-Net row, including the universe text
        // that was only set, not entered.
        panel->artnet_combo->lineEdit()->setFocus();
        QTest::keyClick(panel->artnet_combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(lines_after_start(*window).last(), line);
        window->all_on(); // the frame is encoded from whatever number was typed
        panel->universe_spin->setFocus();
        QTest::keyClick(panel->universe_spin, Qt::Key_Up); // a step always leaves a universe of the range
        QCOMPARE(panel->universe_spin->text(), QString::number(stepped_up));
    }

    // The sACN box steps by the sACN reader: whole numbers alone, up to 63999.
    void sacn_box_steps_by_its_own_rule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stepped_up");
        QTest::newRow("300") << "300" << 301;
        // The Art-Net box steps 3.7 to 4, but here a fraction counts as no number at all, so the
        // step starts over at 1.
        QTest::newRow("not a whole number") << "2.5" << 1;
        QTest::newRow("beyond the range") << "70000" << 63999;
        QTest::newRow("the highest") << "63999" << 63999;
    }
    void sacn_box_steps_by_its_own_rule()
    {
        QFETCH(QString, typed);
        QFETCH(int, stepped_up);
        open();
        QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
        panel->sacn_universe_spin->lineEdit()->setText(typed);
        panel->sacn_universe_spin->setFocus();
        // The typed text is never applied by itself; the step alone has to read it and leave a
        // universe from 1 to 63999.
        QTest::keyClick(panel->sacn_universe_spin, Qt::Key_Up);
        QCOMPARE(panel->sacn_universe_spin->text(), QString::number(stepped_up));
    }
};

// Adds the factory for this class to the list that ui_test_classes() returns, before main()
// starts.
static RegisterUiTest<TestConfigPanel> register_config_panel;
#include "test_config_panel.moc"
