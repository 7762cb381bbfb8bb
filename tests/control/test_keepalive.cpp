// Keeping an output alive: each driver's rule, run by one keeper. The current frame goes out again,
// quietly, once the interval has passed without a frame; never sooner, never for outputs that hold
// the last frame themselves, and not after a failure or a close until a frame succeeds again.

#include <QtTest>

#include "control/ChannelControl.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/SacnDriver.h"
#include "drivers/UDMXDriver.h"
#include "support/FakeDevices.h"
#include "support/FakeDrivers.h"
#include "support/FakeResolver.h"
#include "support/FakeSerial.h"
#include "support/FakeSockets.h"
#include "support/FakeClock.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TestKeepAlive : public QObject {
    Q_OBJECT

    QStringList lines;
    std::shared_ptr<SerialLog> port;
    std::shared_ptr<FakeClock> clock;
    std::unique_ptr<ChannelControl> control;

    void use_open_dmx()
    {
        control->set_driver(std::make_unique<BreakFramedDriver>(fake_serial_factory(port), "COM3", recording_sleep(port)));
    }

    void change(int channel, int level)
    {
        control->channel_values[channel] = static_cast<std::uint8_t>(level);
        control->send_dmx(channel, level, true);
        control->finish_frames(); // the output's own thread has put it on the line
    }

    // Time passes; the keeper is asked, as the timer or dmxcheck's wait would ask it.
    void pass(std::chrono::milliseconds time)
    {
        clock->advance(time);
        control->keep_alive();
    }

    int frames() const { return int(port->count("write")); }

