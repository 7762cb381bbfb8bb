// dmxcheck set --artnet 127.0.0.1 --all 255: from the start of the process to its frame at a node
// on 127.0.0.1, and to its exit, against starting and ending a process that does nothing; and the
// most memory it held.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

#include "BenchSupport.h"
#include "drivers/ArtNetPacket.h"

extern char** environ;

// dmxcheck set --artnet 127.0.0.1 --all 255: from the start of the process to its frame at a node
// on 127.0.0.1, and to its exit; and the most memory it held.
void bench_dmxcheck(int runs)
{
    QUdpSocket node;
    if (!node.bind(QHostAddress::LocalHost, ARTNET_PORT))
        throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    const std::string program = QDir(QCoreApplication::applicationDirPath()).filePath("dmxcheck").toStdString();
    const auto start_dmxcheck = [&](std::vector<const char*> options) {
        std::vector<char*> arguments{const_cast<char*>(program.c_str())};
        for (const char* option : options)
            arguments.push_back(const_cast<char*>(option));
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawn(&child, program.c_str(), &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed != 0)
            throw std::runtime_error("cannot start " + program);
        return child;
    };
    const auto await_frame = [&] {
        if (!node.waitForReadyRead(5000))
            throw std::runtime_error("no frame from dmxcheck");
        while (node.hasPendingDatagrams())
            node.receiveDatagram();
    };

    // The baseline: starting and ending a process that does nothing.
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        char* arguments[] = {const_cast<char*>("/bin/true"), nullptr};
        if (posix_spawn(&child, "/bin/true", nullptr, nullptr, arguments, environ) != 0)
            throw std::runtime_error("cannot start /bin/true");
        waitpid(child, nullptr, 0);
        bare.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

    std::vector<double> to_frame, to_exit;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = start_dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "255"});
        await_frame();
        const auto framed = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(child, &status, 0);
        const auto ended = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("dmxcheck failed");
        to_frame.push_back(std::chrono::duration<double, std::milli>(framed - start).count());
        to_exit.push_back(std::chrono::duration<double, std::milli>(ended - start).count());
    }

    // The most memory the same command holds, read once its frame is out: the same run held open for
    // a moment. (A spawned child's own rusage would count the parent's memory from before its exec.)
    const pid_t held = start_dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "2"});
    await_frame();
    QFile status(QStringLiteral("/proc/%1/status").arg(held));
    double peak_mb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak_mb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    kill(held, SIGINT);
    waitpid(held, nullptr, 0);

    std::printf("dmxcheck set --artnet 127.0.0.1 --all 255 (%d runs)\n", runs);
    print_figure("start to frame at the node, median", median(to_frame), "ms", "/bin/true start to exit", median(bare));
    print_figure("start to exit, median", median(to_exit), "ms", "/bin/true start to exit", median(bare));
    std::printf("  exit at most %.1f ms; peak resident memory %.1f MB\n", *std::max_element(to_exit.begin(), to_exit.end()),
                peak_mb);
}

