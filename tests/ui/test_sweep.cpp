// SCAN in the window: its console lines and levels, the button's colours, errors that do not stop
// it, and closing the window in the middle of a sweep.

#include <QPushButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeClock.h"
#include "drivers/ArtNetDriver.h"
#include "support/FakeDrivers.h"
#include "support/WireFakes.h"
#include "drivers/BreakFramedDriver.h"
#include "support/UdpReceiver.h"
#include "ui/CanvasView.h"
#include "ui/FaderStrip.h"
#include "ui/Palette.h"

class TestSweep : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    std::shared_ptr<DriverLog> frames;

    // With `clock`, the sweep's waits are the test's to step; else the machine's.
    void open(const QString& delay, std::shared_ptr<FakeClock> clock = nullptr)
    {
        Platform platform = test_platform(resources.path());
        if (clock)
            platform.clock = clock;
        window = open_tester(std::move(platform));
        QVERIFY(window);
        frames = std::make_shared<DriverLog>();
        window->control().set_driver(std::make_unique<RecordingDriver>(frames));
        window->widgets().scan_delay_entry->setText(delay);
    }

    static QString step_line(int channel) { return QString("green: Channel %1 = 255").arg(channel, 3, 10, QChar('0')); }

    QColor button_colour() const
    {
        const QImage image = window->widgets().scan_btn->grab().toImage();
        return image.pixelColor(2, 2);
    }

