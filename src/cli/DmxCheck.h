#pragma once
// dmxcheck: the tester's outputs from a command line, for rig checks that are scripted and repeated.
// The same drivers, discovery and console lines as the window; no window, no event loop.
//
//   dmxcheck devices [--json]
//   dmxcheck set OUTPUT (--all N | LIST) [--hold SECONDS [--leave-on]]
//   dmxcheck sweep OUTPUT [--delay MS] [--channels A-B] [--passes N]
//
// Exit status: 0 done, 1 an output error (its line printed), 2 a usage error, 130 interrupted.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "core/DMXError.h"
#include "platform/Platform.h"

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_OUTPUT_ERROR = 1;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// A command line that cannot be carried out as written; nothing has been opened.
class UsageError : public DMXError {
public:
    using DMXError::DMXError;
};

// "1-16@255,20@128": channels (1 to 512, single or a rising range) each with a level (0 to 255),
// later items overriding earlier ones. Returns (index, level) pairs, index 0 being channel 1, in the
// order given. Throws UsageError naming the item that is wrong.
std::vector<std::pair<int, int>> parse_channel_levels(const QString& text);

// Where dmxcheck writes and how it waits: the console's normal lines, its error lines, a wait that
// returns true at once when the operator interrupts, and the clock that the waits are measured on.
struct CheckIo {
    std::function<void(const QString&)> out;
    std::function<void(const QString&)> err;
    std::function<bool(std::chrono::milliseconds)> wait;
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Runs one dmxcheck command line (without the program name) on `platform`; returns the exit status.
int run_dmxcheck(const QStringList& arguments, const Platform& platform, const CheckIo& io);

QString dmxcheck_help();
