// dmxcheck set --artnet 127.0.0.1 --all 255: from the start of the process to its frame at a node
// on 127.0.0.1, and to its exit, against starting and ending a process that does nothing; the most
// memory it held; and, for a hold ended early by SIGINT, SIGTERM, SIGHUP or a closed output pipe,
// the time to its all-0 frame, against a bare process that sends a datagram when signalled.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

#include "BenchSupport.h"
#include "core/Dmx.h"
#include "protocol/ArtNetPacket.h"

extern char** environ;

// dmxcheck set --artnet 127.0.0.1 --all 255: from the start of the process to its frame at a node
// on 127.0.0.1, and to its exit; and the most memory it held.
void bench_dmxcheck(int runs)
{
    QUdpSocket node;
    if (!node.bind(QHostAddress::LocalHost, ARTNET_PORT))
        throw std::runtime_error("cannot bind 127.0.0.1:6454 for the receiver");
    const std::string program = QDir(QCoreApplication::applicationDirPath()).filePath("dmxcheck").toStdString();
    // `output`: where its standard output goes (a pipe's end), or -1 for /dev/null.
    const auto start_dmxcheck = [&](std::vector<const char*> options, int output = -1) {
        std::vector<char*> arguments{const_cast<char*>(program.c_str())};
        for (const char* option : options)
            arguments.push_back(const_cast<char*>(option));
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&quiet, output, 1);
        else
            posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int failed = posix_spawn(&child, program.c_str(), &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed != 0)
            throw std::runtime_error("cannot start " + program);
        return child;
    };
    // The levels of the last frame that arrived.
    const auto await_frame = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!node.hasPendingDatagrams()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("no frame from dmxcheck");
            node.waitForReadyRead(100);
        }
        QByteArray levels;
        while (node.hasPendingDatagrams())
            levels = node.receiveDatagram().data().mid(ARTDMX_HEADER_SIZE);
        return levels;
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
    await_frame(); // its all-0 frame

    // Ending early: a hold of 30 s, stopped once it waits; the time until its all-0 frame arrives.
    const auto ended_early = [&](const std::function<void(pid_t, int reader)>& stop) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            int pipe_ends[2]; // the child gets only the end it writes to
            if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
                throw std::runtime_error("no pipe");
            const pid_t child = start_dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "30"}, pipe_ends[1]);
            ::close(pipe_ends[1]);
            await_frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(30)); // well into its wait
            const auto start = std::chrono::steady_clock::now();
            stop(child, pipe_ends[0]);
            if (await_frame() != QByteArray(CHANNELS, 0))
                throw std::runtime_error("dmxcheck did not end dark");
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            waitpid(child, nullptr, 0);
            ::close(pipe_ends[0]);
        }
        return median(times);
    };
    // The baseline: a bare process that waits for SIGTERM and then sends one datagram to the node.
    std::vector<double> bare_answer;
    for (int run = 0; run < runs; ++run) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigset_t before;
        sigprocmask(SIG_BLOCK, &term, &before);
        const pid_t child = fork();
        if (child == 0) {
            const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
            int number = 0;
            sigwait(&term, &number);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(ARTNET_PORT);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const char byte = 0;
            ::sendto(socket, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            _exit(0);
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto start = std::chrono::steady_clock::now();
        kill(child, SIGTERM);
        await_frame();
        bare_answer.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        waitpid(child, nullptr, 0);
    }
    const double after_sigint = ended_early([](pid_t child, int) { kill(child, SIGINT); });
    const double after_sigterm = ended_early([](pid_t child, int) { kill(child, SIGTERM); });
    const double after_sighup = ended_early([](pid_t child, int) { kill(child, SIGHUP); });
    const double after_closed = ended_early([](pid_t, int reader) { ::close(reader); });

    std::printf("dmxcheck set --artnet 127.0.0.1 --all 255 (%d runs)\n", runs);
    print_figure("start to frame at the node, median", median(to_frame), "ms", "/bin/true start to exit", median(bare));
    print_figure("start to exit, median", median(to_exit), "ms", "/bin/true start to exit", median(bare));
    std::printf("  exit at most %.1f ms; peak resident memory %.1f MB\n", *std::max_element(to_exit.begin(), to_exit.end()),
                peak_mb);
    const char* bare_name = "a bare process, SIGTERM to its datagram";
    print_figure("hold ended by SIGINT, to the all-0 frame, median", after_sigint, "ms", bare_name, median(bare_answer));
    print_figure("hold ended by SIGTERM, to the all-0 frame, median", after_sigterm, "ms", bare_name, median(bare_answer));
    print_figure("hold ended by SIGHUP, to the all-0 frame, median", after_sighup, "ms", bare_name, median(bare_answer));
    print_figure("hold ended by its output pipe closing, to the all-0 frame", after_closed, "ms", bare_name, median(bare_answer));
}

