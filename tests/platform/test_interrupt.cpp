// Ending a command-line run early: a wait runs the thread's event loop (so a name lookup's answer
// arrives) and lasts its time; the first interruption ends it at once, and every later wait too, so
// that the program can still switch the lights off before it ends. Later signals change nothing.

#include <QtTest>
#include <csignal>
#include <future>

#include "platform/Interrupt.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TestInterrupt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { catch_interrupts(); }

    // Runs first: the interrupt below stays noted for the rest of the process.
    void a_wait_lasts_its_time_and_runs_the_event_loop()
    {
        bool answered = false;
        QMetaObject::invokeMethod(this, [&] { answered = true; }, Qt::QueuedConnection);
        const auto start = Clock::now();
        QCOMPARE(wait_unless_interrupted(120ms), Interruption::None);
        QVERIFY(Clock::now() - start >= 119ms);
        QVERIFY(answered);
    }

#ifndef _WIN32
    void an_interrupt_ends_the_wait_at_once_and_every_later_one()
    {
        QTimer::singleShot(50, [] { std::raise(SIGINT); });
        const auto start = Clock::now();
        QCOMPARE(wait_unless_interrupted(10s), Interruption::Interrupt);
        QVERIFY(Clock::now() - start < 5s);
        // More signals and a closed output: the program lives on, and the first reason stands.
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        std::raise(SIGINT);
        note_output_closed();
        QCOMPARE(wait_unless_interrupted(10s), Interruption::Interrupt); // at once
        // A wait off the main thread (no event loop there) knows it too.
        auto elsewhere = std::async(std::launch::async, [] { return wait_unless_interrupted(10s); });
        QCOMPARE(elsewhere.get(), Interruption::Interrupt);
        QVERIFY(Clock::now() - start < 5s);
    }
#endif
};

QTEST_GUILESS_MAIN(TestInterrupt)
#include "test_interrupt.moc"
