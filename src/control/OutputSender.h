#pragma once
// Puts the looks of one open output on its line. The sender owns the driver's I/O: every send, and
// with it the write, the break, the drain, the USB transfer, the keep-alive and the close.
//
// An output whose frames wait on a wire or a device gets a thread of its own, so that whoever hands
// it a look never waits for that wire. A DMX line carries a state, not a list of events: while a
// frame is on the line, a newer look replaces the one still waiting, so the line catches up with
// the newest look one frame after it is free, and never carries a look older than one already
// sent. An output whose system queues the frame at once (a datagram) sends on the caller's thread.
//
// Outcomes that the caller must hear of (failed frames, an interface gone) are collected for it;
// `ready` is told, on the sender's thread, when some are waiting. Nothing is sent after stop().

#include <QString>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "LineKeeper.h"
#include "SendProgress.h"
#include "core/DMXError.h"
#include "core/Dmx.h"
#include "drivers/BaseDMXDriver.h"

// 512 levels as they stood when handed over, and how a failure of their frame is reported.
struct Look {
    std::array<std::uint8_t, CHANNELS> levels{};
    QString error_prefix;
    // For this universe of the output's set alone, which holds the levels as its own look
    // (BaseDMXDriver::send_universe); the current look, which the keep-alive carries, stays.
    std::optional<int> universe;
};

// A frame that failed.
struct FrameFailure {
    QString error_prefix; // the failed look's prefix; a keep-alive's is empty
    QString message;
    ErrorKind kind = ErrorKind::Other;
    bool keep_alive = false; // a repeat of the current look, not a change
    bool gone = false;       // the interface has left the machine; nothing more is sent
    // The receiver is away but may come back (a daemon stopped): the frames after this one try
    // again quietly, and its return is told (take_return()).
    bool away = false;
};

class OutputSender {
public:
    struct Options {
        // The output's I/O runs on a thread of its own when its driver waits on a wire.
        bool own_thread = true;
        // The thread repeats the current look by the driver's keep-alive rule by itself; else
        // whoever owns the sender calls keep_alive_if_due().
        bool times_keep_alive = true;
        std::shared_ptr<Timekeeper> clock = machine_clock();
    };

    OutputSender(std::unique_ptr<BaseDMXDriver> driver, Options options, std::shared_ptr<SendProgress> progress,
                 std::function<void()> ready);
    // Stops.
    ~OutputSender();
    OutputSender(const OutputSender&) = delete;
    OutputSender& operator=(const OutputSender&) = delete;

    // The driver, for its owner's thread to look at; only a sender without a thread of its own may
    // have it changed there.
    BaseDMXDriver* driver() const { return driver_.get(); }
    bool has_own_thread() const { return thread_.joinable(); }
    // Runs `task` on the driver where the sender makes its calls (opening it, asking what the open
    // found) and returns once it has run; what it throws rises here. Nothing runs once stopped.
    void with_driver(const std::function<void(BaseDMXDriver&)>& task);

    // Hands over the newest look and returns; a look still waiting is replaced by it (a look for
    // one universe, only that universe's; a look for every universe, the played ones too). Without a
    // thread of its own, the frame has gone out (or failed) on return. Dropped quietly once the
    // interface has gone or the sender has stopped.
    void hand_over(Look look);
    // The look already on screen, not sent: the keep-alive carries it an interval from now, as if
    // it had just gone out, so that a new output gets it in time though its apply sends nothing.
    // Nothing once a look has been handed over.
    void keep_alive_from_now(Look look);
    // Why the newest frame failed, until one goes out again; nothing while frames go out.
    std::optional<QString> failing() const;
    // A frame has gone out since the output was made.
    bool has_sent() const;
    // Sends the current look again, quietly, if the keep-alive is due, and returns once it has
    // gone out or failed. For a sender that does not time its keep-alives itself.
    void keep_alive_if_due();
    // How long until the next keep-alive is due; nothing while none is.
    std::optional<std::chrono::milliseconds> time_to_keep_alive() const;
    // Returns once no look is waiting or on the line.
    void wait_until_idle();
    // The failures since the last call, oldest first.
    std::vector<FrameFailure> take_failures();
    // The receiver that was away has taken a frame again since the last call: its name
    // (BaseDMXDriver::receiver_name()).
    std::optional<QString> take_return();

    // Ends the sender: the frame on the line finishes (a drain within its time limit), a look
    // still waiting is dropped, the driver is closed, and nothing is sent after. Returns once all
    // that is done. Never fails; idempotent.
    void stop() noexcept;

private:
    void run();
    // Sends one frame through the driver, outside the lock, and records what came of it.
    void send_frame(const Look& look, bool keep_alive, std::unique_lock<std::mutex>& lock);
    bool busy() const { return waiting_.has_value() || !waiting_universes_.empty() || in_flight_ || keep_alive_asked_ || task_; }
    // Drops the looks still waiting, each finished for the progress.
    void drop_waiting();

    std::unique_ptr<BaseDMXDriver> driver_;
    const bool times_keep_alive_;
    const std::shared_ptr<Timekeeper> clock_;
    const std::shared_ptr<SendProgress> progress_;
    const std::function<void()> ready_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // work for the thread
    std::condition_variable settled_; // a frame has finished
    LineKeeper keeper_;
    std::optional<Look> waiting_;
    // Looks for one universe each, waiting: a newer one of a universe replaces the older.
    std::map<int, Look> waiting_universes_;
    // Some universe holds a played look (only the thread that sends touches it).
    bool holding_ = false;
    // The newest look handed over: what a keep-alive repeats.
    std::optional<Look> current_;
    bool in_flight_ = false;
    bool keep_alive_asked_ = false;
    // A caller's task for the thread; cleared once it has run.
    const std::function<void()>* task_ = nullptr;
    bool gone_ = false;
    bool stopping_ = false;
    std::vector<FrameFailure> failures_;
    // The newest frame's failure, until a frame goes out; whether one ever has.
    std::optional<QString> failing_;
    bool any_sent_ = false;
    bool receiver_away_ = false; // a frame found the receiver away, and none has reached it since
    std::optional<QString> returned_;
    std::thread thread_;
};
