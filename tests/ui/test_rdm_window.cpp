// The RDM window on a real OLA daemon's dummy responders, driven as the operator does: RDM from the
// control bar, a discovery, the patch drawn over the overview and the faders with its overlaps in
// words, a fixture chosen, made to identify and given a new address (read back into its row), and
// identify switched off again when the window closes. sACN says it carries none.

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "UiTests.h"
#include "WindowFixture.h"
#include "rdm/OlaRdm.h"
#include "support/FakeSockets.h"
#include "support/OlaDaemon.h"
#include "support/RdmLineFakes.h"
#include "ui/ChannelOverview.h"
#include "ui/ConfigPanel.h"
#include "ui/FaderStrip.h"
#include "ui/RdmPanel.h"

namespace {

constexpr RdmUid LIGHT{0x7a70, 0xffffff02};

// What the daemon's light says of identify, asked on a connection of the test's own.
int identify_state(const OlaServer& server)
{
    auto line = open_ola_rdm(machine_ola_connector(), server, 1);
    RdmSession session(*line);
    const std::vector<std::uint8_t> state = session.get(LIGHT, rdm_pid::IDENTIFY_DEVICE);
    return state.size() == 1 ? state[0] : -1;
}

int row_of(const QTableWidget* table, const QString& target)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == target)
            return row;
    return -1;
}
int row_of(const QTableWidget* table, RdmUid uid) { return row_of(table, uid.text()); }

} // namespace

class TestRdmWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;

    // The window sending to `daemon`'s universe 1 ("Truss"), its dummy responders on it.
    void open_on_ola(OlaDaemon& daemon)
    {
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Truss"));
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        window->config().ola().settings.server = daemon.server();
        QTest::mouseClick(window->widgets().config_panel->ola_radio, Qt::LeftButton);
    }

