#pragma once
// The 512 channel levels, the active output, and the rule that every change of levels hands one
// look to the output's sender and writes its console line at once.
//
// The sender puts the looks on the line (on a thread of its own where the line takes time), the
// newest one winning; a frame that fails comes back as one error line on this object's thread. While
// the levels stand still, the output is kept alive by its driver's own rule: the sender's thread
// does that by itself in the window; for an output without a thread the window's timer asks; a
// program that times its own waits (dmxcheck) calls keep_alive() and collects outcomes through
// finish_frames().
//
// An output whose interface has left the machine is missing: its port is let go, and frames are
// held back without a word until a new driver takes the slot (the interface found again).

#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LineKeeper.h"
#include "OutputSender.h"
#include "SendProgress.h"
#include "core/LogSink.h"
#include "core/UniverseSet.h"
#include "drivers/BaseDMXDriver.h"
#include "platform/Mailbox.h"

class ChannelControl {
public:
    // The prefixes of a failed frame's line: a change of levels or a sweep step; ALL ON / ALL OFF.
    static inline const QString SEND_ERROR = QStringLiteral("Error sending DMX: ");
    static inline const QString ALL_ERROR = QStringLiteral("Error: ");

    // Who runs the keep-alives and collects the frames' outcomes: the event loop (the sender's
    // thread, else a timer; outcomes as they come), or the caller (keep_alive(), finish_frames()).
    enum class KeepAliveTimer { Qt, Caller };

    struct Options {
        KeepAliveTimer timer = KeepAliveTimer::Qt;
        std::shared_ptr<Timekeeper> clock = machine_clock();
        // Outputs whose line takes time send from a thread of their own; tests whose fakes record
        // on the test's thread may have every output send on the caller's.
        bool output_threads = true;
    };

    explicit ChannelControl(LogSink log);
    ChannelControl(LogSink log, Options options);
    ~ChannelControl();

    // Index i is DMX channel i + 1.
    std::array<std::uint8_t, CHANNELS> channel_values{};
    // Shows the levels again after a bulk change (faders, then overview); may be empty.
    std::function<void()> redraw;
    // Runs once when a frame finds the active interface gone (after that frame's error line).
    std::function<void()> on_output_gone;
    // Where the two lines of a receiver that goes away during the show and comes back by itself
    // (olad stopped and started again) go: "Error sending DMX: … has gone away; the look is sent
    // again when it is back", an error, and "… is back: the look is sent again". The console's
    // sink when empty. Each is said once: the frames between pass quietly.
    LogSink away_lines;
    // Where the error lines of failed frames go, with their kind; to the console's sink when empty.
    ErrorSink error_lines;

    // The active driver, or null. Only an output that sends on this thread may be changed here.
    BaseDMXDriver* driver() const { return sender_ ? sender_->driver() : nullptr; }
    // Closes the active output, if any, and makes `driver` (opened or not: a frame opens it) the
    // active one, with a sender of its own.
    void set_driver(std::unique_ptr<BaseDMXDriver> driver);
    // Runs `task` on the active driver where its sender makes every call (opening it), and returns
    // once it has run; what it throws rises here. Nothing without an active driver.
    void with_driver(const std::function<void(BaseDMXDriver&)>& task);

    // Hands over the look after `channel` (an index) has been set to `value`, with its line (a
    // sweep's step_line while one universe is lit alone).
    void send_dmx(int channel, int value, bool log_monitor = false);
    void all_off();
    void all_on();
    // A sweep's step: channel `index` alone at full, every other at 0 (nothing handed over yet).
    void light_alone(int index);
    // A sweep in turn across the output's set: `universe` alone carries the levels, the others 0;
    // none: every universe carries them again (nothing handed over yet).
    void light_universe(std::optional<int> universe);
    std::optional<int> lit_universe() const { return lit_universe_; }
    // A sweep step's line: "Channel 005 = 255", with " on universe 3" while one universe is lit alone.
    QString step_line(int index) const;
    // The universes of the output's set, ascending; empty for one universe.
    std::vector<int> set_universes() const;
    // Every universe the output sends to: its set, its one universe, or universe 1 for an output
    // of one line (and none).
    UniverseSet universes_sent() const;

