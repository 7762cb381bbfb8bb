// The fader strip as the operator uses it: clicks, drags and wheel turns on faders, the colour
// rule, redraws that send nothing, the arrow keys that scroll the strip, and a spin on a line that
// takes its time.


#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeClock.h"
#include "ui/FaderRules.h"
#include "support/EventCounter.h"
#include "support/FakeDrivers.h"
#include "support/WireFakes.h"
#include "drivers/BreakFramedDriver.h"
#include <QScrollBar>

#include "ui/CanvasView.h"
#include "ui/ChannelPatch.h"
#include "ui/FaderStrip.h"
#include "ui/Palette.h"

class TestFaders : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    std::shared_ptr<DriverLog> frames;
    FaderStrip* strip = nullptr;

    // A point on fader `index`, `y` pixels below its top edge, in strip coordinates.
    QPoint on_fader(int index, int y) const
    {
        const QRect slider = strip->slider_rect(index);
        return {slider.center().x(), slider.top() + y};
    }

    // The window again, on `platform`.
    void reopen(Platform platform)
    {
        delete window.data();
        window = open_tester(std::move(platform));
        QVERIFY(window);
        strip = window->widgets().scrollable_frame;
    }

    int last_frame_level(int index) const { return frames->frames.back()[static_cast<std::size_t>(index)]; }