private slots:
    void cleanup() { delete window.data(); }

    // OLA's universe 0 is a universe like any other: the output takes it as the daemon's first,
    // and RDM goes to it by its number.
    void universe_0_as_the_daemons_first()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(0, "Floor"));
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        window->config().ola().settings.server = daemon.server();
        QTest::mouseClick(window->widgets().config_panel->ola_radio, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window), QStringList{"green: OLA enabled on universe 0 (Floor)"});
        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        QVERIFY(window->rdm_panel());
        QCOMPARE(window->rdm_panel()->windowTitle(), QString::fromUtf8("RDM — OLA universe 0"));
        QTest::mouseClick(window->rdm_panel()->widgets().discover_btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(lines_after_start(*window).contains("green: RDM: 6 fixture(s) found on OLA universe 0"), 15000);
    }

    void fixtures_patch_identify_and_address()
    {
        OlaDaemon daemon;
        open_on_ola(daemon);
        QVERIFY(!QTest::currentTestFailed());

        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        RdmPanel* panel = window->rdm_panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->windowTitle(), QString::fromUtf8("RDM — OLA universe 1"));
        const RdmPanel::Widgets& ui = panel->widgets();

        QTest::mouseClick(ui.discover_btn, Qt::LeftButton);
        // Six fixtures, and a row for each of the dimmer's four sub-devices.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy() && ui.table->rowCount() == 10, 15000);
        QVERIFY(lines_after_start(*window).contains("green: RDM: 6 fixture(s) found on OLA universe 1"));
        // Three fixtures start at 1: said in words, and drawn in red where they meet.
        QTRY_VERIFY(ui.patch_label->text().contains(QString::fromUtf8("Dummy RDM Device (1–5) overlaps Dummy Moving Light (1–17) on 1–5")));
        // Along the faders, the three and the dimmer's first sub-device share one name at channel
        // 1; its other sub-devices have theirs at 2, 3 and 4. The faders take each patch a picture
        // after the overview: once they show the last, the overview has it too.
        QTRY_COMPARE(window->widgets().scrollable_frame->patch().names.size(), std::size_t(4));
        QTRY_COMPARE(window->widgets().scrollable_frame->patch().names.front().text, QString("Dummy RDM Device + 3"));
        QCOMPARE(window->widgets().scrollable_frame->patch().names[1].text, QString("Dummy Dimmer, sub-device 2"));
        const ChannelPatch& drawn = window->widgets().numbers_frame->patch();
        QCOMPARE(drawn.owner[0], ChannelPatch::OVERLAP);
        QCOMPARE(drawn.owner[11], ChannelPatch::OVERLAP);
        QVERIFY(drawn.owner[12] != ChannelPatch::OVERLAP && drawn.owner[12] != ChannelPatch::FREE); // the light alone
        QCOMPARE(drawn.owner[17], ChannelPatch::FREE);
        QVERIFY(ui.patch_label->text().contains(QString::fromUtf8("Dummy RDM Device (1–5) overlaps Dummy Dimmer, sub-device 2 (2) on 2")));

        // The light, chosen with a click on its row.
        const int row = row_of(ui.table, LIGHT);
        QVERIFY(row >= 0);
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, ui.table->visualItemRect(ui.table->item(row, 0)).center());
        QCOMPARE(panel->chosen(), std::optional<RdmTarget>(RdmTarget{LIGHT}));
        QTRY_VERIFY(!panel->busy() && ui.details_label->text().contains("OLA Moving Light"));
        QCOMPARE(ui.address_box->text(), QString("1")); // its address, though the box's lowest

        QTest::mouseClick(ui.identify_btn, Qt::LeftButton);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 identify on"));
        QCOMPARE(identify_state(daemon.server()), 1);

        QTest::mouseClick(ui.address_box, Qt::LeftButton);
        ui.address_box->selectAll();
        for (const char key : {'1', '0', '0'})
            QTest::keyClick(ui.address_box, key);
        QTest::mouseClick(ui.address_btn, Qt::LeftButton);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 DMX start address 100"));
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(ui.status_label->text(), QString("7a70:ffffff02 DMX start address 100")); // the last word, there too
        QTRY_COMPARE(ui.table->item(row_of(ui.table, LIGHT), 5)->text(), QString("100"));
        // The light moved: channels 100 to 116 are its alone, and 13 to 17 are free again.
        QTRY_VERIFY(window->widgets().numbers_frame->patch().owner[99] != ChannelPatch::FREE);
        QVERIFY(window->widgets().numbers_frame->patch().owner[99] != ChannelPatch::OVERLAP);
        QCOMPARE(window->widgets().numbers_frame->patch().owner[12], ChannelPatch::FREE);

        // A fixture without an address (one that takes no slots): none shown, none to set.
        int unaddressed = -1;
        for (int r = 0; r < ui.table->rowCount(); ++r)
            if (ui.table->item(r, 5)->text() == "none")
                unaddressed = r;
        QVERIFY(unaddressed >= 0);
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, ui.table->visualItemRect(ui.table->item(unaddressed, 0)).center());
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(ui.address_box->text(), QString("none"));
        QVERIFY(!ui.address_btn->isEnabled() && !ui.address_box->isEnabled());

        // A sub-device's row: its own address, set on it alone.
        const int sub_row = row_of(ui.table, "7a70:ffffff01 sub-device 3");
        QVERIFY(sub_row >= 0);
        QCOMPARE(ui.table->item(sub_row, 5)->text(), QString("3"));
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, ui.table->visualItemRect(ui.table->item(sub_row, 0)).center());
        QTRY_VERIFY(!panel->busy() && ui.address_box->isEnabled());
        QCOMPARE(ui.address_box->value(), 3);
        ui.address_box->selectAll();
        for (const char key : {'3', '0'})
            QTest::keyClick(ui.address_box, key);
        QTest::mouseClick(ui.address_btn, Qt::LeftButton);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff01 sub-device 3 DMX start address 30"));
        QTRY_COMPARE(ui.table->item(row_of(ui.table, "7a70:ffffff01 sub-device 3"), 5)->text(), QString("30"));
        QCOMPARE(ui.table->item(row_of(ui.table, "7a70:ffffff01 sub-device 2"), 5)->text(), QString("2"));
        QTRY_VERIFY(window->widgets().numbers_frame->patch().owner[29] != ChannelPatch::FREE);
        QCOMPARE(window->widgets().numbers_frame->patch().owner[2], ChannelPatch::OVERLAP); // the device (1–5) and the dimmer (1–12)

        // Escape closes it: identify goes off, said, and the patch from the overview.
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->rdm_panel());
        QCOMPARE(identify_state(daemon.server()), 0);
        QCOMPARE(lines_after_start(*window).last(), QString("green: RDM: 7a70:ffffff02 identify off"));
        QTRY_VERIFY(window->widgets().numbers_frame->patch().empty());
    }

    // Return does what it says where it is typed: in the address or the label field it sets that
    // field for the fixture chosen (the typed value, not a discovery), on a focused button it
    // presses it; the personality is chosen by its name. The whole UID of every row is in view, and
    // the controls stay where they are however many lines the fixture and the patch take.
    void return_applies_the_field_and_the_controls_stay_put()
    {
        OlaDaemon daemon;
        open_on_ola(daemon);
        QVERIFY(!QTest::currentTestFailed());
        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        RdmPanel* panel = window->rdm_panel();
        QVERIFY(panel);
        const RdmPanel::Widgets& ui = panel->widgets();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const auto controls_at = [&] { return ui.identify_btn->mapTo(panel, QPoint()).y(); };
        const int controls_y = controls_at();

        ui.discover_btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.discover_btn, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy() && ui.table->rowCount() == 10, 15000);
        const auto found_lines = [&] { return lines_after_start(*window).filter("fixture(s) found").size(); };
        QCOMPARE(found_lines(), 1);
        QTRY_VERIFY(!ui.patch_label->text().isEmpty());
        for (int row = 0; row < ui.table->rowCount(); ++row) {
            const QString uid = ui.table->item(row, 0)->text();
            QVERIFY2(ui.table->fontMetrics().horizontalAdvance(uid) < ui.table->columnWidth(0), qPrintable(uid));
        }
        QCOMPARE(controls_at(), controls_y); // fifteen overlap lines below, and the controls where they were

        // The sensor device: six sensors and its status, and still the controls where they were.
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, ui.table->visualItemRect(ui.table->item(row_of(ui.table, RdmUid{0x7a70, 0xffffff04}), 0)).center());
        QTRY_VERIFY(!panel->busy() && ui.details_label->text().contains("Load Average 15 minutes"));
        QCOMPARE(controls_at(), controls_y);

        // The light: 40 typed into its address, then Return.
        ui.table->scrollToItem(ui.table->item(row_of(ui.table, LIGHT), 0));
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, {}, ui.table->visualItemRect(ui.table->item(row_of(ui.table, LIGHT), 0)).center());
        QTRY_VERIFY(!panel->busy() && ui.details_label->text().contains("OLA Moving Light"));
        QTest::mouseClick(ui.address_box, Qt::LeftButton);
        ui.address_box->selectAll();
        for (const char key : {'4', '0'})
            QTest::keyClick(ui.address_box, key);
        QTest::keyClick(ui.address_box, Qt::Key_Return);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 DMX start address 40"));
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(found_lines(), 1); // no discovery in its place
        QCOMPARE(ui.table->item(row_of(ui.table, LIGHT), 5)->text(), QString("40"));

        // Its label likewise.
        QTest::mouseClick(ui.label_edit, Qt::LeftButton);
        ui.label_edit->selectAll();
        QTest::keyClicks(ui.label_edit, "Spot SL");
        QTest::keyClick(ui.label_edit, Qt::Key_Return);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 label \"Spot SL\""));
        QTRY_VERIFY(!panel->busy());

        // Its four personalities by name; the second chosen from the list and set with Return.
        QCOMPARE(ui.personality_box->count(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(ui.personality_box->itemText(i).contains(" · "), qPrintable(ui.personality_box->itemText(i)));
        ui.personality_box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.personality_box, Qt::Key_Down);
        QCOMPARE(ui.personality_box->currentData().toInt(), 2);
        QTest::keyClick(ui.personality_box, Qt::Key_Return);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 personality 2"));
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(ui.personality_box->currentData().toInt(), 2);
        QCOMPARE(controls_at(), controls_y);

        // IDENTIFY shows when it is on; Return on it as a click.
        ui.identify_btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.identify_btn, Qt::Key_Return);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 identify on"));
        QTRY_COMPARE(ui.identify_btn->text(), QString("IDENTIFY ON"));
        QTest::keyClick(ui.identify_btn, Qt::Key_Return);
        QTRY_VERIFY(lines_after_start(*window).contains("green: RDM: 7a70:ffffff02 identify off"));
        QTRY_COMPARE(ui.identify_btn->text(), QString("IDENTIFY"));
    }

    // Art-Net: the node's port goes to RDM while its window is open, and node discovery pauses.
    void an_art_net_node_lends_its_line()
    {
        auto listening = std::make_shared<ListenerLog>();
        FakeArtNetNode node;
        node.address = 0x7F000005; // 127.0.0.5
        node.responders = {{{0x7a70, 0x10}, "Par 1", 1, 4}, {{0x7a70, 0x11}, "Par 2", 3, 4}};
        listening->on_send = [&node](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
            node.take(to, address, datagram);
        };
        Platform platform = test_platform(resources.path());
        platform.open_datagram_listener = fake_listener_factory(listening);
        window = open_tester(platform);
        QVERIFY(window);
        send_artnet_to(*window, "127.0.0.5");
        QTRY_VERIFY(listening->current); // node discovery listens
        const int opened = listening->opened;

        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        RdmPanel* panel = window->rdm_panel();
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QString::fromUtf8("RDM — Art-Net 127.0.0.5, universe 1"));
        QTest::mouseClick(panel->widgets().discover_btn, Qt::LeftButton);
        QTRY_VERIFY(!panel->busy() && panel->widgets().table->rowCount() == 2);
        QCOMPARE(node.flushes, 1);
        // The patch is worked out once the burst of fixtures is in, on the event loop's next turn.
        QTRY_VERIFY(panel->widgets().patch_label->text().contains(QString::fromUtf8("Par 1 (1–4) overlaps Par 2 (3–6) on 3–4")));
        QCOMPARE(listening->opened, opened + 1); // RDM's listener, discovery's gone

        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->rdm_panel());
        QTRY_COMPARE(listening->opened, opened + 2); // node discovery back
    }

    // sACN carries none: RDM is off in the bar, the reason its tooltip.
    void sacn_carries_none()
    {
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        QTest::mouseClick(window->widgets().config_panel->sacn_radio, Qt::LeftButton);
        QVERIFY(!window->widgets().rdm_btn->isEnabled());
        QCOMPARE(window->widgets().rdm_btn->toolTip(), QString("sACN carries no RDM: RDM goes over OLA, Art-Net or an Enttec DMX USB Pro"));
        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        QVERIFY(!window->rdm_panel());
    }

    // The RDM window works on the output chosen: moved to sACN, it says that sACN carries none and
    // the OLA patch leaves the faders; back on OLA, what it found there is shown again, as it is
    // when the window is opened again.
    void the_window_follows_the_output()
    {
        OlaDaemon daemon;
        open_on_ola(daemon);
        QVERIFY(!QTest::currentTestFailed());
        ConfigPanel* config = window->widgets().config_panel;
        QVERIFY(window->widgets().rdm_btn->isEnabled());
        QCOMPARE(window->widgets().rdm_btn->toolTip(), QString("RDM over OLA universe 1"));
        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        QVERIFY(window->rdm_panel());
        QTest::mouseClick(window->rdm_panel()->widgets().discover_btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->rdm_panel()->busy() && window->rdm_panel()->widgets().table->rowCount() == 10, 15000);
        QTRY_VERIFY(!window->widgets().scrollable_frame->patch().empty());

        QTest::mouseClick(config->sacn_radio, Qt::LeftButton);
        RdmPanel* panel = window->rdm_panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->windowTitle(), QString::fromUtf8("RDM — no line"));
        QCOMPARE(panel->widgets().status_label->text(), QString("sACN carries no RDM: RDM goes over OLA, Art-Net or an Enttec DMX USB Pro"));
        QCOMPARE(panel->widgets().table->rowCount(), 0);
        QVERIFY(!panel->widgets().discover_btn->isEnabled());
        QTRY_VERIFY(window->widgets().numbers_frame->patch().empty());
        QTRY_VERIFY(window->widgets().scrollable_frame->patch().empty());
        QVERIFY(!window->widgets().rdm_btn->isEnabled());

        QTest::mouseClick(config->ola_radio, Qt::LeftButton);
        panel = window->rdm_panel();
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QString::fromUtf8("RDM — OLA universe 1"));
        QCOMPARE(panel->widgets().table->rowCount(), 10);
        QVERIFY(panel->widgets().status_label->text().startsWith("6 fixture(s) found on OLA universe 1 before"));
        QTRY_VERIFY(!window->widgets().scrollable_frame->patch().empty());

        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!window->rdm_panel());
        QTest::mouseClick(window->widgets().rdm_btn, Qt::LeftButton);
        QVERIFY(window->rdm_panel());
        QCOMPARE(window->rdm_panel()->widgets().table->rowCount(), 10);
    }

};

static RegisterUiTest<TestRdmWindow> register_rdm_window;
#include "test_rdm_window.moc"
