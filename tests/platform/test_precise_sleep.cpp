// The waits of the DMX break and mark after break: never shorter than asked, on the monotonic
// clock. How much longer they come out is a figure of the benchmark, not a test.

#include <QtTest>

#include "platform/PreciseSleep.h"

class TestPreciseSleep : public QObject {
    Q_OBJECT

private slots:
    void never_returns_early_data()
    {
        QTest::addColumn<int>("micros");
        QTest::newRow("mark after break") << 12;
        QTest::newRow("break") << 100;
        QTest::newRow("longer than the spun tail") << 700;
        QTest::newRow("nothing") << 0;
    }
    void never_returns_early()
    {
        QFETCH(int, micros);
        using Clock = std::chrono::steady_clock;
        for (int round = 0; round < 200; ++round) {
            const auto start = Clock::now();
            precise_sleep(std::chrono::microseconds(micros));
            QVERIFY(Clock::now() - start >= std::chrono::microseconds(micros));
        }
    }
};

QTEST_GUILESS_MAIN(TestPreciseSleep)
#include "test_precise_sleep.moc"
