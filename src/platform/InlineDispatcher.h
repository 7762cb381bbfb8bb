#pragma once
// A hand-off that runs the task at once on the calling thread: for a program whose one thread is
// its "UI thread" (dmxcheck), and for tests.

#include "UiDispatcher.h"

class InlineDispatcher final : public UiDispatcher {
public:
    bool run_on_ui(std::function<void()> task) override
    {
        task();
        return true;
    }
};
