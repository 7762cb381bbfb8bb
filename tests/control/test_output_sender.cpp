// Outputs whose line takes time, as the window drives them: each change is handed over and its line
// written at once; the output's own thread puts the newest look on the line; failures and an
// interface gone come back on the caller's thread; closing stops the thread.

#include <QThread>
#include <QtTest>

#include "control/ChannelControl.h"
#include "core/DMXError.h"
#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/UDMXDriver.h"
#include "support/WireFakes.h"
#include "support/FakeClock.h"

using namespace std::chrono_literals;

struct Line {
    QString text;
    bool is_error = false;
    QThread* thread = nullptr;
};

class TestOutputSender : public QObject {
    Q_OBJECT

    std::shared_ptr<Wire> wire;
    QList<Line> lines;
    std::unique_ptr<ChannelControl> control;
    // Where channel 1 sits in what reaches the far end.
    int first_channel = 1;

    void use(const QString& kind)
    {
        if (kind == "uDMX") {
            control->set_driver(std::make_unique<UDMXDriver>(std::make_shared<WireUsbBus>(wire)));
            first_channel = 0;
        } else if (kind == "Enttec Pro") {
            control->set_driver(std::make_unique<EnttecProDriver>(wire_serial_factory(wire), "COM3"));
            first_channel = 5; // label-6 header, then the start code
        } else {
            control->set_driver(std::make_unique<BreakFramedDriver>(wire_serial_factory(wire), "COM3", [](auto) {}));
            first_channel = 1; // after the start code
        }
    }

    void change(int channel, int level)
    {
        control->channel_values[std::size_t(channel)] = static_cast<std::uint8_t>(level);
        control->send_dmx(channel, level, true);
    }

    QList<int> first_levels() const
    {
        QList<int> levels;
        for (const auto& frame : wire->frames())
            levels << int(frame[std::size_t(first_channel)]);
        return levels;
    }

    QStringList error_lines() const
    {
        QStringList errors;
        for (const Line& line : lines)
            if (line.is_error)
                errors << line.text;
        return errors;
    }

    bool all_lines_on_this_thread() const
    {
        return std::all_of(lines.begin(), lines.end(), [](const Line& line) { return line.thread == QThread::currentThread(); });
    }

private slots:
    void init()
    {
        wire = std::make_shared<Wire>();
        lines.clear();
        control = std::make_unique<ChannelControl>([this](const QString& text, bool is_error) {
            lines.append({text, is_error, QThread::currentThread()});
        });
    }
    void cleanup() { control.reset(); }

