// dmxcheck's entry: the command line on the machine's own interfaces, lines to the terminal.

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/MachinePlatform.h"
#include "cli/DmxCheck.h"
#include "platform/Interrupt.h"
#include "platform/PreciseSleep.h"

namespace {

// Whether a progress line stands on the terminal, to be wiped before the next line.
bool progress_shown = false;
// Why a line could not be written to stdout (a full disk, a device error); 0 while none failed.
int lost_output = 0;
constexpr char WIPE[] = "\r\x1b[K";

// A line to `stream`, at once. A stream whose reader has gone (`| head -1`) ends the run early,
// and dark, instead of ending the program on the spot.
std::function<void(const QString&)> line_printer(std::FILE* stream)
{
    return [stream](const QString& line) {
        QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
        if (progress_shown) {
            bytes.prepend(WIPE);
            progress_shown = false;
        }
        if (write_fully(stream, bytes.constData(), std::size_t(bytes.size())))
            return;
        if (errno == EPIPE) {
            note_output_closed();
        } else if (stream == stdout) {
            // Nothing more reaches a script either (a full disk): the run ends at once, and dark.
            if (!lost_output)
                lost_output = errno ? errno : EIO;
            note_output_closed();
        }
        std::clearerr(stream);
    };
}

// The run's progress on stderr, rewritten in place.
void show_progress(const QString& text)
{
    const QByteArray bytes = QByteArray(WIPE) + text.toLocal8Bit();
    write_fully(stderr, bytes.constData(), std::size_t(bytes.size()));
    std::fflush(stderr);
    progress_shown = !text.isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    catch_interrupts();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CheckIo io;
    io.out = line_printer(stdout);
    io.err = line_printer(stderr);
    io.wait = wait_unless_interrupted;
    io.pause = precise_sleep;
#ifdef _WIN32
    io.terminal = _isatty(_fileno(stdout)) != 0;
    const bool progress_to_terminal = _isatty(_fileno(stderr)) != 0;
#else
    io.terminal = isatty(STDOUT_FILENO) != 0;
    const bool progress_to_terminal = isatty(STDERR_FILENO) != 0;
#endif
    if (progress_to_terminal)
        io.progress = show_progress;
    const int status = run_dmxcheck(arguments, machine_platform(QStringLiteral("dmxcheck")), io);
    if (!lost_output)
        return status;
    // What a script was to read never reached it: the run did not succeed, whatever it did.
    io.err(QLatin1String(STDERR_PREFIX) + QStringLiteral("cannot write to standard output: ") +
           QString::fromLocal8Bit(std::strerror(lost_output)));
    return status == EXIT_DONE || status == static_cast<int>(Interruption::OutputClosed) ? EXIT_OUTPUT_ERROR : status;
}
