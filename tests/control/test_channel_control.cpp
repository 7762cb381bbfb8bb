// Frames and console lines of single-channel changes, ALL ON and ALL OFF.

#include <QtTest>

#include "control/ChannelControl.h"
#include "support/FakeDrivers.h"

using Line = std::pair<QString, bool>;
using Lines = QList<Line>;

// Checks ChannelControl through its two outlets, the console sink and a recording driver. Sends,
// log lines and redraws land in one event list, so their order can be compared as well as their
// content.
class TestChannelControl : public QObject {
    Q_OBJECT

    Lines lines;
    // Held jointly by the test, the callbacks and the driver, so it can still be read after the
    // driver has been destroyed.
    std::shared_ptr<DriverLog> driver_log;
    std::unique_ptr<ChannelControl> control;

    // Hands a driver to the control, which owns it from then on. Tests that skip this call run
    // with an empty slot.
    void use_driver()
    {
        control->set_driver(std::make_unique<RecordingDriver>(driver_log));
    }

private slots:
    // Runs before every test and data row. The log is created before the control because the
    // callbacks set here write to it.
    void init()
    {
        lines.clear();
        driver_log = std::make_shared<DriverLog>();
        control = std::make_unique<ChannelControl>([this](const QString& message, bool is_error) {
            lines.append({message, is_error});
            driver_log->events.push_back("log");
        });
        control->redraw = [this] { driver_log->events.push_back("redraw"); };
    }

    void channel_line_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("line");
        // Channels count from 0 in the code and from 1 on the console, padded to three digits:
        // index 6 is printed as 007.
        QTest::newRow("first") << 0 << 0 << "Channel 001 = 0";
        QTest::newRow("seventh") << 6 << 128 << "Channel 007 = 128";
        QTest::newRow("last") << 511 << 255 << "Channel 512 = 255";
    }
    void channel_line()
    {
        QFETCH(int, channel);
        QFETCH(int, value);
        QFETCH(QString, line);
        use_driver();
        // The frame is built from this array, so the level has to be stored before send_dmx() is
        // called.
        control->channel_values[channel] = static_cast<std::uint8_t>(value);
        control->send_dmx(channel, value, true);
        QCOMPARE(lines, Lines({{line, false}}));
        QCOMPARE(int(driver_log->frames.size()), 1);
        QCOMPARE(int(driver_log->frames[0].size()), CHANNELS);
        // One changed channel still sends the whole universe, equal to the stored levels.
        QVERIFY(std::equal(control->channel_values.begin(), control->channel_values.end(), driver_log->frames[0].begin()));
    }

    // An empty slot is no error: the change is reported as usual.
    void without_driver_only_the_line_is_written()
    {
        control->send_dmx(3, 9, true);
        QCOMPARE(lines, Lines({{"Channel 004 = 9", false}}));
    }

    // The error line takes the place of the channel line, so a failed change never reads as done.
    void failed_frame_gives_one_error_line_and_the_level_stands()
    {
        use_driver();
        driver_log->send_error = "Network is unreachable";
        control->channel_values[6] = 128;
        control->send_dmx(6, 128, true);
        QCOMPARE(lines, Lines({{"Error sending DMX: Network is unreachable", true}}));
        QCOMPARE(int(control->channel_values[6]), 128);
        QVERIFY(control->driver()); // stays in the slot for the next change
    }

    // Shared by three tests; the other two reach it through forwarding _data functions.
    void bulk_commands_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        QTest::newRow("ALL ON") << true << 255 << "ALL ON executed";
        QTest::newRow("ALL OFF") << false << 0 << "ALL OFF executed";
    }
    void bulk_commands()
    {
        QFETCH(bool, on);
        QFETCH(int, level);
        QFETCH(QString, line);
        use_driver();
        // Starts from the opposite level, 0 for ALL ON and 255 for ALL OFF, so that the command
        // has something to change.
        control->channel_values.fill(static_cast<std::uint8_t>(255 - level));
        control->channel_values[100] = static_cast<std::uint8_t>(level); // already there: still sent
        on ? control->all_on() : control->all_off();
        QCOMPARE(lines, Lines({{line, false}}));
        QCOMPARE(int(driver_log->frames.size()), 1);
        // All channels go out in a single frame, not in one frame per channel.
        QCOMPARE(driver_log->frames[0], std::vector<std::uint8_t>(CHANNELS, static_cast<std::uint8_t>(level)));
        // The display is updated once and before the send, so a slow or failing driver does not
        // hold it back; the line comes last.
        QCOMPARE(driver_log->events, std::vector<QString>({"redraw", "send", "log"}));
    }
    // Differs from a single change: the error line comes first and the command's own line still
    // follows, because the levels were set even though the frame was lost.
    void bulk_command_failure()
    {
        QFETCH(bool, on);
        QFETCH(int, level);
        QFETCH(QString, line);
        use_driver();
        driver_log->send_error = "uDMX device (0x16c0:0x05dc) not detected";
        on ? control->all_on() : control->all_off();
        QCOMPARE(lines, Lines({{"Error: uDMX device (0x16c0:0x05dc) not detected", true}, {line, false}}));
        QVERIFY(std::all_of(control->channel_values.begin(), control->channel_values.end(),
                            [&](std::uint8_t v) { return v == level; }));
    }
    // Qt Test finds a test's rows by its name with _data added, so reusing a table takes a
    // function of that name.
    void bulk_command_failure_data() { bulk_commands_data(); }
    void bulk_command_without_driver()
    {
        QFETCH(bool, on);
        QFETCH(QString, line);
        on ? control->all_on() : control->all_off();
        QCOMPARE(lines, Lines({{line, false}}));
    }
    void bulk_command_without_driver_data() { bulk_commands_data(); }

    // The bulk command contributes two lines and the single change one, each with its own prefix.
    void error_without_text_ends_after_the_prefix()
    {
        use_driver();
        driver_log->send_error = "";
        control->all_off();
        control->send_dmx(0, 0, true);
        QCOMPARE(lines, Lines({{"Error: ", true}, {"ALL OFF executed", false}, {"Error sending DMX: ", true}}));
    }

    // The control is the sole owner, so emptying the slot both closes and destroys the driver.
    void close_driver_closes_and_empties_the_slot()
    {
        use_driver();
        control->close_driver();
        QVERIFY(!control->driver());
        QCOMPARE(driver_log->closes, 1);
        QVERIFY(driver_log->destroyed);
        // Calling it again with an empty slot does nothing; the count of closes stays at 1.
        control->close_driver();
        QCOMPARE(driver_log->closes, 1);
    }
};

QTEST_GUILESS_MAIN(TestChannelControl)
#include "test_channel_control.moc"