    void a_burst_on_a_busy_line_ends_in_its_last_look_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Open DMX") << "Open DMX";
        QTest::newRow("Enttec Pro") << "Enttec Pro";
        QTest::newRow("uDMX") << "uDMX";
    }
    void a_burst_on_a_busy_line_ends_in_its_last_look()
    {
        QFETCH(QString, kind);
        use(kind);
        wire->hold();
        change(0, 1);
        QVERIFY(wire->wait_for_frame_on_line());
        for (int level = 2; level <= 101; ++level)
            change(0, level);
        // Every change has its line already, in order, while the first frame is still on the line.
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines[1].text, QStringLiteral("Channel 001 = 2"));
        QCOMPARE(lines.last().text, QStringLiteral("Channel 001 = 101"));
        QVERIFY(wire->on_line());

        wire->let_go();
        control->progress()->wait_until_out();
        // The frame that was on the line, then the newest look: no look in between, none older.
        QCOMPARE(first_levels(), (QList<int>{1, 101}));
        for (const std::thread::id thread : wire->sending_threads())
            QVERIFY(thread != std::this_thread::get_id());
        QTest::qWait(0);
        QVERIFY(error_lines().isEmpty());
    }

    // A played look waiting on a busy line, then the levels' own look (a playback ending dark):
    // the line ends in the levels' look, never in the played one after it.
    void a_played_look_waiting_is_overtaken_by_the_levels()
    {
        use("Open DMX");
        wire->hold();
        change(0, 1);
        QVERIFY(wire->wait_for_frame_on_line());
        std::array<std::uint8_t, CHANNELS> played{};
        played[0] = 77;
        control->send_universe_frame(1, played);
        control->channel_values.fill(0);
        control->send_current_frame();
        wire->let_go();
        control->progress()->wait_until_out();
        QCOMPARE(first_levels(), (QList<int>{1, 0}));
        QVERIFY(!control->holds_universe_looks());
    }

    void closing_during_a_frame_in_flight_data()
    {
        QTest::addColumn<bool>("switching");
        QTest::newRow("window closed") << false;
        QTest::newRow("another output on the same port") << true;
    }
    // The frame on the line ends within its drain limit, the look waiting behind it is dropped, the
    // port is closed, and nothing of the old output follows; a new output on the same port starts
    // only after that.
    void closing_during_a_frame_in_flight()
    {
        QFETCH(bool, switching);
        use("Open DMX");
        wire->drain_limit = 100ms;
        wire->hold();
        change(0, 1);
        QVERIFY(wire->wait_for_frame_on_line());
        change(0, 2); // waits behind it
        if (switching)
            control->set_driver(std::make_unique<BreakFramedDriver>(wire_serial_factory(wire), "COM3", [](auto) {}));
        else
            control->close_driver();
        QCOMPARE(wire->events(), (QStringList{"open", "break", "write", "drain", "close"}));
        QVERIFY(wire->frames().empty());
        QCOMPARE(error_lines(), QStringList{"Error sending DMX: Operation timed out"});
        if (!switching) {
            QVERIFY(!control->driver());
            return;
        }
        wire->let_go();
        change(0, 3);
        control->progress()->wait_until_out();
        QCOMPARE(wire->events().mid(5), (QStringList{"open", "break", "write", "drain"}));
        QCOMPARE(first_levels(), QList<int>{3});
    }

    // However long the adapter keeps each frame, the caller goes on; each frame that fails says so
    // once, on the caller's thread, however many changes it stood for.
    void a_wedged_adapter_fails_each_frame_once()
    {
        use("Open DMX");
        wire->hold();
        wire->wedge();
        change(0, 1);
        QVERIFY(wire->wait_for_frame_on_line());
        for (int level = 2; level <= 21; ++level)
            change(0, level);
        QCOMPARE(lines.size(), 21);

        wire->let_one_go(); // the first frame times out; the newest look goes on the line
        QVERIFY(wire->wait_for_frame_on_line(2));
        QTRY_COMPARE(error_lines(), QStringList{"Error sending DMX: Operation timed out"});
        wire->let_one_go();
        control->progress()->wait_until_out();
        QTRY_COMPARE(error_lines().size(), 2);
        QTest::qWait(0);
        QCOMPARE(error_lines().size(), 2);
        QVERIFY(all_lines_on_this_thread());
        QVERIFY(wire->frames().empty());
        QVERIFY(!control->output_missing()); // a wedged adapter is still there: the next change tries again
    }

    // A pulled interface is found gone on the output's thread; the word reaches the follower on
    // the caller's thread, after the frame's error line, once; later changes are held back quietly.
    void an_interface_gone_is_followed_on_the_callers_thread()
    {
        use("Open DMX");
        QList<QThread*> followed;
        control->on_output_gone = [&] { followed << QThread::currentThread(); };
        wire->pull();
        change(0, 1);
        QTRY_VERIFY(control->output_missing());
        QCOMPARE(followed, QList<QThread*>{QThread::currentThread()});
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].text, QStringLiteral("Channel 001 = 1"));
        QCOMPARE(lines[1].text, QStringLiteral("Error sending DMX: Input/output error"));
        QVERIFY(all_lines_on_this_thread());
        QCOMPARE(wire->events(), (QStringList{"open", "break", "close"}));

        change(0, 2);
        control->all_on();
        QTest::qWait(0);
        QCOMPARE(lines.size(), 3); // only "ALL ON executed"
        QCOMPARE(lines.last().text, QStringLiteral("ALL ON executed"));
        QCOMPARE(followed.size(), 1);
        QCOMPARE(wire->events().size(), 3);
    }

    // Opening, and asking what the open found, happen where the frames are sent; an error rises to
    // the caller.
    void calls_on_the_driver_run_on_the_outputs_thread()
    {
        use("Open DMX");
        std::thread::id where;
        control->with_driver([&](BaseDMXDriver& driver) {
            where = std::this_thread::get_id();
            driver.open();
        });
        QVERIFY(where != std::this_thread::get_id());
        QCOMPARE(wire->events(), QStringList{"open"});
        QVERIFY_THROWS_EXCEPTION(DMXError, control->with_driver([](BaseDMXDriver&) { throw DMXError("Permission denied"); }));
        change(0, 7);
        control->progress()->wait_until_out();
        QCOMPARE(first_levels(), QList<int>{7});
    }

    // A keep-alive on the output's own thread (Open DMX, every 800 ms) that finds the adapter
    // pulled says so once and follows it; one that fails on an adapter still there is quiet, and
    // the keep-alives stop until a change goes out again.
    void a_keep_alive_on_the_outputs_thread_that_fails_data()
    {
        QTest::addColumn<bool>("pulled");
        QTest::newRow("the adapter pulled") << true;
        QTest::newRow("the adapter wedged") << false;
    }
    void a_keep_alive_on_the_outputs_thread_that_fails()
    {
        QFETCH(bool, pulled);
        use("Open DMX");
        int followed = 0;
        control->on_output_gone = [&] { ++followed; };
        change(0, 9);
        QVERIFY(wire->wait_for_frames(1));
        if (pulled) {
            wire->pull();
            QTRY_VERIFY(control->output_missing());
            QCOMPARE(error_lines(), QStringList{"Error sending DMX: Input/output error"});
            QCOMPARE(followed, 1);
            QVERIFY(wire->events().endsWith("close"));
            return;
        }
        wire->hold();
        wire->wedge();
        QVERIFY(wire->wait_for_frame_on_line(2)); // the keep-alive
        wire->let_go();                            // ... times out
        QTRY_VERIFY(!control->time_to_keep_alive()); // stopped
        QVERIFY(error_lines().isEmpty());
        QVERIFY(!control->output_missing());
        wire->wedge(false);
        change(0, 10);
        QVERIFY(wire->wait_for_frames(3)); // the change, then keep-alives again
        QCOMPARE(first_levels().mid(0, 3), (QList<int>{9, 10, 10}));
    }

    // In the window nobody asks for keep-alives: the output's thread repeats the current look by
    // itself, and stops with the output.
    void the_outputs_thread_keeps_the_line_alive()
    {
        struct ShortKeepAlive final : BaseDMXDriver {
            std::shared_ptr<Wire> wire;
            void send(DMXFrame levels) override { wire->carry({levels.begin(), levels.end()}, {}); }
            KeepAlive keepalive_interval() const override { return 30ms; }
        };
        auto time = std::make_shared<FakeClock>();
        control = std::make_unique<ChannelControl>([this](const QString& text, bool is_error) { lines.append({text, is_error, QThread::currentThread()}); },
                                                   ChannelControl::Options{.clock = time});
        auto driver = std::make_unique<ShortKeepAlive>();
        driver->wire = wire;
        control->set_driver(std::move(driver));
        first_channel = 0;
        change(0, 42);
        QVERIFY(wire->wait_for_frames(1));
        QTRY_COMPARE(time->waiting(), 1); // the output's thread, until the keep-alive is due
        time->advance(30ms);
        QVERIFY(wire->wait_for_frames(2));
        QTRY_COMPARE(time->waiting(), 1);
        time->advance(30ms);
        QVERIFY(wire->wait_for_frames(3));
        QCOMPARE(first_levels().mid(0, 3), (QList<int>{42, 42, 42}));
        QCOMPARE(lines.size(), 1); // a keep-alive writes nothing
        control->close_driver();
        QCOMPARE(time->waiting(), 0); // the thread has ended with the output
        const auto sent = wire->frames().size();
        time->advance(1s);
        QCOMPARE(wire->frames().size(), sent);
    }
};

QTEST_GUILESS_MAIN(TestOutputSender)
#include "test_output_sender.moc"
