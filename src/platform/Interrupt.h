#pragma once
// Ending a command-line program early without leaving anything behind. Ctrl+C, a termination
// request, a hang-up (the terminal closed, the SSH session dropped) and a reader of the program's
// output that has gone away are noted, not obeyed at once: every wait returns at once from then on,
// so that the program can still do what it must before it ends (switch the lights off). A second
// signal changes nothing; the first one's reason stands.

#include <chrono>
#include <cstddef>
#include <cstdio>

// Why the program ends before its time; the value is the exit status a shell expects for it.
enum class Interruption {
    None = 0,
    HangUp = 129,       // SIGHUP; a Windows console closed, a log-off or shut-down
    Interrupt = 130,    // SIGINT; Ctrl+C or Ctrl+Break
    OutputClosed = 141, // standard output or error has no reader any more (as SIGPIPE would)
    Terminate = 143,    // SIGTERM
};

// Installs the handlers (SIGINT, SIGTERM, SIGHUP; SIGPIPE is ignored, so a write to a closed pipe
// fails instead of ending the program; the console events on Windows). Once.
void catch_interrupts();
// Waits for `duration`; returns the interruption, at once, when one came before or during the
// wait, and None when the time ran out. On the main thread of a Qt program its event loop runs
// meanwhile. On Unix, standard output and error that are pipes are watched for a reader that left.
Interruption wait_unless_interrupted(std::chrono::milliseconds duration);
// A write to standard output or error found no reader: noted as OutputClosed, unless an earlier
// interruption stands.
void note_output_closed();
// Writes all of `size` bytes to `stream` (standard output or error) now, past its buffer. A write
// that a signal interrupts goes on where it stopped, so that no line is lost to Ctrl+C. Returns
// false, with errno set, when the bytes could not all be written (EPIPE: the reader has gone).
bool write_fully(std::FILE* stream, const char* data, std::size_t size);
