// Keeping a break-framed line alive: the current frame is repeated while the levels stand still,
// quietly, never sooner than the interval after the last frame, and never once the output is
// closed or has failed. Interfaces that hold the last frame themselves are sent only changes.

#include <QtTest>

#include "control/ChannelControl.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "support/FakeSerial.h"
#include "support/FakeSockets.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TestLineRefresh : public QObject {
    Q_OBJECT

    QStringList lines;
    std::shared_ptr<SerialLog> port;
    std::unique_ptr<ChannelControl> control;

    void use_open_dmx(std::chrono::milliseconds interval)
    {
        control->refresh_interval = interval;
        control->driver = std::make_unique<OpenDMXDriver>(fake_serial_factory(port), "COM3", recording_sleep(port));
    }

    void change(int channel, int level)
    {
        control->channel_values[channel] = static_cast<std::uint8_t>(level);
        control->send_dmx(channel, level, true);
    }

    int frames() const { return int(port->count("write")); }

    static std::chrono::milliseconds gap(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
    }

private slots:
    void init()
    {
        lines.clear();
        port = std::make_shared<SerialLog>();
        control = std::make_unique<ChannelControl>([this](const QString& message, bool) { lines << message; });
    }

    void a_steady_frame_is_repeated_quietly()
    {
        use_open_dmx(40ms);
        change(6, 128);
        QTRY_VERIFY_WITH_TIMEOUT(frames() >= 4, 5000);
        for (std::size_t i = 1; i < port->writes.size(); ++i) {
            QCOMPARE(port->writes[i], port->writes[0]); // the current levels, break-framed as any frame
            QVERIFY(gap(port->write_times[i - 1], port->write_times[i]) >= 39ms);
        }
        QCOMPARE(int(port->writes[0][7]), 128);
        QCOMPARE(port->count("break on"), frames());
        QCOMPARE(lines, QStringList{"Channel 007 = 128"});
    }

    void a_change_restarts_the_interval()
    {
        use_open_dmx(200ms);
        change(0, 10);
        QTest::qWait(120);
        change(0, 20);
        const auto changed_at = port->write_times.back();
        QTRY_VERIFY_WITH_TIMEOUT(frames() >= 3, 5000);
        // Counted from the change, not from the first frame (which would come at 80 ms).
        QVERIFY(gap(changed_at, port->write_times[2]) >= 199ms);
        QCOMPARE(int(port->writes[2][1]), 20);
    }

    void a_failed_refresh_stops_until_the_operator_succeeds()
    {
        use_open_dmx(30ms);
        change(0, 255);
        port->write_error = "Input/output error";
        QTRY_COMPARE_WITH_TIMEOUT(frames(), 2, 5000); // one refresh tried, and it failed
        QTest::qWait(150);
        QCOMPARE(frames(), 2);
        QVERIFY(!control->refreshing());
        QCOMPARE(lines, QStringList{"Channel 001 = 255"}); // a refresh never writes to the console

        change(1, 255); // the operator's frame fails as well: still no refreshing
        QCOMPARE(lines.last(), QStringLiteral("Error sending DMX: Input/output error"));
        QTest::qWait(150);
        QCOMPARE(frames(), 3);

        port->write_error.reset();
        change(2, 255);
        QTRY_VERIFY_WITH_TIMEOUT(frames() >= 6, 5000);
    }

    void closing_the_output_stops_it()
    {
        use_open_dmx(30ms);
        change(0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(frames() >= 2, 5000);
        control->close_driver();
        const int sent = frames();
        QTest::qWait(150);
        QCOMPARE(frames(), sent);
        QCOMPARE(port->events.last(), QStringLiteral("close"));

        use_open_dmx(30ms);
        change(0, 2);
        control.reset(); // the window goes, and its levels with it
        const int at_close = frames();
        QTest::qWait(150);
        QCOMPARE(frames(), at_close);
    }

    void outputs_that_hold_the_last_frame_get_changes_only()
    {
        control->refresh_interval = 20ms;
        auto socket = std::make_shared<SocketLog>();
        control->driver = std::make_unique<ArtNetDriver>(fake_socket_factory(socket), "127.0.0.1", 1);
        change(0, 1);
        QVERIFY(!control->refreshing());
        control->close_driver();
        control->driver = std::make_unique<EnttecProDriver>(fake_serial_factory(port), "COM3");
        change(0, 2);
        QVERIFY(!control->refreshing());
        QTest::qWait(100);
        QCOMPARE(int(socket->datagrams.size()), 1);
        QCOMPARE(frames(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLineRefresh)
#include "test_line_refresh.moc"
