// dmxcheck's entry: the command line on the machine's own interfaces, lines to the terminal.

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "app/MachinePlatform.h"
#include "cli/DmxCheck.h"
#include "platform/Interrupt.h"

namespace {

// A line to `stream`, at once. A stream whose reader has gone (`| head -1`) ends the run early,
// and dark, instead of ending the program on the spot.
std::function<void(const QString&)> line_printer(std::FILE* stream)
{
    return [stream](const QString& line) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
        if (write_fully(stream, bytes.constData(), std::size_t(bytes.size())))
            return;
        if (errno == EPIPE)
            note_output_closed();
        std::clearerr(stream);
    };
}

} // namespace

int main(int argc, char* argv[])
{
    catch_interrupts();
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CheckIo io{line_printer(stdout), line_printer(stderr), wait_unless_interrupted};
#ifdef _WIN32
    io.terminal = _isatty(_fileno(stdout)) != 0;
#else
    io.terminal = isatty(STDOUT_FILENO) != 0;
#endif
    return run_dmxcheck(arguments, machine_platform(), io);
}
