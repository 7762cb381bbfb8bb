#pragma once
// RDM off the window's thread: a thread of its own opens the line and runs each job handed to it,
// in order, with the line's session; what a job finds goes back through the caller's mailbox.
// Identify is switched off for every fixture switched on through it before the line closes.

#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <set>

#include "platform/Mailbox.h"
#include "rdm/RdmSession.h"

class RdmRunner {
public:
    using Opener = std::function<std::unique_ptr<RdmTransport>()>;

    // Opens the line with `open` on the RDM thread; a failure goes to `failed` (on the owner's
    // thread, through `owner`), and the jobs after it are dropped.
    RdmRunner(Opener open, Mailbox::Address owner, std::function<void(const QString&)> failed);
    // Switches off identify where it was switched on, closes the line and ends the thread; waits
    // for the job that runs to end (each is bounded by the transport's time-outs).
    ~RdmRunner();
    RdmRunner(const RdmRunner&) = delete;
    RdmRunner& operator=(const RdmRunner&) = delete;

    // Runs `job` on the RDM thread. A DMXError it throws goes to `failed`.
    void run(std::function<void(RdmSession&)> job);
    // Identify on or off, remembered so that closing switches it off again.
    void identify(RdmTarget target, bool on, std::function<void()> done);

private:
    class Worker;
    QThread thread_;
    Worker* worker_ = nullptr; // lives on thread_
};
