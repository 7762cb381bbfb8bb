// The sweep worker on its own: the order of steps, the delay in force per pass, the end in ALL
// OFF, a superseded worker, and a close that nobody waits for. The hand-off runs steps inline and
// the waits are recorded instead of slept, so a whole pass takes no time.

#include <QtTest>
#include <atomic>
#include <mutex>

#include "control/ChannelSweep.h"
#include "drivers/BaseDMXDriver.h"
#include "support/InlineDispatcher.h"

using namespace std::chrono_literals;

// What a worker did, in order; shared with it, since it runs on its own thread.
struct SweepRecord {
    std::mutex mutex;
    std::vector<int> steps;
    std::vector<int> waits;
    int delay_reads = 0;
    int finishes = 0;
    std::atomic<bool> finished{false};
    std::chrono::steady_clock::time_point last_step;
    std::chrono::steady_clock::time_point finish;

    int step_count()
    {
        std::lock_guard lock(mutex);
        return int(steps.size());
    }
};

class TestChannelSweep : public QObject {
    Q_OBJECT

    static ChannelSweep::Steps recording(std::shared_ptr<SweepRecord> record, std::function<int(int)> delay_for_read,
                                         std::function<void(int)> after_step = {})
    {
        return {[=] {
                    std::lock_guard lock(record->mutex);
                    return delay_for_read(record->delay_reads++);
                },
                [=](int index) {
                    {
                        std::lock_guard lock(record->mutex);
                        record->steps.push_back(index);
                        record->last_step = std::chrono::steady_clock::now();
                    }
                    if (after_step)
                        after_step(index);
                },
                [=] {
                    std::lock_guard lock(record->mutex);
                    ++record->finishes;
                    record->finish = std::chrono::steady_clock::now();
                    record->finished = true;
                }};
    }

    static ChannelSweep::Wait recording_wait(std::shared_ptr<SweepRecord> record)
    {
        return [record](std::chrono::milliseconds wait) {
            std::lock_guard lock(record->mutex);
            record->waits.push_back(int(wait.count()));
        };
    }

private slots:
    void delay_applies_per_pass_with_a_floor_of_10_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("first_in_force");
        QTest::addColumn<int>("second_in_force");
        QTest::newRow("changed mid-pass") << 50 << 20 << 50 << 20;
        QTest::newRow("zero") << 0 << 100 << 10 << 100;
        QTest::newRow("five") << 5 << 10 << 10 << 10;
        QTest::newRow("negative") << -40 << 11 << 10 << 11;
    }
    void delay_applies_per_pass_with_a_floor_of_10()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, first_in_force);
        QFETCH(int, second_in_force);
        auto record = std::make_shared<SweepRecord>();
        ChannelSweep* sweep_ptr = nullptr;
        // The entry changes at channel 100; the sweep is stopped during the second pass.
        ChannelSweep sweep(std::make_shared<InlineDispatcher>(),
                           recording(record, [=](int read) { return read == 0 ? first : second; },
                                     [&](int) {
                                         if (record->steps.size() == CHANNELS + 20)
                                             sweep_ptr->stop();
                                     }),
                           recording_wait(record));
        sweep_ptr = &sweep;
        sweep.start();
        QTRY_VERIFY(record->finished);

        std::lock_guard lock(record->mutex);
        QCOMPARE(record->delay_reads, 2);
        QCOMPARE(int(record->steps.size()), CHANNELS + 20);
        for (int i = 0; i < int(record->steps.size()); ++i)
            QCOMPARE(record->steps[i], i % CHANNELS); // 001 to 512, then 001 again
        QCOMPARE(int(record->waits.size()), CHANNELS + 20);
        QVERIFY(std::all_of(record->waits.begin(), record->waits.begin() + CHANNELS, [&](int w) { return w == first_in_force; }));
        QVERIFY(std::all_of(record->waits.begin() + CHANNELS, record->waits.end(), [&](int w) { return w == second_in_force; }));
        QCOMPARE(record->finishes, 1);
        QVERIFY(!sweep.scan_active());
    }

    void parse_delay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay");
        QTest::newRow("whole number") << "250" << 250;
        QTest::newRow("blanks") << " 40 " << 40;
        QTest::newRow("fraction") << "12.9" << 12;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("letters keep the last delay") << "fast" << 77;
        QTest::newRow("empty keeps the last delay") << "" << 77;
        QTest::newRow("huge") << "1e30" << INT_MAX;
    }
    void parse_delay()
    {
        QFETCH(QString, text);
        QFETCH(int, delay);
        QCOMPARE(ChannelSweep::parse_delay(text, 77), delay);
    }

    void stop_lets_the_wait_run_out_then_switches_off()
    {
        auto record = std::make_shared<SweepRecord>();
        ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 150; }));
        sweep.start();
        QTRY_COMPARE(record->step_count(), 1);
        sweep.stop();
        QVERIFY(!sweep.scan_active());
        QTRY_VERIFY(record->finished);
        std::lock_guard lock(record->mutex);
        QCOMPARE(record->steps, std::vector<int>{0});
        QVERIFY(record->finish - record->last_step >= 150ms); // ALL OFF came only when the wait had run out
    }

    void a_new_sweep_supersedes_one_that_is_stopping()
    {
        auto record = std::make_shared<SweepRecord>();
        ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 200; }));
        sweep.start();
        QTRY_COMPARE(record->step_count(), 1);
        sweep.stop();
        sweep.start(); // the first worker is still in its wait
        QVERIFY(sweep.scan_active());
        QTRY_COMPARE_WITH_TIMEOUT(record->step_count(), 4, 5000);
        sweep.close();
        std::lock_guard lock(record->mutex);
        // One worker stepping: 001 from the first sweep, then 001, 002, 003 from the second;
        // the superseded one neither stepped again nor switched off.
        QCOMPARE(record->steps, std::vector<int>({0, 0, 1, 2}));
        QCOMPARE(record->finishes, 0);
    }

    void close_is_immediate_and_final()
    {
        auto record = std::make_shared<SweepRecord>();
        QElapsedTimer timer;
        {
            ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 60000; }));
            sweep.start();
            QTRY_COMPARE(record->step_count(), 1);
            timer.start();
        } // destroyed with its worker in a one-minute wait
        QVERIFY(timer.elapsed() < 1000);
        QTest::qWait(50);
        std::lock_guard lock(record->mutex);
        QCOMPARE(int(record->steps.size()), 1);
        QCOMPARE(record->finishes, 0);
    }
};

QTEST_GUILESS_MAIN(TestChannelSweep)
#include "test_channel_sweep.moc"
