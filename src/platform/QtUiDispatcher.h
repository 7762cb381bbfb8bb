#pragma once
// The real UiDispatcher: queues the task to the thread that created the dispatcher (the UI thread)
// and waits until it has run.

#include <QObject>
#include <QPointer>
#include <memory>

#include "UiDispatcher.h"

class QtUiDispatcher final : public UiDispatcher {
public:
    // Must be created on the UI thread.
    QtUiDispatcher();
    ~QtUiDispatcher() override;

    bool run_on_ui(std::function<void()> task) override;
    // From now on no task runs; callers waiting for one return false. UI thread only.
    void shut_down();

private:
    struct Hub;
    std::shared_ptr<Hub> hub_;
    QObject* context_;
};
