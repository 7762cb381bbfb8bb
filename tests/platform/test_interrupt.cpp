// Ctrl+C for dmxcheck: a wait runs the thread's event loop (so a name lookup's answer arrives)
// and lasts its time; an interrupt ends it at once, and every later wait too, so that the program
// can still switch the lights off before it ends.

#include <QtTest>
#include <csignal>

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
        QVERIFY(!wait_unless_interrupted(120ms));
        QVERIFY(Clock::now() - start >= 119ms);
        QVERIFY(answered);
    }

#ifndef _WIN32
    void an_interrupt_ends_the_wait_at_once_and_every_later_one()
    {
        QTimer::singleShot(50, [] { std::raise(SIGINT); });
        const auto start = Clock::now();
        QVERIFY(wait_unless_interrupted(10s));
        QVERIFY(Clock::now() - start < 5s);
        QVERIFY(wait_unless_interrupted(10s)); // at once: the lights still go off after it
        QVERIFY(Clock::now() - start < 5s);
    }
#endif
};

QTEST_GUILESS_MAIN(TestInterrupt)
#include "test_interrupt.moc"
