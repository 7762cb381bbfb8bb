// How pointer heights and wheel events become levels.

#include <QtTest>

#include "ui/FaderRules.h"

// Checks the level arithmetic by itself: plain functions take a height, a key or a wheel delta and
// return a level, with no widget involved. QtTest fills each table from the slot with the same
// name plus _data, then runs the test once per row. The last two tests tie the functions together,
// since clicks, handle positions and drags must agree on where a level lies.
class TestFaderRules : public QObject {
    Q_OBJECT

private slots:
    void click_height_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("level");
        QTest::newRow("top row") << 150 << 0.0 << 255;
        // The exact half would be 127.5, and the lower level is expected. Likewise the lowest row
        // is worth 255 / 150 = 1.7 and gives 1, so 0 is reached only at the bottom edge.
        QTest::newRow("middle") << 150 << 75.0 << 127;
        QTest::newRow("lowest row") << 150 << 149.0 << 1;
        QTest::newRow("bottom edge") << 150 << 150.0 << 0;
        QTest::newRow("above the fader") << 150 << -20.0 << 255;
        QTest::newRow("below the fader") << 150 << 400.0 << 0;
        QTest::newRow("longest: lowest row") << FADER_LENGTH_MAX << double(FADER_LENGTH_MAX - 1) << 1;
        // At this length each pixel row is one level: 55 rows down from 255 is 200.
        QTest::newRow("longest: a row per level") << FADER_LENGTH_MAX << 55.0 << 200;
        // Row 100 has 101 of 201 pixels from its top to the bottom: 255 * 101 / 201 = 128.1, so
        // 128.
        QTest::newRow("odd length: middle row") << 201 << 100.0 << 128;
    }
    void click_height()
    {
        QFETCH(int, length);
        QFETCH(double, y);
        QFETCH(int, level);
        QCOMPARE(level_for_click(y, length), level);
    }

    void keys_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("level"); // -1: not a level key
        QTest::newRow("up") << 100 << int(Qt::Key_Up) << 101;
        QTest::newRow("plus") << 100 << int(Qt::Key_Plus) << 101;
        QTest::newRow("down") << 100 << int(Qt::Key_Down) << 99;
        QTest::newRow("minus") << 100 << int(Qt::Key_Minus) << 99;
        QTest::newRow("page up") << 100 << int(Qt::Key_PageUp) << 110;
        QTest::newRow("page down") << 100 << int(Qt::Key_PageDown) << 90;
        // A page is ten levels; 260 is cut to 255, and below, 4 - 10 is cut to 0.
        QTest::newRow("page up near the top") << 250 << int(Qt::Key_PageUp) << 255;
        QTest::newRow("page down near the bottom") << 4 << int(Qt::Key_PageDown) << 0;
        // A level key at its limit still returns a level, which differs from the empty result for
        // a key that is no level key.
        QTest::newRow("up at the top") << 255 << int(Qt::Key_Up) << 255;
        QTest::newRow("home") << 3 << int(Qt::Key_Home) << 255;
        QTest::newRow("end") << 200 << int(Qt::Key_End) << 0;
        QTest::newRow("a letter") << 100 << int(Qt::Key_A) << -1;
        QTest::newRow("left") << 100 << int(Qt::Key_Left) << -1;
    }
    void keys()
    {
        QFETCH(int, current);
        QFETCH(int, key);
        QFETCH(int, level);
        // The table holds plain integers, so -1 stands for the empty optional; no real level is
        // negative.
        QCOMPARE(level_after_key(current, key), level < 0 ? std::nullopt : std::optional<int>(level));
    }

    void wheel_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("direction"); // 0: none given
        QTest::addColumn<int>("level");
        QTest::newRow("one notch up") << 100 << 120 << 0 << 101;
        // Only the sign of the delta counts: 240 and 30 both move one level.
        QTest::newRow("several notches: one step") << 100 << 240 << 0 << 101;
        QTest::newRow("small delta: one full step") << 100 << 30 << 0 << 101;
        QTest::newRow("notch down") << 100 << -120 << 0 << 99;
        QTest::newRow("small delta down") << 100 << -30 << 0 << 99;
        QTest::newRow("up at the top") << 255 << 120 << 0 << 255;
        QTest::newRow("down at the bottom") << 0 << -120 << 0 << 0;
        // Here the delta is 0 and the direction alone decides the step.
        QTest::newRow("X11 button 4") << 100 << 0 << 1 << 101;
        QTest::newRow("X11 button 5") << 100 << 0 << -1 << 99;
    }
    void wheel()
    {
        QFETCH(int, current);
        QFETCH(int, delta);
        QFETCH(int, direction);
        QFETCH(int, level);
        const std::optional<int> given = direction ? std::optional<int>(direction) : std::nullopt;
        QCOMPARE(level_after_wheel(current, delta, given), level);
    }

    // Shared rows for the two tests below. QtTest finds data only by the test's own name, so each
    // of them has a _data slot that forwards here.
    void lengths_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("shortest") << FADER_LENGTH;
        QTest::newRow("longer") << 201;
        QTest::newRow("longest") << FADER_LENGTH_MAX;
    }

    void handle_travel_round_trips_data() { lengths_data(); }
    void handle_travel_round_trips()
    {
        QFETCH(int, length);
        // Every level must come back unchanged, so no two levels may share a handle centre, even
        // on the shortest fader.
        for (int level = 0; level <= MAX_LEVEL; ++level)
            QCOMPARE(level_at_handle_centre(handle_centre(level, length), length), level);
        QCOMPARE(handle_top(255, length), 0);
        // The handle stays inside the fader, so its top travels length - FADER_HANDLE, less than
        // the full length that level_for_click() measures.
        QCOMPARE(handle_top(0, length), length - FADER_HANDLE);
        // Positions beyond either end are held at the limits, as when a drag leaves the fader.
        QCOMPARE(level_at_handle_centre(-50, length), 255);
        QCOMPARE(level_at_handle_centre(500, length), 0);
    }

    // After a click the handle lies under the pointer, so holding the button drags on from there.
    void click_leaves_the_handle_under_the_pointer_data() { lengths_data(); }
    void click_leaves_the_handle_under_the_pointer()
    {
        QFETCH(int, length);
        for (int y = 0; y < length; ++y) {
            // Clicks and handle use different travels, so the pointer is seldom at the handle's
            // centre: at y = 0 the level is 255 and the handle's top is 0, with the pointer on its
            // upper edge. The test asks only that it lies within the handle, both edges included.
            const int top = handle_top(level_for_click(y, length), length);
            QVERIFY2(y >= top && y <= top + FADER_HANDLE, qPrintable(QString("y = %1").arg(y)));
        }
    }
};

// Supplies main() with a core application only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestFaderRules)
#include "test_fader_rules.moc"