private slots:
    void cleanup() { delete window.data(); }

    void steps_one_channel_at_a_time_then_switches_off()
    {
        auto clock = std::make_shared<FakeClock>();
        open("20", clock);
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QVERIFY(window->scan_active());
        QCOMPARE(button_colour(), color(ACCENT_GREEN));
        // Each step waits out the delay before the next: three steps, one per 20 ms.
        for (int step = 1; step <= 3; ++step) {
            QTRY_COMPARE(lines_after_start(*window).size(), 1 + step);
            QTRY_COMPARE(clock->waiting(), 1);
            if (step < 3) {
                clock->advance(std::chrono::milliseconds(19));
                QCOMPARE(lines_after_start(*window).size(), 1 + step); // not before its time
                clock->advance(std::chrono::milliseconds(1));
            }
        }

        // Between steps: exactly the step's channel at 255, on the faders and the overview too.
        const auto& levels = window->channel_values();
        QCOMPARE(int(levels[2]), 255);
        QCOMPARE(std::count(levels.begin(), levels.end(), 0), CHANNELS - 1);
        QCOMPARE(window->widgets().scrollable_frame->value_label_text(2), QString("255"));

        // Stopped during a wait: the wait runs out, then ALL OFF, and no step after the stop.
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QVERIFY(!window->scan_active());
        QCOMPARE(button_colour(), color(BTN_BG));
        clock->advance(std::chrono::milliseconds(20));
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed"));
        QCOMPARE(lines_after_start(*window), (QStringList{"green: Channel sweep SCAN started", step_line(1), step_line(2), step_line(3),
                                                          "green: Channel sweep SCAN stopped", "green: ALL OFF executed"}));
        QVERIFY(std::all_of(levels.begin(), levels.end(), [](auto v) { return v == 0; }));
        QCOMPARE(window->widgets().scrollable_frame->value_label_text(2), QString("0"));

        // One frame per step, each with its channel alone at 255, and the final ALL OFF frame.
        QCOMPARE(int(frames->frames.size()), 4);
        for (int step = 0; step < 3; ++step) {
            const auto& frame = frames->frames[static_cast<std::size_t>(step)];
            QCOMPARE(int(frame[static_cast<std::size_t>(step)]), 255);
            QCOMPARE(std::accumulate(frame.begin(), frame.end(), 0), 255);
        }
        QCOMPARE(frames->frames.back(), std::vector<std::uint8_t>(CHANNELS, 0));
    }

    int lit_channel() const
    {
        const auto& levels = window->channel_values();
        const auto lit = std::find(levels.begin(), levels.end(), 255);
        return lit == levels.end() ? -1 : int(lit - levels.begin());
    }
    bool in_view(int index) const
    {
        const QRect column = window->widgets().scrollable_frame->column_rect(index);
        const CanvasView* canvas = window->widgets().faders_canvas;
        return column.left() >= canvas->view_x() && column.right() < canvas->view_x() + canvas->width();
    }

    // The strip keeps the lit fader in view while SCAN runs, until the operator scrolls away.
    void the_strip_follows_the_sweep_until_scrolled_away()
    {
        open("10");
        const int per_view = window->widgets().faders_canvas->width() / window->widgets().scrollable_frame->column_width();
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTRY_VERIFY(lit_channel() > 2 * per_view);
        QVERIFY(in_view(lit_channel()));
        QVERIFY(window->widgets().faders_canvas->view_x() > 0);

        // Scrolled back with the arrow key, past the lit fader: the strip stays where the operator put it.
        for (int unit = 0; unit < 12; ++unit)
            QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        QVERIFY(!in_view(lit_channel()));
        const int left_at = window->widgets().faders_canvas->view_x();
        const int from = lit_channel();
        QTRY_VERIFY(lit_channel() > from + per_view);
        QVERIFY(!in_view(lit_channel()));
        QCOMPARE(window->widgets().faders_canvas->view_x(), left_at);
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
    }

    // 10 ms steps on an Open DMX line at its real 250 kbaud, where a frame takes 22.6 ms: each step
    // waits for its frame to leave, so every channel lights once, in order, and none is skipped.
    void steps_wait_for_a_slower_line()
    {
        Platform platform = test_platform(resources.path());
        platform.output_threads = true;
        window = open_tester(std::move(platform));
        QVERIFY(window);
        auto wire = std::make_shared<Wire>();
        wire->bytes_per_second = BREAK_FRAMED_BYTES_PER_SECOND;
        window->control().set_driver(std::make_unique<BreakFramedDriver>(wire_serial_factory(wire), "COM3", [](auto) {}));
        window->widgets().scan_delay_entry->setText("10");
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(wire->frames().size() >= 20, 10000); // the steps run on this thread
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed"));
        window->control().progress()->wait_until_out();

        auto frames = wire->frames();
        // The dark look the new output keeps alive until the sweep begins (a slow machine clicks late).
        while (frames.size() > 1 && std::accumulate(frames.front().begin(), frames.front().end(), 0) == 0)
            frames.erase(frames.begin());
        QVERIFY(frames.size() >= 21);
        for (std::size_t step = 0; step + 1 < frames.size(); ++step) {
            QCOMPARE(int(frames[step][1 + step]), 255); // after the start code
            QCOMPARE(std::accumulate(frames[step].begin(), frames[step].end(), 0), 255);
        }
        QCOMPARE(frames.back(), std::vector<std::uint8_t>(CHANNELS + 1, 0));
        // A line per step, each step's line once.
        const QStringList lines = lines_after_start(*window);
        for (std::size_t step = 0; step + 1 < frames.size(); ++step)
            QCOMPARE(lines.count(step_line(int(step) + 1)), 1);
    }

    // A SCAN delay taken otherwise than typed is said, once for what was typed, and the sweep steps
    // at the delay said.
    void an_adjusted_delay_is_said_once_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("every");
        QTest::newRow("under the shortest") << "5" << "red: SCAN delay 5 ms is under 10 ms: the sweep steps every 10 ms" << 10;
        QTest::newRow("no number") << "abc" << "red: SCAN delay \"abc\" is no number of milliseconds: the sweep steps every 100 ms" << 100;
    }
    void an_adjusted_delay_is_said_once()
    {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(int, every);
        auto clock = std::make_shared<FakeClock>();
        open(typed, clock);
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTRY_COMPARE(lines_after_start(*window).size(), 3); // started, said, the first step
        QCOMPARE(lines_after_start(*window)[1], said);
        QTRY_COMPARE(clock->waiting(), 1);
        clock->advance(std::chrono::milliseconds(every - 1));
        QCOMPARE(lines_after_start(*window).size(), 3); // not before its time
        clock->advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(lines_after_start(*window).size(), 4);
        QCOMPARE(lines_after_start(*window).count(said), 1);
    }

    void floor_of_10_ms_leaves_the_entry_as_typed()
    {
        open("-3");
        window->toggle_scan();
        QTRY_VERIFY(frames->frames.size() >= 6);
        window->toggle_scan();
        // Each step came at least 10 ms after the one before (a delay taken as 0 would not wait).
        for (std::size_t step = 1; step < 6; ++step)
            QVERIFY(frames->times[step] - frames->times[step - 1] >= std::chrono::milliseconds(10));
        QCOMPARE(window->widgets().scan_delay_entry->text(), QString("-3"));
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed"));
    }

    void errors_do_not_stop_the_sweep()
    {
        open("10");
        frames->send_error = "Network is unreachable";
        window->toggle_scan();
        QTRY_VERIFY(lines_after_start(*window).size() >= 3);
        window->toggle_scan();
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed"));
        const QStringList lines = lines_after_start(*window);
        QCOMPARE(lines[1], QString("red: Error sending DMX: Network is unreachable"));
        QCOMPARE(lines[2], QString("red: Error sending DMX: Network is unreachable"));
        QCOMPARE(lines[lines.size() - 2], QString("red: Error: Network is unreachable"));
        QVERIFY(!lines.contains(step_line(1)));
    }

    void operator_keeps_control_during_a_sweep()
    {
        open("30");
        window->toggle_scan();
        QTRY_VERIFY(lines_after_start(*window).size() >= 2);
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QVERIFY(lines_after_start(*window).contains("green: ALL ON executed"));
        const int lines = int(lines_after_start(*window).size());
        QTRY_VERIFY(lines_after_start(*window).size() > lines); // the sweep goes on
        QCOMPARE(std::count(window->channel_values().begin(), window->channel_values().end(), 255), 1);

        window->show_about_dialog(); // a modal box does not pause the sweep
        QWidget* about = QApplication::activeModalWidget();
        QVERIFY(about);
        const int with_about = int(lines_after_start(*window).size());
        QTRY_VERIFY(lines_after_start(*window).size() > with_about + 1);
        delete about;
        window->toggle_scan();
        QTRY_COMPARE(lines_after_start(*window).last(), QString("green: ALL OFF executed"));
    }

    // Opened and closed many times mid-sweep (the sanitizer build runs this too): nothing of the
    // sweep reaches a closed window or the wire.
    void closing_mid_sweep_ends_everything()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        for (int round = 0; round < 150; ++round) {
            auto clock = std::make_shared<FakeClock>();
            Platform platform = test_platform(resources.path());
            platform.clock = clock;
            window = open_tester(std::move(platform), QSize(400, 300));
            QVERIFY(window);
            window->control().set_driver(std::make_unique<ArtNetDriver>(window->platform().open_datagram_socket, nullptr, "127.0.0.1", 1));
            window->widgets().scan_delay_entry->setText(round % 3 == 0 ? "10" : "1000");
            window->toggle_scan();
            QTRY_VERIFY(window->widgets().console_text->line_count() >= 2);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(window.isNull());
            while (!receiver.silent_for(0)) {
            }
            QTRY_COMPARE(clock->waiting(), 0); // the worker has left its wait for good
            clock->advance(std::chrono::seconds(2)); // its delay, and more, over
            QVERIFY2(receiver.silent_for(0), qPrintable(QString("a frame after the close, round %1").arg(round)));
        }
    }
};

static RegisterUiTest<TestSweep> register_sweep;
#include "test_sweep.moc"