    // The universe-ID pattern: while on, each universe of a network or OLA output carries its own
    // ID frame in place of the levels (nothing handed over yet). Whether the output can. A look the
    // operator sets afterwards (a fader, ALL ON or OFF, a sweep step) ends it, and
    // universe_ids_ended runs.
    bool set_universe_ids(bool on);
    bool universe_ids() const { return universe_ids_; }
    std::function<void()> universe_ids_ended;
    // "Universe-ID pattern sent on universes 1-4", on `universes` in words.
    static QString universe_ids_line(const QString& universes);
    // The words of what the output sends to: "universes 1-4, 10", "universe 3"; empty without one.
    QString sending_words() const;
    // Hands over the current levels as they stand; a failure is logged as `error_prefix` and its
    // message. Nothing while the output is missing.
    void send_current_frame(const QString& error_prefix = SEND_ERROR);
    // A frame played: `levels` to `universe` of the output's set alone, which holds them as its own
    // look (its keep-alives carry them) until the next look the levels make (a fader, ALL ON or
    // OFF, a sweep step, send_current_frame) lets go of it; the current levels stay as they are,
    // for the other universes. An output of one universe sends them as its frame. Failures as
    // send_current_frame's.
    void send_universe_frame(int universe, DMXFrame levels, const QString& error_prefix = SEND_ERROR);
    // Some universe holds a played look.
    bool holds_universe_looks() const { return holding_universe_looks_; }
    // Returns once every look handed over has left (each frame ends within its drain limit), with
    // the error lines of those that failed written. Returns whether none failed and the output is
    // not missing.
    bool finish_frames();
    // Frames handed over by the operator's actions that failed (their lines written), since the
    // start: a loop test stops at the first.
    long long frames_failed() const { return frames_failed_; }
    // Whoever waits for the line, on any thread: the looks handed so far, gone out.
    std::shared_ptr<SendProgress> progress() const { return progress_; }

    // Sends the current look again if the output's keep-alive is due, and returns once it has gone
    // out. Quiet: returns the failure, if the frame failed, and writes nothing to the console (but
    // a frame that finds the interface gone says so).
    std::optional<FrameFailure> keep_alive();
    // How long until the next keep-alive is due; nothing while none is.
    std::optional<std::chrono::milliseconds> time_to_keep_alive() const;
    // The caller runs the keep-alives (KeepAliveTimer::Caller).
    bool keeps_alive_by_caller() const { return options_.timer == KeepAliveTimer::Caller; }

    // Closes and drops the active driver, if any, and ends its keep-alives; a frame on the line
    // ends first (within its drain limit). Never fails.
    void close_driver() noexcept;

    // The active interface has gone: its sender stops, its port is closed, and frames are held
    // back until the slot gets a new driver. Never fails.
    void output_gone() noexcept;
    bool output_missing() const { return missing_; }
    // Returns once the active output's receiver has taken every frame (BaseDMXDriver::settle());
    // throws DMXError when it cannot say so.
    void settle_output();
    // The active output's receiver is away but may come back (BaseDMXDriver::away()): why.
    std::optional<QString> output_away();
    // Why the active output's newest frame failed, until one goes out; whether one ever has.
    std::optional<QString> output_failing() const;
    bool output_has_sent() const;

    // An error line of the output's, to error_lines with its kind, or to the console.
    void say_error(const QString& line, ErrorKind kind);

    // "Channel 007 = 128"
    static QString channel_line(int channel, int value);
    // Every channel set to `level`: "ALL ON executed", "ALL OFF executed", "ALL AT 128 executed".
    static QString all_line(int level);
    // The line of every channel at `level` as sent now: "ALL ON executed", with the universes
    // where the output sends to more than one ("ALL ON executed on universes 1-4, 10").
    QString all_done_line(int level) const;

private:
    // Hands the levels to the sender. False when the frame is already known to have failed (an
    // output without a thread sends at once) or the output is missing.
    bool hand_over(const QString& error_prefix);
    bool hand_over(Look look);
    void arm_timer();
    void set_all(std::uint8_t level);
    // An operator's look ends the ID pattern.
    void end_universe_ids();
    bool universe_ids_ = false;
    bool holding_universe_looks_ = false;
    std::optional<int> lit_universe_;
    // Writes the error lines of the failures collected so far, and follows an interface gone.
    // Returns how many operator frames failed; a keep-alive's failure, if one failed, in `quiet`.
    int report_failures(std::optional<FrameFailure>* quiet = nullptr);
    // Failures reported from the sender's thread, delivered once on this thread.
    void failures_ready();
    void say_away(const QString& line, bool is_error);

    LogSink log_;
    Options options_;
    std::shared_ptr<SendProgress> progress_ = std::make_shared<SendProgress>();
    std::unique_ptr<OutputSender> sender_;
    std::unique_ptr<Timer> timer_;
    // Receives the sender's word on this thread; deleted first, with anything still queued.
    std::unique_ptr<Mailbox> mailbox_;
    std::atomic<bool> report_queued_{false};
    bool missing_ = false;
    // Operator frames that failed since finish_frames() last asked, and since the start.
    int failed_unfinished_ = 0;
    long long frames_failed_ = 0;
};
