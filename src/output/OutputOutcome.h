#pragma once
// What applying an output did, as a value. The window's console line is made from it; dmxcheck
// decides from it what to print, never from a console line.

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "core/DMXError.h"
#include "core/LogSink.h"

struct OutputOutcome {
    enum class Kind {
        Enabled,       // open and ready to send: `text` is its line ("Art-Net enabled on ...")
        Failed,        // could not be opened: `text` is why; the output stays chosen and its next frame tries again
        NothingChosen, // the USB / COM category with no device to drive
    };
    Kind kind = Kind::Enabled;
    QString text;
    // The port or the host the output was being opened on, where it has one.
    QString where;
    // What kind of failure a failure was.
    ErrorKind error = ErrorKind::Other;

    static OutputOutcome enabled(QString line, QString where = {}) { return {Kind::Enabled, std::move(line), std::move(where)}; }
    static OutputOutcome failed(QString why, QString where = {}, ErrorKind error = ErrorKind::Other)
    {
        return {Kind::Failed, std::move(why), std::move(where), error};
    }
    // In a catch block: the exception being handled, as a failure (a DMXError with its kind).
    static OutputOutcome caught(QString where = {});
    static OutputOutcome nothing_chosen() { return {Kind::NothingChosen, {}, {}}; }

    bool is_error() const { return kind == Kind::Failed; }
    // The window's line: "Art-Net enabled on ...", "Error initializing controller: ...", ...
    QString console_line() const;
};

inline constexpr const char* OPEN_ERROR = "Error initializing controller: ";

// Where the appliers say what happened: outcomes go to `outcome` where someone takes them (dmxcheck),
// else to the console as their lines; every other line goes to `log`.
struct OutputReports {
    LogSink log = [](const QString&, bool) {};
    std::function<void(const OutputOutcome&)> outcome;
    // What the newest apply did.
    mutable std::optional<OutputOutcome> last;

    void operator()(const OutputOutcome& happened) const
    {
        last = happened;
        if (outcome)
            outcome(happened);
        else
            log(happened.console_line(), happened.is_error());
    }
};

// Reads an applier's settings with `read` and applies what it read with `apply`; settings that
// cannot be read are reported as a failure to open, in the reader's words.
template <class Read, class Apply>
void apply_read(const OutputReports& reports, Read read, Apply apply, const QString& where = {})
{
    decltype(read()) chosen;
    try {
        chosen = read();
    } catch (const std::exception&) {
        reports(OutputOutcome::caught(where));
        return;
    }
    apply(chosen);
}