private slots:
    void init()
    {
        lines.clear();
        port = std::make_shared<SerialLog>();
        clock = std::make_shared<FakeClock>();
        control = std::make_unique<ChannelControl>([this](const QString& message, bool) { lines << message; },
                                                   ChannelControl::Options{ChannelControl::KeepAliveTimer::Caller, clock});
    }

    void each_output_has_its_own_rule_data()
    {
        QTest::addColumn<int>("interval"); // ms; 0: never
        QTest::newRow("Open DMX") << 800;
        QTest::newRow("generic RS-485") << 800;
        QTest::newRow("Art-Net") << 4000;
        QTest::newRow("sACN") << 900; // receivers give a source up after 2.5 s
        QTest::newRow("Enttec Pro") << 0;
        QTest::newRow("uDMX") << 0;
    }
    void each_output_has_its_own_rule()
    {
        QFETCH(int, interval);
        const QString kind = QTest::currentDataTag();
        auto sockets = std::make_shared<SocketLog>();
        auto usb = std::make_shared<UsbLog>();
        usb->attached = 1;
        if (kind == "Open DMX")
            control->set_driver(std::make_unique<BreakFramedDriver>(fake_serial_factory(port), "COM3", recording_sleep(port)));
        else if (kind == "generic RS-485")
            control->set_driver(std::make_unique<BreakFramedDriver>(fake_serial_factory(port), "COM3", recording_sleep(port)));
        else if (kind == "Art-Net")
            control->set_driver(std::make_unique<ArtNetDriver>(fake_socket_factory(sockets), nullptr, "127.0.0.1", 1));
        else if (kind == "sACN")
            control->set_driver(std::make_unique<SacnDriver>(fake_socket_factory(sockets), SacnSource{}, SacnDestination{}, 1));
        else if (kind == "Enttec Pro")
            control->set_driver(std::make_unique<EnttecProDriver>(fake_serial_factory(port), "COM3"));
        else
            control->set_driver(std::make_unique<UDMXDriver>(std::make_shared<FakeUsbBus>(usb)));
        const auto sent = [&] { return frames() + int(sockets->datagrams.size()) + int(usb->transfers.size()); };

        change(6, 128);
        QCOMPARE(sent(), 1);
        if (interval == 0) {
            QVERIFY(!control->time_to_keep_alive());
            pass(1h);
            QCOMPARE(sent(), 1);
            return;
        }
        QCOMPARE(*control->time_to_keep_alive(), std::chrono::milliseconds(interval));
        pass(std::chrono::milliseconds(interval - 1));
        QCOMPARE(sent(), 1);
        pass(1ms);
        QCOMPARE(sent(), 2);
        pass(std::chrono::milliseconds(interval));
        QCOMPARE(sent(), 3);
        QCOMPARE(lines, QStringList{"Channel 007 = 128"}); // a keep-alive never writes to the console
    }

    // The repeat is the look last handed over, whole: never levels that are still being set (a
    // sweep step in the making) and have not had their own frame.
    void the_repeat_is_the_current_look_in_full()
    {
        use_open_dmx();
        change(6, 128);
        control->channel_values[9] = 9;
        pass(800ms);
        QCOMPARE(port->events.mid(port->events.size() - 6),
                 (QStringList{"break on", "sleep 100", "break off", "sleep 12", "write 513", "drain"}));
        QCOMPARE(port->writes.back(), port->writes.front());
        QCOMPARE(int(port->writes.back()[7]), 128);
        QCOMPARE(int(port->writes.back()[10]), 0);
    }

    void a_change_restarts_the_interval()
    {
        use_open_dmx();
        change(0, 10);
        clock->advance(500ms);
        change(0, 20);
        pass(500ms); // 1000 ms after the first frame, 500 ms after the last
        QCOMPARE(frames(), 2);
        pass(300ms);
        QCOMPARE(frames(), 3);
        QCOMPARE(int(port->writes[2][1]), 20);
    }

    void a_failed_keep_alive_stops_until_a_frame_succeeds()
    {
        use_open_dmx();
        change(0, 255);
        port->write_error = "Input/output error";
        clock->advance(800ms);
        const std::optional<FrameFailure> failed = control->keep_alive();
        QVERIFY(failed && failed->keep_alive && !failed->gone);
        QCOMPARE(failed->message, QString("Input/output error"));
        QVERIFY(!control->time_to_keep_alive());
        pass(10s);
        QCOMPARE(frames(), 2); // tried once, and not again
        QCOMPARE(lines, QStringList{"Channel 001 = 255"});

        change(1, 255); // the operator's frame fails as well: still nothing due
        QCOMPARE(lines.last(), QStringLiteral("Error sending DMX: Input/output error"));
        QVERIFY(!control->time_to_keep_alive());

        port->write_error.reset();
        change(2, 255);
        pass(800ms);
        QCOMPARE(frames(), 5);
    }

    void closing_the_output_stops_it()
    {
        use_open_dmx();
        change(0, 1);
        control->close_driver();
        QVERIFY(!control->time_to_keep_alive());
        pass(10s);
        QCOMPARE(frames(), 1);
        QCOMPARE(port->events.last(), QStringLiteral("close"));
    }

    // In the window the event loop's timer does the asking, with the real clock.
    void the_windows_timer_keeps_the_line_alive()
    {
        auto log = std::make_shared<DriverLog>();
        log->keepalive = 30ms;
        auto time = std::make_shared<FakeClock>();
        ChannelControl timed([](const QString&, bool) {}, {.clock = time});
        timed.set_driver(std::make_unique<RecordingDriver>(log));
        timed.channel_values[0] = 42;
        timed.send_dmx(0, 42, true);
        QCOMPARE(log->frames.size(), std::size_t(1));
        time->advance(29ms);
        QCOMPARE(log->frames.size(), std::size_t(1));
        time->advance(31ms); // due at 30 and at 60 ms
        QCOMPARE(log->frames.size(), std::size_t(3));
        QCOMPARE(int(log->frames.back()[0]), 42);
        timed.close_driver();
        QCOMPARE(time->pending(), 0);
        time->advance(1s);
        QCOMPARE(log->frames.size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestKeepAlive)
#include "test_keepalive.moc"
