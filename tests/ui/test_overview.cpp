// The channel overview panel and the window-wide wheel routing.

#include <QScrollBar>
#include <climits>

#include "UiTests.h"
#include "WindowFixture.h"
#include "ui/CanvasView.h"
#include "ui/ChannelOverview.h"
#include "ui/ConfigPanel.h"
#include "ui/FaderStrip.h"
#include "ui/Palette.h"

// Opens a tester window for every test and data row, acts on it with clicks, wheel events and
// direct calls, then reads back geometry, colours, scroll positions, levels and console lines. The
// grid tests check how channels map to cells and when scroll bars appear; the press tests link a
// cell to the strip's view; the wheel tests check which region moves for a given pointer position
// and how far. Expected distances are computed from the live widget sizes, so they follow the
// layout. Since init and cleanup replace the window each time, views start at 0 and levels never
// carry over.
class TestOverview : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;

    // Makes the overview canvas exactly `width` pixels wide by resizing the window.
    void set_canvas_width(int width)
    {
        // The canvas width is only reachable through the window, so the window grows by the
        // shortfall: a canvas of 1180 with a target of 1200 adds 20. Layout may not pass on the
        // whole difference at once, hence up to four rounds.
        for (int attempt = 0; attempt < 4 && window->widgets().numbers_canvas->width() != width; ++attempt) {
            window->resize(window->width() + width - window->widgets().numbers_canvas->width(), window->height());
            // The new geometry has to be applied before the loop measures the canvas again.
            QApplication::processEvents();
        }
        // A failed comparison returns from this helper only; the calling test runs on, already
        // marked as failed.
        QCOMPARE(window->widgets().numbers_canvas->width(), width);
    }

    // The middle of the strip's view, in strip coordinates.
    int view_centre() const { return window->widgets().faders_canvas->view_x() + window->widgets().faders_canvas->width() / 2; }

