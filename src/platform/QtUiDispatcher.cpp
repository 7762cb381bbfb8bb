#include "QtUiDispatcher.h"

#include <QThread>
#include <condition_variable>
#include <mutex>

struct QtUiDispatcher::Hub {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
};

QtUiDispatcher::QtUiDispatcher() : hub_(std::make_shared<Hub>()), ui_thread_(QThread::currentThread()) {}

// The last owner may be a worker thread: the mailbox closes wherever it is.
QtUiDispatcher::~QtUiDispatcher() { shut_down(); }

void QtUiDispatcher::shut_down()
{
    {
        std::lock_guard lock(hub_->mutex);
        hub_->shut = true;
    }
    hub_->changed.notify_all();
}

bool QtUiDispatcher::run_on_ui(std::function<void()> task)
{
    if (ui_thread_ == QThread::currentThread()) {
        task();
        return true;
    }
    struct Call {
        std::function<void()> task;
        bool done = false;
    };
    auto call = std::make_shared<Call>(Call{std::move(task)});
    const std::shared_ptr<Hub> hub = hub_;
    {
        std::lock_guard lock(hub->mutex);
        if (hub->shut)
            return false;
    }
    // Runs on the UI thread, which is also the only thread that shuts the hub: a task either runs
    // before the shut-down or never.
    mailbox_.post([call, hub] {
        {
            std::lock_guard lock(hub->mutex);
            if (hub->shut)
                return;
        }
        call->task();
        {
            std::lock_guard lock(hub->mutex);
            call->done = true;
        }
        hub->changed.notify_all();
    });

    std::unique_lock lock(hub->mutex);
    hub->changed.wait(lock, [&] { return call->done || hub->shut; });
    return call->done;
}
