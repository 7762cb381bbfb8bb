#include "RdmRunner.h"

#include <QObject>
#include <atomic>
#include <deque>

class RdmRunner::Worker : public QObject {
public:
    Worker(Opener open, Mailbox::Address owner, std::function<void(const QString&)> failed)
        : owner_(std::move(owner)), open_(std::move(open)), failed_(std::move(failed))
    {
    }

    // On the RDM thread: queues `job` and runs the queue, unless it is running already. A
    // transport that waits for its answer runs this thread's event loop, which may hand over the
    // next job meanwhile: it waits its turn rather than run inside the one before it.
    void run(std::function<void(RdmSession&)> job)
    {
        queue_.push_back(std::move(job));
        if (draining_)
            return;
        draining_ = true;
        while (!queue_.empty()) {
            const std::function<void(RdmSession&)> next = std::move(queue_.front());
            queue_.pop_front();
            run_one(next);
        }
        draining_ = false;
        if (finishing_)
            finish();
    }

    // Closes the line, then ends the worker and its thread; after the job that runs, where one does.
    void finish()
    {
        finishing_ = true;
        queue_.clear(); // what was still to come is of no use now
        if (draining_)
            return;
        close();
        QThread::currentThread()->quit();
        delete this;
    }

    void run_one(const std::function<void(RdmSession&)>& job)
    {
        try {
            if (!session_) {
                if (broken_)
                    return;
                transport_ = open_();
                transport_->stop_when(&stopping);
                session_ = std::make_unique<RdmSession>(*transport_);
            }
            job(*session_);
        } catch (const DMXError& error) {
            broken_ = !session_;
            if (stopping)
                return; // nobody is waiting to hear
            owner_.post([failed = failed_, message = error.message()] { failed(message); });
        }
    }

    void close()
    {
        stopping = false; // identify off is the last thing said to the line
        if (session_)
            for (const RdmTarget target : identifying)
                try {
                    session_->identify(target.uid, false, target.sub_device);
                } catch (const DMXError&) {
                    // Gone already: nothing left to switch off.
                }
        identifying.clear();
        session_.reset();
        transport_.reset();
    }

    std::set<RdmTarget> identifying;
    Mailbox::Address owner_;
    // Set from the owner's thread when it closes: the job under way ends at its next step.
    std::atomic<bool> stopping{false};

private:
    Opener open_;
    std::function<void(const QString&)> failed_;
    std::unique_ptr<RdmTransport> transport_;
    std::unique_ptr<RdmSession> session_;
    bool broken_ = false;
    bool draining_ = false;
    bool finishing_ = false;
    std::deque<std::function<void(RdmSession&)>> queue_;
};

RdmRunner::RdmRunner(Opener open, Mailbox::Address owner, std::function<void(const QString&)> failed)
{
    worker_ = new Worker(std::move(open), std::move(owner), std::move(failed));
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("RDM"));
    thread_.start();
}

RdmRunner::~RdmRunner()
{
    Worker* worker = worker_;
    worker->stopping = true;
    worker->stopping.notify_all();
    QMetaObject::invokeMethod(worker, [worker] { worker->finish(); });
    thread_.wait();
}

void RdmRunner::run(std::function<void(RdmSession&)> job)
{
    Worker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, job = std::move(job)] { worker->run(job); });
}

void RdmRunner::identify(RdmTarget target, bool on, std::function<void()> done)
{
    Worker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, target, on, done = std::move(done)] {
        worker->run([&](RdmSession& session) {
            session.identify(target.uid, on, target.sub_device);
            if (on)
                worker->identifying.insert(target);
            else
                worker->identifying.erase(target);
            if (done)
                worker->owner_.post(done);
        });
    });
}