private slots:
    void init()
    {
        window = open_tester(test_platform(resources.path()));
        QVERIFY(window);
    }
    // Runs even when init failed. The QPointer is null if no window exists or it is already gone,
    // and deleting null is harmless.
    void cleanup() { delete window.data(); }

    // Row names count channels from 1, the values from 0. With 48 cells to a row, index 480 is 10
    // * 48 + 0 and index 511 is 10 * 48 + 31, so the last row is only partly filled.
    void grid_positions_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("048") << 47 << 0 << 47;
        QTest::newRow("049") << 48 << 1 << 0;
        QTest::newRow("481") << 480 << 10 << 0;
        QTest::newRow("512") << 511 << 10 << 31;
    }
    void grid_positions()
    {
        QFETCH(int, channel);
        QFETCH(int, row);
        QFETCH(int, column);
        const ChannelOverview* grid = window->widgets().numbers_frame;
        const QRect cell = grid->cell_rect(channel);
        QCOMPARE(cell.top(), row * grid->row_height());
        QCOMPARE(cell.left(), grid->cell_rect(column).left()); // the same column as in the first row
        // The round trip: the centre of a channel's cell must lead back to that same channel.
        QCOMPARE(grid->channel_at(cell.center()), channel);
    }

    void lit_while_above_zero()
    {
        // Writing the level array does not go through a fader, so the labels are refreshed by
        // hand; on_fader_move below needs no such call.
        window->channel_values()[9] = 1;
        window->update_channel_labels();
        QCOMPARE(window->widgets().numbers_frame->label_color(9), color(ACCENT_GREEN));
        QCOMPARE(window->widgets().numbers_frame->label_color(10), color(TEXT_MUTED));
        window->on_fader_move(9, 0);
        QCOMPARE(window->widgets().numbers_frame->label_color(9), color(TEXT_MUTED));
    }

    // The grid keeps an inner width of 1100 when the canvas is narrower and fills a wider one. An
    // overhang of up to 2 pixels is tolerated: 1100 - 1098 = 2 shows no bar, 1100 - 1097 = 3 does.
    void inner_width_and_horizontal_bar_data()
    {
        QTest::addColumn<int>("canvas");
        QTest::addColumn<int>("inner");
        QTest::addColumn<bool>("bar");
        QTest::newRow("wide window") << 1200 << 1200 << false;
        QTest::newRow("narrow window") << 900 << 1100 << true;
        QTest::newRow("2 px overhang") << 1098 << 1100 << false;
        QTest::newRow("3 px overhang") << 1097 << 1100 << true;
    }
    void inner_width_and_horizontal_bar()
    {
        QFETCH(int, canvas);
        QFETCH(int, inner);
        QFETCH(bool, bar);
        set_canvas_width(canvas);
        QCOMPARE(window->widgets().numbers_frame->width(), inner);
        QCOMPARE(window->widgets().numbers_xscroll->isVisible(), bar);
        // Eleven rows do not fit in 195 pixels: the vertical bar shows.
        QCOMPARE(window->widgets().numbers_scroll->isVisible(),
                 window->widgets().numbers_frame->height() > window->widgets().numbers_canvas->height() + 2);
    }

    void bars_stay_hidden_before_the_panel_is_on_screen()
    {
        DMXTester hidden(test_platform(resources.path()));
        hidden.resize(700, 820);
        hidden.update_numbers_scrollbars();
        // isVisible would be false for any child of an unshown window. isVisibleTo asks whether
        // the bar would appear once the window is shown, which is the state under test.
        QVERIFY(!hidden.widgets().numbers_scroll->isVisibleTo(&hidden));
        QVERIFY(!hidden.widgets().numbers_xscroll->isVisibleTo(&hidden));
    }

    void pressing_a_number_centres_its_fader()
    {
        const auto press = [this](int channel) {
            QTest::mouseClick(window->widgets().numbers_frame, Qt::LeftButton, {}, window->widgets().numbers_frame->cell_rect(channel).center());
        };
        const int column = window->widgets().scrollable_frame->column_width();
        press(255);
        // Moving in whole faders can leave the centre up to half a column off, and the extra 1
        // covers integer division. With columns of 40, fader 256 has its middle at 255 * 40 + 20 =
        // 10220, and 21 pixels either way pass.
        QVERIFY(std::abs(view_centre() - (255 * column + column / 2)) <= column / 2 + 1); // the view moves in whole faders
        press(0);
        // The first fader cannot reach the middle, so the view stops at its left end.
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0);
        press(511);
        QCOMPARE(window->widgets().faders_canvas->view_x(), window->widgets().scrollbar->maximum()); // fader 512 whole at the right
        QVERIFY(lines_after_start(*window).isEmpty()); // no level changes, nothing sent
        QCOMPARE(int(window->channel_values()[511]), 0);
    }

    void centring_does_nothing_when_the_whole_strip_is_in_view()
    {
        window->resize(window->widgets().scrollable_frame->width() + 10, window->height());
        QApplication::processEvents();
        window->center_fader(400);
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0);
    }

    // The two numbers are the scroll units one notch should give the overview and the strip; 0 and
    // 0 means neither moves. Each place must match a key of the points map exactly, because at()
    // throws on an unknown one.
    void one_notch_scrolls_what_lies_under_the_pointer_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("panel_units");
        QTest::addColumn<int>("strip_units");
        QTest::newRow("overview number") << "number" << 1 << 0;
        QTest::newRow("overview scroll bar") << "numbers bar" << 1 << 0;
        QTest::newRow("overview border") << "numbers border" << 1 << 0;
        QTest::newRow("strip value label") << "value label" << 0 << 1;
        QTest::newRow("strip gap between columns") << "column gap" << 0 << 1;
        QTest::newRow("strip canvas, foot of the numbers") << "strip canvas" << 0 << 1;
        QTest::newRow("strip scroll bar") << "strip bar" << 0 << 1;
        QTest::newRow("console") << "console" << 0 << 0;
        QTest::newRow("configuration panel") << "config" << 0 << 0;
    }
    void one_notch_scrolls_what_lies_under_the_pointer()
    {
        QFETCH(QString, place);
        QFETCH(int, panel_units);
        QFETCH(int, strip_units);
        DMXTester& w = *window;
        const FaderStrip* strip = w.widgets().scrollable_frame;
        // Computed once, before any scrolling, so the notch down and the notch back hit the same
        // spot in the window.
        const std::map<QString, QPoint> points{
            {"number", point_in(w.widgets().numbers_frame, w.widgets().numbers_frame->cell_rect(100).center(), &w)},
            {"numbers bar", point_in(w.widgets().numbers_scroll, w.widgets().numbers_scroll->rect().center(), &w)},
            {"numbers border", point_in(w.widgets().numbers_container, QPoint(w.widgets().numbers_container->width() / 2, 0), &w)},
            {"value label", point_in(strip, QPoint(strip->column_rect(1).center().x(), 3), &w)},
            {"column gap", point_in(strip, QPoint(strip->column_rect(1).left() + 1, strip->slider_rect(1).center().y()), &w)},
            {"strip canvas", point_in(w.widgets().faders_canvas, QPoint(50, w.widgets().faders_canvas->height() - 3), &w)},
            {"strip bar", point_in(w.widgets().scrollbar, w.widgets().scrollbar->rect().center(), &w)},
            {"console", point_in(w.widgets().console_text, w.widgets().console_text->rect().center(), &w)},
            {"config", point_in(w.widgets().config_panel, QPoint(w.widgets().config_panel->width() - 20, 10), &w)},
        };
        // The console needs more lines than it shows: the last check wants a smaller first visible
        // line, which is impossible from 0.
        for (int i = 0; i < 30; ++i)
            w.log_output(QString("line %1").arg(i));
        const qsizetype console_top = w.widgets().console_text->first_visible_line();

        // One notch towards the operator: down, or right; the panel has less than a unit of room.
        const int panel_room = w.widgets().numbers_frame->height() - w.widgets().numbers_canvas->height();
        wheel_at(w, points.at(place), -120);
        QCOMPARE(w.widgets().numbers_canvas->view_y(), panel_units * std::min(panel_room, w.widgets().numbers_canvas->height() / 10));
        const int column = w.widgets().scrollable_frame->column_width(); // the strip moves in whole faders
        // A tenth of the width, rounded down to whole columns but at least one. With columns of
        // 50, a width of 1200 gives 120 / 50 * 50 = 100, while 400 gives 0 and is raised to 50.
        QCOMPARE(w.widgets().faders_canvas->view_x(), strip_units * std::max(column, w.widgets().faders_canvas->width() / 10 / column * column));

        // The order matters for the console: already at its end, it ignores the notch down, so the
        // notch up leaves it higher than it began.
        wheel_at(w, points.at(place), 120); // and back
        QCOMPARE(w.widgets().numbers_canvas->view_y(), 0);
        QCOMPARE(w.widgets().faders_canvas->view_x(), 0);
        // Only the console scrolls itself (its view was at the end).
        QCOMPARE(w.widgets().console_text->first_visible_line() < console_top, place == "console");
    }

    void less_than_a_notch_scrolls_nothing()
    {
        const QPoint number = point_in(window->widgets().numbers_frame, window->widgets().numbers_frame->cell_rect(100).center(), window);
        const QPoint strip = point_in(window->widgets().faders_canvas, QPoint(50, window->widgets().faders_canvas->height() - 3), window);
        // A notch is 120, so each delta falls just or well short of one. They add up to zero,
        // leaving no partial turn before the two full notches below.
        for (int delta : {-119, -60, 60, 119}) {
            wheel_at(*window, number, delta);
            wheel_at(*window, strip, delta);
        }
        QCOMPARE(window->widgets().numbers_canvas->view_y(), 0);
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0);
        wheel_at(*window, strip, -240); // two notches: two units, each a tenth of the view in whole faders
        const int column = window->widgets().scrollable_frame->column_width();
        // Rounding happens per unit, before doubling: at width 1200 with columns of 70, a unit is
        // 70 and two make 140, not 240 rounded down to 210.
        QCOMPARE(window->widgets().faders_canvas->view_x(), 2 * std::max(column, window->widgets().faders_canvas->width() / 10 / column * column));
    }

    void wheel_deltas_of_any_size()
    {
        // INT_MIN has no positive counterpart in int, and 2'000'000'000 is over 16 million
        // notches, which times a 200 pixel unit exceeds int. Both downward deltas come first, so
        // the fader meets its lower limit before it rises.
        const QList<int> deltas{-2'000'000'000, INT_MIN, 2'000'000'000, INT_MAX};
        // Over a fader: one step per event, down, down, up, up from 0.
        const QPoint fader = point_in(window->widgets().scrollable_frame, window->widgets().scrollable_frame->slider_rect(1).center(), window);
        for (int delta : deltas)
            wheel_at(*window, fader, delta);
        // A step down at level 0 still logs a line, so four events give four lines.
        QCOMPARE(lines_after_start(*window), QStringList({"green: Channel 002 = 0", "green: Channel 002 = 0",
                                                      "green: Channel 002 = 1", "green: Channel 002 = 2"}));
        // Over the regions: as far as each can go, and back.
        const QPoint number = point_in(window->widgets().numbers_frame, window->widgets().numbers_frame->cell_rect(100).center(), window);
        const QPoint strip = point_in(window->widgets().faders_canvas, QPoint(50, window->widgets().faders_canvas->height() - 3), window);
        for (int delta : deltas) {
            wheel_at(*window, number, delta);
            wheel_at(*window, strip, delta);
            const bool down = delta < 0;
            // The second delta in each direction finds the view already at its limit and must
            // leave it there.
            QCOMPARE(window->widgets().numbers_canvas->view_y(), down ? window->widgets().numbers_scroll->maximum() : 0);
            QCOMPARE(window->widgets().faders_canvas->view_x(), down ? window->widgets().scrollbar->maximum() : 0);
        }
    }

    void wheel_over_a_fader_changes_only_its_level()
    {
        const FaderStrip* strip = window->widgets().scrollable_frame;
        wheel_at(*window, point_in(strip, strip->slider_rect(0).center(), window), 120);
        QCOMPARE(int(window->channel_values()[0]), 1);
        QCOMPARE(window->widgets().faders_canvas->view_x(), 0);
        QCOMPARE(window->widgets().numbers_canvas->view_y(), 0);
    }
};

static RegisterUiTest<TestOverview> register_overview;
#include "test_overview.moc"
