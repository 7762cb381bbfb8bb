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

    // One function, in this order: an interruption stays noted for the rest of the process. The
    // waits cut short are an hour long: that they return at all shows they ended early.
    void a_wait_lasts_its_time_until_an_interrupt_ends_it_and_every_later_one()
    {
        bool answered = false;
        QMetaObject::invokeMethod(this, [&] { answered = true; }, Qt::QueuedConnection);
        const auto start = Clock::now();
        QCOMPARE(wait_unless_interrupted(120ms), Interruption::None);
        QVERIFY(Clock::now() - start >= 119ms);
        QVERIFY(answered);
#ifndef _WIN32
        QTimer::singleShot(50, [] { std::raise(SIGINT); });
        QCOMPARE(wait_unless_interrupted(1h), Interruption::Interrupt);
        // More signals and a closed output: the program lives on, and the first reason stands.
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        std::raise(SIGINT);
        note_output_closed();
        QCOMPARE(wait_unless_interrupted(1h), Interruption::Interrupt); // at once
        // A wait off the main thread (no event loop there) knows it too.
        auto elsewhere = std::async(std::launch::async, [] { return wait_unless_interrupted(1h); });
        QCOMPARE(elsewhere.get(), Interruption::Interrupt);
#endif
    }
};

QTEST_GUILESS_MAIN(TestInterrupt)
#include "test_interrupt.moc"
