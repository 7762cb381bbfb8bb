// The OLA output against a real daemon started for the test: the universes it lists, levels sent
// and read back through it, no daemon, a universe it does not have, and the daemon stopped and
// started again under a running output.

#include <QtTest>

#include "core/DMXError.h"
#include "drivers/OlaDriver.h"
#include "support/ErrorText.h"
#include "support/OlaDaemon.h"

namespace {

std::array<std::uint8_t, CHANNELS> look(int channel, std::uint8_t level)
{
    std::array<std::uint8_t, CHANNELS> levels{};
    levels[std::size_t(channel)] = level;
    return levels;
}


} // namespace

class TestOla : public QObject {
    Q_OBJECT

private slots:
    void server_addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server"); // empty: refused
        QTest::newRow("address") << "10.0.0.5" << "10.0.0.5:9010";
        QTest::newRow("address and port") << "10.0.0.5:9011" << "10.0.0.5:9011";
        QTest::newRow("localhost") << "localhost:9010" << "127.0.0.1:9010";
        QTest::newRow("port 0") << "127.0.0.1:0" << "";
        QTest::newRow("port too high") << "127.0.0.1:65536" << "";
        QTest::newRow("a name, looked up by whoever connects") << "stage-pc:9010" << "stage-pc:9010";
        QTest::newRow("an address that does not read") << "10.0.0.300:9010" << "";
        QTest::newRow("no name") << "stage pc:9010" << "";
        QTest::newRow("nothing") << "" << "";
    }
    void server_addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, server);
        const std::optional<OlaServer> parsed = parse_ola_server(text);
        QCOMPARE(parsed ? parsed->text() : QString(), server);
    }

    void no_daemon()
    {
        OlaDaemon daemon; // its port, never started
        const QString expected = "OLA daemon not running on " + daemon.server().text();
        QCOMPARE(error_of([&] { fetch_ola_universes(machine_ola_connector(), daemon.server()); }), expected);
        OlaDriver output(daemon.server(), 1, machine_ola_connector());
        QCOMPARE(error_of([&] { output.open(); }), expected);
    }

    void levels_reach_the_universe_and_the_daemon_can_come_and_go()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        QCOMPARE(fetch_ola_universes(machine_ola_connector(), daemon.server()), (std::vector<OlaUniverse>{{1, "Stage Left"}}));
        QCOMPARE(ola_universe_entry({1, "Stage Left"}), QString::fromUtf8("1 \u2014 Stage Left"));

        OlaDriver missing(daemon.server(), 7, machine_ola_connector());
        QCOMPARE(error_of([&] { missing.open(); }),
                 QString::fromUtf8("OLA has no universe 7 (its universes: 1 \u2014 Stage Left): choose one of them, or "
                                   "%1").arg("patch a port to universe 7 in OLA first (ola_patch --device D --port P --universe 7, or OLA\'s web page on port 9090)"));

        OlaDriver output(daemon.server(), 1, machine_ola_connector());
        output.open();
        QCOMPARE(output.universe_name(), QString("Stage Left"));
        output.send(look(0, 255));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 1), 255, 15000);
        output.send(look(511, 7));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 512), 7, 15000);
        QCOMPARE(daemon.level(1, 1), 0);

        // Away: one frame fails, the next ones pass quietly, and the first after its return goes out.
        daemon.stop();
        QCOMPARE(error_of([&] { output.send(look(1, 1)); }), "OLA daemon on " + daemon.server().text() + " has gone away");
        QCOMPARE(error_of([&] { output.send(look(1, 2)); }), QString());
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        output.send(look(2, 99));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 3), 99, 15000);
    }

    // No universe chosen: the first the daemon lists, kept once taken; a daemon with none says
    // how to patch one.
    void the_daemons_first_universe()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        OlaDriver first(daemon.server(), std::nullopt, machine_ola_connector());
        QCOMPARE(error_of([&] { first.open(); }), QString("OLA has no universe: patch a port to universe 1 in OLA first (ola_patch --device D --port P --universe 1, or OLA's web page on port 9090)"));
        QVERIFY(daemon.patch(5, "Truss"));
        QVERIFY(daemon.patch(9, "Floor"));
        first.open();
        QCOMPARE(first.universe(), 5);
        QCOMPARE(first.universe_name(), QString("Truss"));
        first.send(look(0, 42));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(5, 1), 42, 15000);
    }
};

QTEST_GUILESS_MAIN(TestOla)
#include "test_ola.moc"
