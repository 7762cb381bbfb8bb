#pragma once
// Hands work from another thread to the UI thread.

#include <functional>

class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    // Runs `task` on the UI thread and returns once it has run, or once it is certain never to run
    // (the UI has gone). Returns whether it ran. Safe to call from any thread.
    virtual bool run_on_ui(std::function<void()> task) = 0;
};
