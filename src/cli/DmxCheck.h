#pragma once
// dmxcheck: the tester's outputs from a command line, for rig checks that are scripted and repeated.
// The same drivers, discovery and console lines as the window; no window.
//
//   dmxcheck devices [--json]
//   dmxcheck set OUTPUT (--all N | LIST) [--hold SECONDS [--leave-on]]
//   dmxcheck sweep OUTPUT [--delay MS] [--channels A-B] [--passes N]
//   dmxcheck nodes | sources [--via ADDRESS] [--wait SECONDS] [--json]
//   dmxcheck monitor (--sacn U | --artnet U) [--via ADDRESS] [--duration SECONDS] [--json]
//
// A run opens the output, sends, holds or sweeps, and ends dark: however it ends early, all
// channels go to 0 first. Exit status: 0 done, 1 an output error (its line printed), 2 a usage
// error (nothing opened), or the interruption's own status (Interruption).

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

#include "cli/CheckArguments.h"
#include "platform/Interrupt.h"
#include "platform/Platform.h"

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_OUTPUT_ERROR = 1;
inline constexpr int EXIT_USAGE = 2;

// Where dmxcheck writes and how it waits: the console's normal lines, its error lines, a wait that
// returns at once with the reason to end early when there is one, and the clock the waits are
// measured on.
// Before every line dmxcheck writes to stderr.
inline constexpr const char* STDERR_PREFIX = "dmxcheck: ";

struct CheckIo {
    std::function<void(const QString&)> out;
    // A line for stderr, without the program's prefix: run_dmxcheck puts "dmxcheck: " before every
    // one (STDERR_PREFIX), so that a script finds them all by it.
    std::function<void(const QString&)> err;
    std::function<Interruption(std::chrono::milliseconds)> wait;
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    // The lines go to a terminal, where Ctrl+C echoes "^C" at the start of the next line.
    bool terminal = false;
    // Where stderr is a terminal: shows `text` as the run's progress, in place of the last one
    // (empty: none); the next line printed takes its place. Empty into a pipe or a file.
    std::function<void(const QString&)> progress;
    // Waits a fraction of a millisecond as exactly as the machine can (a played frame's last
    // stretch), between two of `wait`'s; none: the wait is rounded up to `wait`'s millisecond.
    std::function<void(std::chrono::microseconds)> pause;
};

// Runs one dmxcheck command line (without the program name) on `platform`; returns the exit status.
int run_dmxcheck(const QStringList& arguments, const Platform& platform, const CheckIo& io);

// With --json, what stdout holds when the run fails: `{"error":"…","exit":N}`.
QString json_error(const QString& message, int status);
