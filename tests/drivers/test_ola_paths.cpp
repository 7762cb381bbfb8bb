// The OLA output's error paths on a daemon of the test's own (every build has them): no daemon, a
// daemon without the universe or without any, a daemon that closes under a running output and
// comes back, said once each way through the channel control's keep-alives; and OLA's RDM told
// that no port carries it.

#include <QtTest>

#include "control/ChannelControl.h"
#include "drivers/OlaDriver.h"
#include "rdm/OlaRdm.h"
#include "support/ErrorText.h"
#include "support/FakeClock.h"
#include "support/FakeOla.h"

using namespace std::chrono_literals;

namespace {

const OlaServer SERVER{QStringLiteral("10.0.0.9"), 9010};

std::array<std::uint8_t, CHANNELS> look(int channel, std::uint8_t level)
{
    std::array<std::uint8_t, CHANNELS> levels{};
    levels[std::size_t(channel)] = level;
    return levels;
}

} // namespace

class TestOlaPaths : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeOlaDaemon> daemon;

private slots:
    void init() { daemon = std::make_shared<FakeOlaDaemon>(); }

    void opening_says_why_in_words_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<std::vector<OlaUniverse>>("universes");
        QTest::addColumn<std::optional<int>>("universe");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kind");
        const QString hint = "patch a port to universe %1 in OLA first (ola_patch --device D --port P --universe %1, or OLA's web page on port 9090)";
        QTest::newRow("no daemon") << false << std::vector<OlaUniverse>{} << std::optional<int>(1)
                                   << "OLA daemon not running on 10.0.0.9:9010" << int(ErrorKind::DaemonNotRunning);
        QTest::newRow("no universe at all") << true << std::vector<OlaUniverse>{} << std::optional<int>()
                                            << "OLA has no universe: " + hint.arg(1) << int(ErrorKind::NotFound);
        QTest::newRow("not the one asked") << true << std::vector<OlaUniverse>{{1, "Stage Left"}, {4, ""}} << std::optional<int>(7)
                                           << QString::fromUtf8("OLA has no universe 7 (its universes: 1 \u2014 Stage Left, 4): choose one of "
                                                                "them, or ") + hint.arg(7)
                                           << int(ErrorKind::NotFound);
    }
    void opening_says_why_in_words()
    {
        QFETCH(bool, running);
        QFETCH(std::vector<OlaUniverse>, universes);
        QFETCH(std::optional<int>, universe);
        QFETCH(QString, error);
        QFETCH(int, kind);
        daemon->running = running;
        daemon->universes = universes;
        OlaDriver output(SERVER, universe, fake_ola_connector(daemon));
        try {
            output.open();
            QFAIL("opened");
        } catch (const DMXError& refused) {
            QCOMPARE(refused.message(), error);
            QCOMPARE(int(refused.kind()), kind);
        }
        QCOMPARE(output.away(), std::optional<QString>(error));
        QCOMPARE(error_of([&] { output.send(look(0, 255)); }), QString()); // said once: the frames after are quiet
        QVERIFY(daemon->frames.empty());
    }

    // Stopped mid-show: the frame that finds it gone fails, the ones after pass quietly, and the
    // first after its return reopens and goes out, the universe looked for again.
    void a_daemon_that_closes_under_the_output()
    {
        OlaDriver output(SERVER, 1, fake_ola_connector(daemon));
        output.open();
        output.send(look(0, 255));
        QCOMPARE(daemon->frames.size(), std::size_t(1));
        daemon->stop();
        QCOMPARE(error_of([&] { output.send(look(0, 10)); }), QString("OLA daemon on 10.0.0.9:9010 has gone away"));
        QCOMPARE(output.away(), std::optional<QString>("OLA daemon on 10.0.0.9:9010 has gone away"));
        QCOMPARE(error_of([&] { output.send(look(0, 20)); }), QString());
        daemon->start();
        daemon->universes.clear(); // back, its patch lost: still away
        QCOMPARE(error_of([&] { output.send(look(0, 30)); }), QString());
        QVERIFY(output.away());
        daemon->universes = {{1, "Stage Left"}};
        output.send(look(0, 40));
        QVERIFY(!output.away());
        const auto sent = look(0, 40);
        QCOMPARE(daemon->frames.back(), (std::pair<int, std::vector<std::uint8_t>>{1, {sent.begin(), sent.end()}}));
        QCOMPARE(daemon->frames.size(), std::size_t(2));
    }

    // The same through the channel control, idle but for its keep-alives: one line when it goes,
    // one when it is back, and the look it missed on its way.
    void gone_and_back_said_once_each_while_the_levels_stand_still()
    {
        auto clock = std::make_shared<FakeClock>();
        QStringList lines;
        ChannelControl control([&](const QString& line, bool error) { lines << (error ? "red: " : "green: ") + line; },
                               {.clock = clock, .output_threads = false});
        control.set_driver(std::make_unique<OlaDriver>(SERVER, 1, fake_ola_connector(daemon)));
        control.with_driver([](BaseDMXDriver& driver) { driver.open(); });
        control.channel_values[0] = 255;
        control.send_dmx(0, 255, true);
        daemon->stop();
        clock->advance(OLA_WATCH_INTERVAL * 5);
        control.channel_values[1] = 7;
        control.send_dmx(1, 7, true); // a change meanwhile: its line, and no error of its own
        clock->advance(OLA_WATCH_INTERVAL * 5);
        daemon->start();
        clock->advance(OLA_WATCH_INTERVAL);
        QCOMPARE(lines, (QStringList{"green: Channel 001 = 255",
                                     "red: Error sending DMX: OLA daemon on 10.0.0.9:9010 has gone away; the look is sent again when it is back",
                                     "green: Channel 002 = 7", "green: OLA daemon on 10.0.0.9:9010 is back: the look is sent again"}));
        QCOMPARE(int(daemon->frames.back().second[1]), 7);
        clock->advance(OLA_WATCH_INTERVAL * 5);
        QCOMPARE(lines.size(), 4);
    }

    void rdm_without_a_port_that_carries_it()
    {
        auto line = open_ola_rdm(fake_ola_connector(daemon), SERVER, 1);
        QCOMPARE(error_of([&] { line->request(RdmCommandClass::Get, {0x7a70, 1}, 0, 0x00F0, {}); }),
                 QString("OLA could not send RDM on universe 1: does a port with RDM output to it?"));
        daemon->stop();
        QCOMPARE(error_of([&] { open_ola_rdm(fake_ola_connector(daemon), SERVER, 1); }), QString("OLA daemon not running on 10.0.0.9:9010"));
    }
};

QTEST_GUILESS_MAIN(TestOlaPaths)
#include "test_ola_paths.moc"
