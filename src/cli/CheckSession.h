#pragma once
// What every dmxcheck command of one run shares: its arguments, where it writes, the machine, how
// it ends, and error lines in one shape. Each command is a class of its own on this base: the
// listings (CheckListings.cpp), the monitor (CheckMonitor.cpp), snapshot and diff
// (CheckSnapshot.cpp), RDM (CheckRdm.cpp) and the output run (CheckOutput.cpp).

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cli/DmxCheck.h"
#include "platform/OlaConnection.h"
#include "core/DMXError.h"
#include "core/DurationText.h"
#include "core/LogSink.h"
#include "protocol/SacnLayout.h"

class CheckSession {
public:
    CheckSession(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
    virtual ~CheckSession() = default;

protected:
    // Normal lines on stdout; an error line on stderr in dmxcheck's shape, and the run fails.
    LogSink sink();
    // An error the run can ride through (an interface pulled out, awaited): it fails nothing yet.
    virtual bool error_is_awaited() const { return false; }

    // Every error on stderr in one shape, the window's own words (after dmxcheck's prefix), with the next
    // step a technician can take from a shell where the kind of failure has one.
    void say_error(const QString& message, ErrorKind kind = ErrorKind::Other);
    // An error line of the run, as sink() takes it, with its kind.
    void report_error(const QString& message, ErrorKind kind);
    // An error that ends a command whose output is JSON: said on stderr, and on stdout as the one
    // JSON value a script reads, `{"error": …, "exit": 1}`.
    int fail_command(const QString& message, ErrorKind kind = ErrorKind::Other);
    // The card --via names; none without --via.
    std::optional<std::uint32_t> via_address() const;
    // How often a wait for a name lookup looks whether the answer has come.
    static constexpr std::chrono::milliseconds LOOKUP_POLL{10};
    // A host given by name, looked up in the background as an Art-Net target is, the run waiting
    // for the answer: its address; nothing when it has none (`error` then says why, "stage-pc:
    // Host not found") or the run was ended meanwhile (`error` empty).
    std::optional<std::uint32_t> look_up(const QString& name, QString& error);
    // --ola-server as given, a host name looked up into its address; nothing as look_up().
    std::optional<OlaServer> ola_server(QString& error);
    // Where to look when nothing was heard on the network: "the card it reaches (--via ADDRESS;
    // this machine's: 10.0.0.2) and that the firewall lets UDP port 5568 in".
    QString network_hint(bool sacn) const;
    // Ctrl+C on a terminal leaves "^C" where the next line starts: the closing lines start on a
    // line of their own ("^CALL OFF executed" would read as "CALL OFF").
    void fresh_line_after_interrupt();

    const CheckArguments& args_;
    const CheckIo& io_;
    const Platform& platform_;
    // Normal lines are left out (stdout holds one JSON value); errors are still said.
    bool quiet_lines_ = false;
    bool failed_ = false;
    QString last_error_;  // the newest error line, as sink() said it
    QString first_error_; // the run's first
    // Errors count, unsaid: what follows a failure already said (the all-0 frame after it).
    bool errors_quiet_ = false;
    Interruption stop_ = Interruption::None;
    bool fresh_line_ = false;
};

// This machine's addresses, "10.0.0.2, 127.0.0.1", of the cards that are up or of every card;
// "none" for none.
QString machine_addresses(const Platform& platform, bool up_only);

// The commands, each run to its end; the exit status.
int run_listing(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
int run_monitor(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
int run_snapshot(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
int run_output(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
int run_rdm(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
int run_survey(const CheckArguments& arguments, const Platform& platform, const CheckIo& io);
