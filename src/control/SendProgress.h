#pragma once
// How many looks handed to the outputs have yet to leave, shared by every sender of one channel
// control and by whoever must wait for the line (the sweep worker, before its next step). Held by
// shared pointer: a waiter may outlive the window that handed the looks.

#include <condition_variable>
#include <mutex>

class SendProgress {
public:
    // A look was handed over that no earlier waiting look stands for.
    void handed()
    {
        std::lock_guard lock(mutex_);
        ++pending_;
    }
    // A handed look has gone out, failed, or was dropped (replaced, or its output closed).
    void finished()
    {
        {
            std::lock_guard lock(mutex_);
            if (pending_ > 0)
                --pending_;
        }
        changed_.notify_all();
    }
    // Every look handed so far has left; asks without waiting.
    bool idle()
    {
        std::lock_guard lock(mutex_);
        return pending_ == 0;
    }
    // Returns once every look handed so far has left. Any thread but the one that hands them.
    void wait_until_out()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long pending_ = 0;
};
