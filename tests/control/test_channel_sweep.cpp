// The sweep worker on its own: the order of steps, the delay in force per pass, the end in ALL
// OFF, a superseded worker, and a close that nobody waits for. The hand-off runs steps inline and
// the waits are recorded instead of slept, or held until the test lets them end, so a whole pass
// takes no time and no test depends on how fast the machine is.

#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "control/ChannelSweep.h"
#include "drivers/BaseDMXDriver.h"
#include "platform/InlineDispatcher.h"

using namespace std::chrono_literals;

// What a worker did, in order; shared with it, since it runs on its own thread.
struct SweepRecord {
    std::mutex mutex;
    std::vector<int> steps;
    std::vector<int> waits;
    int delay_reads = 0;
    int finishes = 0;
    std::atomic<bool> finished{false};
    // "step 0", "wait", "finish", in the order they happened.
    std::vector<QString> events;

    int step_count()
    {
        std::lock_guard lock(mutex);
        return int(steps.size());
    }
};

// Waits that end only when the test lets them: each wait that has begun is counted, and open()
// ends those waiting now.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    std::uint64_t round = 0;
    bool open_for_good = false;

    void pass(const std::shared_ptr<SweepRecord>& record)
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        const std::uint64_t mine = round;
        changed.wait(lock, [&] { return round != mine || open_for_good; });
        --waiting;
        changed.notify_all();
        std::lock_guard recording(record->mutex);
        record->events.push_back(QStringLiteral("wait"));
    }
    // Waits until `count` waits have begun and not ended.
    bool wait_for_waiting(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting == count; });
    }
    void open(bool for_good = false)
    {
        std::lock_guard lock(mutex);
        ++round;
        open_for_good = for_good;
        changed.notify_all();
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
                        record->events.push_back(QStringLiteral("step %1").arg(index));
                    }
                    if (after_step)
                        after_step(index);
                },
                [=] {
                    std::lock_guard lock(record->mutex);
                    ++record->finishes;
                    record->events.push_back(QStringLiteral("finish"));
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

    static ChannelSweep::Wait gated(std::shared_ptr<Gate> gate, std::shared_ptr<SweepRecord> record)
    {
        return [gate, record](std::chrono::milliseconds) { gate->pass(record); };
    }

    // On the caller's thread, as dmxcheck runs it: the channels asked, pass by pass, then the end;
    // a stop from a wait ends it after that wait, with the end all the same.
    void run_here_sweeps_the_plan_data()
    {
        QTest::addColumn<int>("stop_after_waits");
        QTest::addColumn<std::vector<int>>("steps");
        QTest::newRow("to its end") << 0 << std::vector<int>{2, 3, 4, 2, 3, 4};
        QTest::newRow("stopped in the second pass") << 4 << std::vector<int>{2, 3, 4, 2};
    }
    void run_here_sweeps_the_plan()
    {
        QFETCH(int, stop_after_waits);
        QFETCH(std::vector<int>, steps);
        auto record = std::make_shared<SweepRecord>();
        ChannelSweep::Steps recorded = recording(record, [](int) { return 20; });
        std::vector<long long> passes;
        recorded.pass_starts = [&](long long pass) { passes.push_back(pass); };
        ChannelSweep* sweep = nullptr;
        ChannelSweep here(std::make_shared<InlineDispatcher>(), std::move(recorded),
                          [&](std::chrono::milliseconds wait) {
                              record->waits.push_back(int(wait.count()));
                              if (int(record->waits.size()) == stop_after_waits)
                                  sweep->stop();
                          },
                          SweepPlan{2, 4, 2});
        sweep = &here;
        here.run_here();
        QCOMPARE(record->steps, steps);
        QCOMPARE(passes, (std::vector<long long>{0, 1}));
        QCOMPARE(record->waits, std::vector<int>(steps.size(), 20));
        QCOMPARE(record->finishes, 1);
        QCOMPARE(record->events.back(), QString("finish"));
        QVERIFY(!here.scan_active());
    }

    // Across a set in turn: each universe's channels, one universe after the other, every pass;
    // every universe carries the levels again before the end, however the sweep ends.
    void in_turn_sweeps_each_universe_before_the_next_data()
    {
        QTest::addColumn<int>("stop_after_waits");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("to its end") << 0
                                    << QStringList{"universe 7", "step 0", "step 1", "universe 9", "step 0", "step 1",
                                                   "universe 7", "step 0", "step 1", "universe 9", "step 0", "step 1",
                                                   "every universe", "finish"};
        QTest::newRow("stopped on the second universe")
            << 3 << QStringList{"universe 7", "step 0", "step 1", "universe 9", "step 0", "every universe", "finish"};
    }
    void in_turn_sweeps_each_universe_before_the_next()
    {
        QFETCH(int, stop_after_waits);
        QFETCH(QStringList, events);
        QStringList happened;
        int waits = 0;
        ChannelSweep::Steps steps{.read_delay = [] { return 20; },
                                  .step = [&](int index) { happened << QStringLiteral("step %1").arg(index); },
                                  .finish = [&] { happened << "finish"; },
                                  .universe_starts = [&](std::optional<int> universe) {
                                      happened << (universe ? QStringLiteral("universe %1").arg(*universe) : QStringLiteral("every universe"));
                                  }};
        ChannelSweep* sweep = nullptr;
        ChannelSweep here(std::make_shared<InlineDispatcher>(), std::move(steps),
                          [&](std::chrono::milliseconds) {
                              if (++waits == stop_after_waits)
                                  sweep->stop();
                          },
                          SweepPlan{0, 1, 2, {7, 9}});
        sweep = &here;
        here.run_here();
        QCOMPARE(happened, events);
    }

    void stop_lets_the_wait_run_out_then_switches_off()
    {
        auto record = std::make_shared<SweepRecord>();
        auto gate = std::make_shared<Gate>();
        ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 150; }), gated(gate, record));
        sweep.start();
        QVERIFY(gate->wait_for_waiting(1)); // channel 001 lit, its wait begun
        sweep.stop();
        QVERIFY(!sweep.scan_active());
        gate->open(); // the wait runs out
        QTRY_VERIFY(record->finished);
        std::lock_guard lock(record->mutex);
        // ALL OFF came only when the wait had run out, and no channel after it.
        QCOMPARE(record->events, (std::vector<QString>{"step 0", "wait", "finish"}));
    }

    void a_new_sweep_supersedes_one_that_is_stopping()
    {
        auto record = std::make_shared<SweepRecord>();
        auto gate = std::make_shared<Gate>();
        {
            ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 200; }), gated(gate, record));
            sweep.start();
            QVERIFY(gate->wait_for_waiting(1));
            sweep.stop();
            sweep.start(); // the first worker is still in its wait
            QVERIFY(sweep.scan_active());
            QVERIFY(gate->wait_for_waiting(2)); // both workers wait
            gate->open();                       // the first ends; the second lights 002
            QTRY_COMPARE(record->step_count(), 3);
            QVERIFY(gate->wait_for_waiting(1)); // and waits again
            gate->open(); // 003
            QTRY_COMPARE(record->step_count(), 4);
            QVERIFY(gate->wait_for_waiting(1));
            sweep.close();
            gate->open(true);
        }
        QTRY_COMPARE(record.use_count(), 1L); // every worker has ended
        std::lock_guard lock(record->mutex);
        // One worker stepping: 001 from the first sweep, then 001, 002, 003 from the second;
        // the superseded one neither stepped again nor switched off, nor did the closed one.
        QCOMPARE(record->steps, std::vector<int>({0, 0, 1, 2}));
        QCOMPARE(record->finishes, 0);
    }

    // Destroyed with its worker in a one-minute wait: the worker ends long before the minute,
    // having done nothing more.
    void close_is_immediate_and_final()
    {
        auto record = std::make_shared<SweepRecord>();
        {
            ChannelSweep sweep(std::make_shared<InlineDispatcher>(), recording(record, [](int) { return 60000; }));
            sweep.start();
            QTRY_COMPARE(record->step_count(), 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(record.use_count(), 1L, 30000); // the worker has ended
        std::lock_guard lock(record->mutex);
        QCOMPARE(int(record->steps.size()), 1);
        QCOMPARE(record->finishes, 0);
    }
};

QTEST_GUILESS_MAIN(TestChannelSweep)
#include "test_channel_sweep.moc"
