#pragma once
// The real UiDispatcher: posts the task to the mailbox of the thread that created the dispatcher
// (the UI thread) and waits until it has run.

#include <memory>

#include "Mailbox.h"
#include "UiDispatcher.h"

class QThread;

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
    QThread* ui_thread_;
    Mailbox mailbox_;
};