private slots:
    void init()
    {
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
        strip = window->widgets().scrollable_frame;
        frames = std::make_shared<DriverLog>();
        window->control().set_driver(std::make_unique<RecordingDriver>(frames));
    }
    void cleanup() { delete window.data(); }

    // At the window's own size, where the faders are longer than their shortest, and on a small
    // screen, where they are FADER_LENGTH long.
    void click_sets_the_level_from_the_height_data()
    {
        QTest::addColumn<QSize>("window_size");
        QTest::addColumn<int>("rows_from_bottom"); // 0: the top row
        QTest::addColumn<int>("level");
        for (const QSize size : {QSize(DMXTester::WIDTH, DMXTester::HEIGHT), QSize(1000, 600)}) {
            const QByteArray at = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            QTest::newRow("top row " + at) << size << 0 << 255;
            QTest::newRow("middle " + at) << size << -2 << 127; // or 128, on an odd length
            QTest::newRow("lowest row " + at) << size << 1 << 1;
        }
    }
    void click_sets_the_level_from_the_height()
    {
        QFETCH(QSize, window_size);
        QFETCH(int, rows_from_bottom);
        QFETCH(int, level);
        window->resize(window_size);
        QTRY_COMPARE(window->widgets().main_frame->height(), window_size.height());
        QTRY_COMPARE(strip->fader_length() == FADER_LENGTH, window_size.height() < DMXTester::HEIGHT);
        const int length = strip->fader_length();
        QVERIFY(length >= FADER_LENGTH && length <= FADER_LENGTH_MAX);
        const int y = rows_from_bottom > 0 ? length - rows_from_bottom : rows_from_bottom < 0 ? length / 2 : 0;
        QTest::mouseClick(strip, Qt::LeftButton, {}, on_fader(2, y));
        if (rows_from_bottom < 0 && length % 2)
            level = 128;
        QCOMPARE(int(window->channel_values()[2]), level);
        QCOMPARE(strip->slider_value(2), level);
        QCOMPARE(strip->value_label_text(2), QString::number(level));
        QCOMPARE(lines_after_start(*window), QStringList({QString("green: Channel 003 = %1").arg(level)}));
        QCOMPARE(int(frames->frames.size()), 1);
        QCOMPARE(last_frame_level(2), level);
    }

    void drag_sends_one_frame_and_line_per_change()
    {
        QTest::mousePress(strip, Qt::LeftButton, {}, on_fader(0, 140));
        int level = strip->slider_value(0);
        int changes = 0;
        QStringList expected{QString("green: Channel 001 = %1").arg(level)};
        for (int dy = 1; dy <= 12; ++dy) {
            QTest::mouseMove(strip, on_fader(0, 140 - dy));
            if (strip->slider_value(0) != level) {
                level = strip->slider_value(0);
                ++changes;
                expected << QString("green: Channel 001 = %1").arg(level);
            }
        }
        QTest::mouseRelease(strip, Qt::LeftButton, {}, on_fader(0, 128));
        QVERIFY(changes >= 10); // about two levels a pixel: nearly every move changes the level
        QCOMPARE(int(window->channel_values()[0]), level);
        QCOMPARE(lines_after_start(*window), expected);
        QCOMPARE(int(frames->frames.size()), 1 + changes);
        QCOMPARE(last_frame_level(0), level);
    }

    void wheel_over_a_fader_steps_once_per_event_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("level");
        QTest::newRow("notch up") << 100 << 120 << 101;
        QTest::newRow("several notches") << 100 << 240 << 101;
        QTest::newRow("small delta") << 100 << 30 << 101;
        QTest::newRow("notch down") << 100 << -120 << 99;
        QTest::newRow("up at 255") << 255 << 120 << 255;
        QTest::newRow("down at 0") << 0 << -120 << 0;
    }
    void wheel_over_a_fader_steps_once_per_event()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, level);
        window->channel_values()[5] = static_cast<std::uint8_t>(start);
        window->update_faders();
        const int view = window->widgets().faders_canvas->view_x();
        wheel_at(*window, point_in(strip, on_fader(5, 75), window), delta);
        QCOMPARE(int(window->channel_values()[5]), level);
        QCOMPARE(strip->slider_value(5), level);
        QCOMPARE(lines_after_start(*window), QStringList({QString("green: Channel 006 = %1").arg(level)}));
        QCOMPARE(int(frames->frames.size()), 1);
        QCOMPARE(window->widgets().faders_canvas->view_x(), view); // the strip itself does not scroll
    }

    void colour_rule_after_all_on_and_all_off()
    {
        window->all_on();
        for (int i : {0, 255, 511}) {
            QCOMPARE(strip->value_label_text(i), QString("255"));
            QCOMPARE(strip->value_label_color(i), color(ACCENT_GREEN));
            QCOMPARE(strip->channel_label_color(i), color(TEXT_MAIN));
            QCOMPARE(strip->slider_value(i), 255);
        }
        window->all_off();
        for (int i : {0, 255, 511}) {
            QCOMPARE(strip->value_label_text(i), QString("0"));
            QCOMPARE(strip->value_label_color(i), color(TEXT_MUTED));
            QCOMPARE(strip->channel_label_color(i), color(TEXT_MUTED));
            QCOMPARE(strip->slider_value(i), 0);
        }
        QCOMPARE(int(frames->frames.size()), 2);
    }

    void redraws_send_nothing()
    {
        window->channel_values().fill(7);
        window->update_faders();
        window->update_channel_labels();
        window->on_universe_change();
        QVERIFY(frames->frames.empty());
        QVERIFY(lines_after_start(*window).isEmpty());
        QCOMPARE(strip->value_label_text(300), QString("7"));
    }

    void fader_move_ignores_channels_out_of_range()
    {
        window->on_fader_move(512, 9);
        window->on_fader_move(-1, 9);
        window->on_fader_move(3, 12.9);
        QCOMPARE(lines_after_start(*window), QStringList({"green: Channel 004 = 12"}));
    }

    void arrow_keys_scroll_a_tenth_of_the_view_from_anywhere()
    {
        // A tenth of the view, in whole faders.
        const int column = strip->column_width();
        const int unit = std::max(column, window->widgets().faders_canvas->width() / 10 / column * column);
        QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0); // already at the far left
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        QCOMPARE(window->widgets().faders_canvas->view_x(), unit);

        window->widgets().scan_delay_entry->setFocus(); // an entry keeps its own use of the key as well
        window->widgets().scan_delay_entry->setCursorPosition(3);
        QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0);
        QCOMPARE(window->widgets().scan_delay_entry->cursorPosition(), 2);

        window->center_fader(511);
        const int far_right = window->widgets().faders_canvas->view_x();
        QCOMPARE(far_right, window->widgets().scrollbar->maximum()); // the last fader whole at the right edge
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        QCOMPARE(window->widgets().faders_canvas->view_x(), far_right);
    }

    // Keys on the fader last clicked: each step one frame and one console line, as a wheel notch;
    // at either end too.
    void level_keys_on_the_fader_last_clicked()
    {
        QTest::mouseClick(strip, Qt::LeftButton, {}, on_fader(2, 0)); // 255, and the keys' fader
        QVERIFY(strip->hasFocus());
        QCOMPARE(strip->current(), 2);
        const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Up, 255},      {Qt::Key_Down, 254}, {Qt::Key_PageDown, 244},
                                                 {Qt::Key_PageUp, 254},  {Qt::Key_PageUp, 255}, {Qt::Key_End, 0},
                                                 {Qt::Key_Down, 0},      {Qt::Key_Plus, 1},   {Qt::Key_Home, 255}};
        QStringList expected{"green: Channel 003 = 255"};
        for (const auto& [key, level] : steps) {
            QTest::keyClick(window->windowHandle(), key);
            QCOMPARE(strip->slider_value(2), level);
            QCOMPARE(int(window->channel_values()[2]), level);
            QCOMPARE(last_frame_level(2), level);
            expected << QString("green: Channel 003 = %1").arg(level);
        }
        QCOMPARE(lines_after_start(*window), expected);
        QCOMPARE(int(frames->frames.size()), expected.size());
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0); // the keys scrolled nothing

        // Right: the next fader takes the keys.
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        QCOMPARE(strip->current(), 3);
        QTest::keyClick(window->windowHandle(), Qt::Key_Up);
        QCOMPARE(int(window->channel_values()[3]), 1);
        QCOMPARE(lines_after_start(*window).last(), QString("green: Channel 004 = 1"));
    }

    // Left and Right on the strip walk from fader to fader, the view following just far enough.
    void left_and_right_walk_the_faders_in_view()
    {
        CanvasView* canvas = window->widgets().faders_canvas;
        const int last_whole = canvas->width() / strip->column_width() - 1;
        QTest::mouseClick(strip, Qt::LeftButton, {}, on_fader(last_whole, 0));
        QCOMPARE(canvas->view_x(), 0);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        QCOMPARE(strip->current(), last_whole + 3);
        const QRect column = strip->column_rect(last_whole + 3);
        // Just in view, the last whole fader at the right edge; the view at a fader's edge.
        const int right = canvas->view_x() + canvas->width();
        QVERIFY(column.right() + 1 <= right && right - (column.right() + 1) < strip->column_width());
        QCOMPARE(canvas->view_x() % strip->column_width(), 0);
        const int shown = canvas->view_x();
        QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        QCOMPARE(canvas->view_x(), shown); // in view already: nothing moves

        // Walking back past the left edge brings the view along, and stops at fader 1.
        for (int i = 0; i < 600; ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        QCOMPARE(strip->current(), 0);
        QCOMPARE(canvas->view_x(), 0);
        QVERIFY(lines_after_start(*window).size() == 1); // the click's line only: moving sends nothing
    }

    // A fixture keeps its colour when its address moves, whatever the others do.
    void a_fixture_keeps_its_colour_when_it_moves()
    {
        const auto patch_of = [](int a_first, int b_first) {
            RdmPatch patch;
            patch.placed = {{{0x7a70, 1}, 0, "A", a_first, a_first + 3}, {{0x7a70, 2}, 0, "B", b_first, b_first + 3}};
            std::sort(patch.placed.begin(), patch.placed.end(), [](const RdmPatchEntry& x, const RdmPatchEntry& y) { return x.first < y.first; });
            return channel_patch(patch);
        };
        const ChannelPatch before = patch_of(1, 10);
        const ChannelPatch after = patch_of(20, 10); // A now after B
        QCOMPARE(after.owner[19], before.owner[0]);
        QCOMPARE(after.owner[9], before.owner[9]);
        QVERIFY(before.owner[0] != before.owner[9]); // side by side, told apart
    }

    // A fixture's name runs up its first fader's trough, as written (markup too), in the longer
    // part beside the handle and never over it; where that part is too short, the name is cut,
    // and cut again each time the handle moves.
    void a_name_runs_up_its_trough_beside_the_handle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("levels"); // shown in turn
        QTest::newRow("whole") << QString("Spot 3 · Tilt") << QList<int>{0, 255};
        QTest::newRow("markup as written") << QString("<b>Spot</b> &amp; <i>x</i>") << QList<int>{0};
        QTest::newRow("cut, again as the handle moves") << QString("Moving Head 12 · Pan fine, 16-bit") << QList<int>{0, 128, 100, 0, 255, 128};
    }
    void a_name_runs_up_its_trough_beside_the_handle()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, levels);
        RdmPatch rdm;
        rdm.placed = {{{0x7a70, 1}, 0, name, 1, 4}};
        strip->set_patch(channel_patch(rdm));
        const QRect column = strip->column_rect(0);
        const QRect slider = strip->slider_rect(0).translated(-column.topLeft());
        const QFontMetrics metrics(strip->font());
        for (const int level : levels) {
            window->channel_values()[0] = std::uint8_t(level);
            window->update_faders();
            const QImage shown = strip->grab(column).toImage();
            // The name's ink: what in the trough is neither trough nor handle.
            const int handle = slider.top() + handle_top(level, strip->fader_length());
            int top = slider.bottom(), bottom = slider.top(), on_handle = 0;
            for (int y = slider.top(); y <= slider.bottom(); ++y)
                for (int x = slider.left(); x <= slider.right(); ++x) {
                    const QColor pixel = shown.pixelColor(x, y);
                    const bool in_handle = y >= handle && y < handle + FADER_HANDLE;
                    if (pixel == color(in_handle ? SLIDER_BG : SLIDER_TROUGH))
                        continue;
                    on_handle += in_handle;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            QCOMPARE(on_handle, 0);
            QVERIFY2(bottom >= top, "no name drawn");
            const int longer = std::max(handle - slider.top(), slider.bottom() + 1 - handle - FADER_HANDLE);
            const int room = longer - 8; // 4 pixels clear of each end
            const int whole = metrics.horizontalAdvance(name);
            const int ink = bottom - top + 1;
            QVERIFY2(ink <= room, qPrintable(QString("level %1: %2 pixels of name in %3").arg(level).arg(ink).arg(room)));
            // Whole where it fits; else cut to the room, not to an earlier one.
            const int expected = whole <= room ? whole : metrics.horizontalAdvance(metrics.elidedText(name, Qt::ElideRight, room));
            QVERIFY2(ink >= expected - 4, qPrintable(QString("level %1: %2 pixels of name, %3 expected").arg(level).arg(ink).arg(expected)));
        }
    }

    // The strip moves in whole faders: the bar dragged anywhere leaves the first fader in view
    // whole, and at its end the last fader, 512, is whole in view.
    void the_strip_shows_whole_faders_at_its_edges()
    {
        CanvasView* canvas = window->widgets().faders_canvas;
        QScrollBar* bar = window->widgets().scrollbar;
        const int column = strip->column_width();
        QCOMPARE(canvas->width() % column, 0); // the fader at the right edge whole too
        const int inside = bar->width() / 2;
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->height() + 4, bar->height() / 2));
        QTest::mouseMove(bar, QPoint(inside + 7, bar->height() / 2));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(inside + 7, bar->height() / 2));
        QVERIFY(canvas->view_x() > 0);
        QCOMPARE(canvas->view_x() % column, 0);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        const QRect last = strip->column_rect(CHANNELS - 1);
        QVERIFY(last.left() >= canvas->view_x() && last.right() < canvas->view_x() + canvas->width());
        QCOMPARE(canvas->view_x() % column, 0);
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(canvas->view_x(), 0);
    }

    // A fast wheel spin: every turn sends its frame at once, while the strip is painted at most
    // about once per screen frame, and last with the level the turns ended on.
    void a_fast_spin_sends_every_change_and_paints_at_the_screens_rate()
    {
        // On a clock the test steps: the spin takes no time at all, so the pictures wait for it.
        auto clock = std::make_shared<FakeClock>();
        Platform platform = test_platform(resources.path());
        platform.clock = clock;
        reopen(std::move(platform));
        window->control().set_driver(std::make_unique<RecordingDriver>(frames));
        clock->advance(std::chrono::seconds(1)); // a frame of the screen after the first pictures
        QCoreApplication::processEvents();

        EventCounter pictures(QEvent::Paint);
        strip->installEventFilter(&pictures);
        for (int turn = 0; turn < 120; ++turn) {
            wheel_at(*window, point_in(strip, on_fader(3, 75), window), 120);
            QApplication::processEvents();
        }
        QCOMPARE(int(frames->frames.size()), 120);
        QCOMPARE(last_frame_level(3), 120);
        QVERIFY2(pictures.count <= 1, qPrintable(QStringLiteral("%1 pictures within one screen frame").arg(pictures.count)));
        pictures.count = 0;
        clock->advance(std::chrono::milliseconds(34)); // a screen frame on, at 30 Hz and faster
        QTRY_VERIFY(pictures.count >= 1); // the last level is shown
        QCOMPARE(strip->slider_value(3), 120);
    }

    // A quick spin over a fader on an Open DMX line that is busy (or wedged) with the first notch's
    // frame: the window takes every notch and writes its line at once, and the line then carries
    // the level the spin ended on; a wedged adapter says so once per frame, not once per notch.
    void a_spin_on_a_busy_line_data()
    {
        QTest::addColumn<bool>("wedged");
        QTest::newRow("busy line") << false;
        QTest::newRow("wedged adapter") << true;
    }
    void a_spin_on_a_busy_line()
    {
        QFETCH(bool, wedged);
        Platform platform = test_platform(resources.path());
        platform.output_threads = true;
        reopen(std::move(platform));
        auto wire = std::make_shared<Wire>();
        window->control().set_driver(std::make_unique<BreakFramedDriver>(wire_serial_factory(wire), "COM3", [](auto) {}));
        wire->hold();
        wire->wedge(wedged);

        for (int notch = 1; notch <= 60; ++notch) {
            wheel_at(*window, point_in(strip, on_fader(3, 75), window), 120);
            if (notch == 1)
                QVERIFY(wire->wait_for_frame_on_line());
        }
        QStringList notches;
        for (int level = 1; level <= 60; ++level)
            notches << QString("green: Channel 004 = %1").arg(level);
        QCOMPARE(lines_after_start(*window), notches);
        QVERIFY(wire->on_line()); // all of it while the first frame was still on the line

        if (!wedged) {
            wire->let_go();
            window->control().progress()->wait_until_out();
            QCOMPARE(int(wire->frames().size()), 2);
            QCOMPARE(int(wire->frames().back()[4]), 60);
            return;
        }
        wire->let_one_go();
        QVERIFY(wire->wait_for_frame_on_line(2));
        wire->let_one_go();
        window->control().progress()->wait_until_out();
        const QString timed_out("red: Error sending DMX: Operation timed out");
        QTRY_COMPARE(lines_after_start(*window), notches + QStringList({timed_out, timed_out}));
    }

    void screen_shows_what_the_levels_say()
    {
        window->channel_values()[0] = 200;
        window->update_faders();
        QApplication::processEvents();
        const QImage shown = strip->grab(strip->column_rect(0)).toImage();
        const QRect slider = strip->slider_rect(0);
        // The handle of 200 is dark grey where the level says, the trough elsewhere.
        const int handle_y = slider.top() + handle_top(200, strip->fader_length()) + FADER_HANDLE / 2;
        QCOMPARE(shown.pixelColor(slider.center().x() - strip->column_rect(0).left(), handle_y), color(SLIDER_BG));
        QCOMPARE(shown.pixelColor(slider.center().x() - strip->column_rect(0).left(), slider.bottom() - 2),
                 color(SLIDER_TROUGH));
    }
};

static RegisterUiTest<TestFaders> register_faders;
#include "test_faders.moc"
