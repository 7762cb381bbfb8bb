// The hand-off from a worker thread to its owner's: tasks run on the owner's thread, and nothing
// runs once the mailbox has closed, whether it was posted before or after.

#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/Mailbox.h"

class TestMailbox : public QObject {
    Q_OBJECT

private slots:
    void a_worker_s_task_runs_on_the_owner_s_thread()
    {
        Mailbox mailbox;
        QThread* ran_on = nullptr;
        std::thread([address = mailbox.address(), &ran_on] { address.post([&ran_on] { ran_on = QThread::currentThread(); }); })
            .join();
        QCOMPARE(ran_on, nullptr); // queued, not run on the worker
        QTRY_COMPARE(ran_on, QThread::currentThread());
    }

    void nothing_runs_once_closed()
    {
        auto mailbox = std::make_unique<Mailbox>();
        const Mailbox::Address address = mailbox->address();
        auto ran = std::make_shared<std::atomic<int>>(0);
        std::thread([address, ran] { address.post([ran] { ++*ran; }); }).join(); // still queued
        mailbox.reset();
        std::thread([address, ran] { address.post([ran] { ++*ran; }); }).join(); // posted after
        // Something posted later on this thread's loop runs: what was dropped had its turn first.
        bool later = false;
        QMetaObject::invokeMethod(this, [&later] { later = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(later);
        QCOMPARE(ran->load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMailbox)
#include "test_mailbox.moc"
