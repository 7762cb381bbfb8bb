/*
 * Sets up two joined network namespaces by running command-line tools, where a failed step ends
 * the setup. own_network_namespace has to come first, in the test process itself, because start
 * adds its interfaces to whatever namespace the caller is in. start then keeps a second namespace
 * open with a sleeping process and enters it through that process's id for the later commands. On
 * failure the reason is left in why, and the destructor ends what was already started.
 */
#include "OlaArtNetNode.h"
#include "OlaDaemon.h"

#include <QFile>
#include <QThread>
#include <sched.h>
#include <unistd.h>


QString OlaArtNetNode::own_network_namespace()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root for network namespaces");
    // Only the calling thread moves; threads and child processes that it makes later inherit the
    // new namespace, so call this before starting threads that need it.
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("unshare(CLONE_NEWNET) failed");
    if (QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0)
        return QStringLiteral("ip (iproute2) could not bring the loopback up");
    return {};
}

bool OlaArtNetNode::run(QStringList command, bool here)
{
    // With -n alone, nsenter switches just the network, so the command still sees the same files
    // and programs.
    if (!here)
        command = QStringList{"nsenter", "-t", QString::number(holder_.processId()), "-n"} + command;
    const QString program = command.takeFirst();
    const int status = QProcess::execute(program, command);
    // execute returns -2 for a program that cannot start and -1 for a crash, so these count as
    // failures too. An earlier reason is kept.
    if (status != 0 && why.isEmpty())
        why = QStringLiteral("%1 %2 exited %3").arg(program, command.join(QLatin1Char(' '))).arg(status);
    return status == 0;
}

bool OlaArtNetNode::start()
{
    // unshare replaces itself with sleep in the same process, so processId() stays valid as the
    // handle of the namespace.
    holder_.start(QStringLiteral("unshare"), {"--net", "sleep", "infinity"});
    if (!holder_.waitForStarted(5000)) {
        why = QStringLiteral("unshare (util-linux) did not start");
        return false;
    }
    // The holder's namespace is there once unshare has become sleep.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(holder_.processId()));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep")
            break;
        QThread::msleep(10);
    }
    const QString pid = QString::number(holder_.processId());
    if (!run({"ip", "link", "add", "rdm0", "type", "veth", "peer", "name", "node0"}, true) ||
        !run({"ip", "link", "set", "node0", "netns", pid}, true) ||
        !run({"ip", "addr", "add", QStringLiteral("%1/24").arg(TESTER), "brd", "+", "dev", "rdm0"}, true) ||
        !run({"ip", "link", "set", "rdm0", "up"}, true) || !run({"ip", "link", "set", "lo", "up"}) ||
        !run({"ip", "addr", "add", QStringLiteral("%1/24").arg(NODE), "brd", "+", "dev", "node0"}) ||
        !run({"ip", "link", "set", "node0", "up"}))
        return false;

    write_ola_config(config_.path(), {{QStringLiteral("artnet"), {QStringLiteral("ip = %1").arg(QLatin1String(NODE))}}});
    // nsenter comes before setpriv because entering the namespace needs the root rights that
    // setpriv gives up.
    olad_.start(QStringLiteral("nsenter"), {"-t", pid, "-n", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "olad",
                                            "-c", config_.path(), "--no-http", "--no-register-with-dns-sd", "-l", "0"});
    if (!olad_.waitForStarted(5000)) {
        why = QStringLiteral("olad did not start");
        return false;
    }
    // Ready once it answers with both devices.
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        QProcess info;
        info.start(QStringLiteral("nsenter"), {"-t", pid, "-n", "ola_dev_info"});
        info.waitForFinished(5000);
        ready = info.readAllStandardOutput().contains("ArtNet");
        if (!ready)
            QThread::msleep(100);
    }
    if (!ready) {
        why = QStringLiteral("olad did not list its Art-Net device");
        return false;
    }
    return run({"ola_patch", "--device", "1", "--port", "0", "--universe", "1"}) &&
           run({"ola_patch", "--device", "2", "--port", "0", "--input", "--universe", "1"});
}

OlaArtNetNode::~OlaArtNetNode()
{
    // olad goes first, while the holder still keeps its namespace.
    for (QProcess* process : {&olad_, &holder_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // The veth pair goes with the node's namespace.
}
