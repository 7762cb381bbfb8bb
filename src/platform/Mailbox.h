#pragma once
// The one way work crosses from a worker thread to the thread that owns an object: it is posted to
// the owner's mailbox and runs there, from the owner's event loop, after what that thread is doing.
// A worker keeps the mailbox's Address, which stays safe to post to after the owner has gone: what
// is posted then, or still queued when the mailbox closes, is dropped, never run against an object
// that no longer exists.

#include <functional>
#include <memory>

class Mailbox {
public:
    class Address {
    public:
        // Queues `task` to the owner's thread; dropped once the mailbox has closed. Any thread.
        void post(std::function<void()> task) const;

    private:
        friend class Mailbox;
        struct State;
        std::shared_ptr<State> state_;
    };

    // The mailbox of the thread that creates it.
    Mailbox();
    // Closes.
    ~Mailbox();
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    Address address() const { return address_; }
    void post(std::function<void()> task) const { address_.post(std::move(task)); }
    // Nothing posted runs from now on, nor anything still queued. On the owner's thread; idempotent.
    void close();

private:
    Address address_;
};
