// How pointer heights and wheel events become levels.

#include <QtTest>

#include "ui/FaderRules.h"

class TestFaderRules : public QObject {
    Q_OBJECT

private slots:
    void click_height_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("level");
        QTest::newRow("top row") << 0.0 << 255;
        QTest::newRow("middle") << 75.0 << 127;
        QTest::newRow("lowest row") << 149.0 << 1;
        QTest::newRow("bottom edge") << 150.0 << 0;
        QTest::newRow("above the fader") << -20.0 << 255;
        QTest::newRow("below the fader") << 400.0 << 0;
    }
    void click_height()
    {
        QFETCH(double, y);
        QFETCH(int, level);
        QCOMPARE(level_for_click(y), level);
    }

    void wheel_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("direction"); // 0: none given
        QTest::addColumn<int>("level");
        QTest::newRow("one notch up") << 100 << 120 << 0 << 101;
        QTest::newRow("several notches: one step") << 100 << 240 << 0 << 101;
        QTest::newRow("small delta: one full step") << 100 << 30 << 0 << 101;
        QTest::newRow("notch down") << 100 << -120 << 0 << 99;
        QTest::newRow("small delta down") << 100 << -30 << 0 << 99;
        QTest::newRow("up at the top") << 255 << 120 << 0 << 255;
        QTest::newRow("down at the bottom") << 0 << -120 << 0 << 0;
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

    void handle_travel_round_trips()
    {
        for (int level = 0; level <= MAX_LEVEL; ++level)
            QCOMPARE(level_at_handle_centre(handle_centre(level)), level);
        QCOMPARE(handle_top(255), 0);
        QCOMPARE(handle_top(0), FADER_LENGTH - FADER_HANDLE);
        QCOMPARE(level_at_handle_centre(-50), 255);
        QCOMPARE(level_at_handle_centre(500), 0);
    }

    // After a click the handle lies under the pointer, so holding the button drags on from there.
    void click_leaves_the_handle_under_the_pointer()
    {
        for (int y = 0; y < FADER_LENGTH; ++y) {
            const int top = handle_top(level_for_click(y));
            QVERIFY2(y >= top && y <= top + FADER_HANDLE, qPrintable(QString("y = %1").arg(y)));
        }
    }
};

QTEST_GUILESS_MAIN(TestFaderRules)
#include "test_fader_rules.moc"
