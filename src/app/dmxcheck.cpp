// dmxcheck's entry: the command line on the machine's own interfaces, lines to the terminal.

#include <QCoreApplication>
#include <cstdio>

#include "app/MachinePlatform.h"
#include "cli/DmxCheck.h"
#include "platform/Interrupt.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    catch_interrupts();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto print = [](std::FILE* stream) {
        return [stream](const QString& line) {
            std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
            std::fflush(stream);
        };
    };
    const CheckIo io{print(stdout), print(stderr), wait_unless_interrupted};
    return run_dmxcheck(arguments, machine_platform(), io);
}
