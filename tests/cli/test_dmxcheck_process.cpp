// The dmxcheck program itself, end to end: frames at a loopback Art-Net node with their exact bytes,
// the final all-0 frame after a hold and after a sweep, nothing on the wire after a usage error,
// signals and a closed output pipe in the middle of a hold or a sweep, and a serial frame on a
// pseudo-terminal pair.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>
#include <csignal>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "protocol/SacnPacket.h"
#include "support/UdpReceiver.h"
#ifdef TESTER_DMX_HAS_SERIAL
#include "support/PtyPair.h"
#ifdef TESTER_DMX_HAS_OLAD
#include "support/OlaDaemon.h"
#endif
#endif

namespace {

struct Finished {
    int status = -1;
    QString out, err;
};

Finished dmxcheck(const QStringList& arguments, int timeout_ms = 10000)
{
    QProcess process;
    process.start(QStringLiteral(DMXCHECK_PATH), arguments);
    if (!process.waitForFinished(timeout_ms))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray levels_of(const QByteArray& datagram) { return datagram.mid(18); }

constexpr int SACN_PORT_NUMBER = 5568;

// A dmxcheck left running, and what it has said so far.
struct Running {
    explicit Running(const QStringList& arguments) { process.start(QStringLiteral(DMXCHECK_PATH), arguments); }
    // Takes what it has said since the last look (waiting a moment for more).
    Running& read()
    {
        process.waitForReadyRead(50);
        out += QString::fromUtf8(process.readAllStandardOutput());
        err += QString::fromUtf8(process.readAllStandardError());
        return *this;
    }
    QProcess process;
    QString out, err;
};

#ifdef Q_OS_UNIX
// Sends `signal` to `process` while it runs; false, and nothing sent, once it has ended (a pid of 0
// would signal the test itself).
bool signal_running(const QProcess& process, int signal)
{
    const qint64 pid = process.processId();
    return process.state() == QProcess::Running && pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
#endif

// An sACN data packet for `universe` with channel 1 at `level` (the rest 0), as a console sends it.
QByteArray sacn_frame(int universe, std::uint8_t level)
{
    SacnSource console;
    console.cid.fill(0xC5);
    console.name = "Console";
    SacnPacket packet(console, 100);
    std::vector<std::uint8_t> levels(512, 0);
    levels[0] = level;
    const auto& bytes = packet.encode(universe, 1, 0, levels);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Whether a socket of this machine is bound to UDP `port` (as /proc/net/udp lists them: the
// local address as HEX_ADDRESS:HEX_PORT).
bool udp_port_bound(int port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray suffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& row : table.readAll().split('\n'))
        if (row.simplified().split(' ').value(1).endsWith(suffix))
            return true;
    return false;
}

} // namespace

class TestDmxCheckProcess : public QObject {
    Q_OBJECT

private slots:
    void sets_levels_on_an_art_net_node()
    {
        UdpReceiver node;
        QVERIFY(node.bound());
        const Finished run = dmxcheck({"set", "--artnet", "127.0.0.1", "--universe", "258", "1-2@255,512@9"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("Art-Net enabled on 127.0.0.1 (Universe 258)\nChannel 001 = 255\nChannel 002 = 255\n"
                                  "Channel 512 = 9\n"));
        const QByteArray frame = node.next().bytes;
        QCOMPARE(frame.left(18), QByteArray::fromHex("417274 2D4E6574 00 0050 000E 00 00 01 01 0200"));
        QByteArray levels(512, 0);
        levels[0] = levels[1] = char(255);
        levels[511] = 9;
        QCOMPARE(levels_of(frame), levels);
        QVERIFY(node.silent_for(300)); // one frame, no hold
    }

    void hold_then_all_off()
    {
        UdpReceiver node;
        QVERIFY(node.bound());
        const Finished run = dmxcheck({"set", "--artnet", "127.0.0.1", "--all", "128", "--hold", "1.2"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("Art-Net enabled on 127.0.0.1 (Universe 1)\nALL AT 128 executed\nALL OFF executed\n"));
        QList<QByteArray> frames;
        for (QByteArray frame = node.next(500).bytes; !frame.isEmpty(); frame = node.next(500).bytes)
            frames << levels_of(frame);
        QCOMPARE(frames.size(), 2); // the look, all off: a node is kept alive only after 4 s
        QCOMPARE(frames[0], QByteArray(512, char(128)));
        QCOMPARE(frames[1], QByteArray(512, 0));
    }

    void usage_errors_send_nothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("channel out of range") << QStringList{"set", "--artnet", "127.0.0.1", "0@255"};
        QTest::newRow("unknown option") << QStringList{"set", "--artnet", "127.0.0.1", "--all", "255", "--loud"};
        QTest::newRow("universe no number") << QStringList{"set", "--artnet", "127.0.0.1", "--universe", "x", "--all", "1"};
    }
    void usage_errors_send_nothing()
    {
        QFETCH(QStringList, arguments);
        UdpReceiver node;
        QVERIFY(node.bound());
        const Finished run = dmxcheck(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("dmxcheck: "));
        QVERIFY(node.silent_for(300));
    }

    void sweep_then_all_off()
    {
        UdpReceiver node;
        QVERIFY(node.bound());
        const Finished run = dmxcheck({"sweep", "--artnet", "127.0.0.1", "--channels", "10-12", "--delay", "10"});
        QCOMPARE(run.status, 0);
        for (int channel = 10; channel <= 12; ++channel) {
            const QByteArray levels = levels_of(node.next().bytes);
            QCOMPARE(levels.count(char(255)), 1);
            QCOMPARE(int(uchar(levels.at(channel - 1))), 255);
        }
        QCOMPARE(levels_of(node.next().bytes), QByteArray(512, 0));
    }

#ifdef Q_OS_UNIX
    // However the run is stopped, the all-0 frame goes out at once, and the exit status says why.
    void stopped_early_ends_dark_at_once_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<int>>("signals_sent");
        QTest::addColumn<int>("status");
        const QStringList sweep{"sweep", "--artnet", "127.0.0.1", "--delay", "30000"};
        const QStringList hold{"set", "--artnet", "127.0.0.1", "1@255", "--hold", "30"};
        QTest::newRow("Ctrl+C in a sweep step") << sweep << QList<int>{SIGINT} << 130;
        QTest::newRow("terminated in a hold") << hold << QList<int>{SIGTERM} << 143;
        QTest::newRow("hung up in a hold") << hold << QList<int>{SIGHUP} << 129;
        QTest::newRow("Ctrl+C twice at once") << hold << QList<int>{SIGINT, SIGINT} << 130;
        QTest::newRow("Ctrl+C, then terminated") << sweep << QList<int>{SIGINT, SIGTERM} << 130;
        QTest::newRow("Ctrl+C in a hold left on") << hold + QStringList{"--leave-on"} << QList<int>{SIGINT} << 130;
    }
    void stopped_early_ends_dark_at_once()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<int>, signals_sent);
        QFETCH(int, status);
        UdpReceiver node;
        QVERIFY(node.bound());
        QProcess process;
        process.start(QStringLiteral(DMXCHECK_PATH), arguments);
        QCOMPARE(int(uchar(levels_of(node.next(5000).bytes).at(0))), 255); // channel 1, then a 30 s wait
        const pid_t pid = pid_t(process.processId());
        ::kill(pid, signals_sent.first());
        if (signals_sent.size() > 1 && signals_sent[1] == signals_sent[0])
            ::kill(pid, signals_sent[1]); // the same at once
        QCOMPARE(levels_of(node.next(10000).bytes), QByteArray(512, 0));
        if (signals_sent.size() > 1 && signals_sent[1] != signals_sent[0])
            ::kill(pid, signals_sent[1]); // another while the run winds down (sent together, two signals come in any order)
        QVERIFY(process.waitForFinished(10000)); // long before the 30 s
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).endsWith("ALL OFF executed\n"));
        QVERIFY(node.silent_for(200));
    }

    // A reader too slow to take the first line at once (its pipe full), and Ctrl+C while dmxcheck
    // waits to write it: every line still arrives, in order, and the run ends dark.
    void a_signal_during_a_blocked_write_loses_no_line()
    {
        UdpReceiver node;
        QVERIFY(node.bound());
        int pipe_ends[2];
        QCOMPARE(::pipe(pipe_ends), 0);
        ::fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
        const QByteArray filler(4096, 'x');
        qsizetype filled = 0;
        for (ssize_t n; (n = ::write(pipe_ends[1], filler.constData(), std::size_t(filler.size()))) > 0;)
            filled += n;
        ::fcntl(pipe_ends[1], F_SETFL, 0); // dmxcheck's writes block, as on a slow terminal

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        QByteArrayList words{DMXCHECK_PATH, "set", "--artnet", "127.0.0.1", "--all", "77", "--hold", "30"};
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        QCOMPARE(posix_spawn(&pid, DMXCHECK_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[1]);

        // Blocked in the system call that writes its first line (the call's number is the first
        // field, whatever the kernel names its wait).
        const auto in_write = [pid] {
            QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
            return syscall.open(QIODevice::ReadOnly) && syscall.readAll().startsWith(QByteArray::number(SYS_write) + ' ');
        };
        QTRY_VERIFY_WITH_TIMEOUT(in_write(), 30000);
        // The signal is pending before kill() returns, so the blocked write is interrupted before
        // the pipe is read below.
        ::kill(pid, SIGINT);

        QByteArray read_back;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            read_back.append(buffer, n);
        ::close(pipe_ends[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 130);
        // The output's line waits for its first frame, so the look was out when the write blocked:
        // its line is not lost to the signal either, and the run ends dark.
        QCOMPARE(QString::fromUtf8(read_back.mid(filled)),
                 QString("Art-Net enabled on 127.0.0.1 (Universe 1)\nALL AT 77 executed\nALL OFF executed\n"));
        QByteArray last;
        for (QByteArray frame = node.next(500).bytes; !frame.isEmpty(); frame = node.next(500).bytes)
            last = levels_of(frame);
        QCOMPARE(last, QByteArray(512, 0));
    }

    // `| head -1`: the reader goes away after the first line; the run ends there, dark.
    // Output that never reached its reader is no success.
    void lost_output_fails_the_run()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        process.start(QStringLiteral(DMXCHECK_PATH), {"devices", "--json"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QString("dmxcheck: cannot write to standard output: No space left on device\n"));
    }

    // A hold into a full disk ends at the first line that cannot be written, dark, as a closed
    // pipe does, and fails: its 30 s are not waited out.
    void a_full_output_ends_a_hold_at_once()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        UdpReceiver node;
        QVERIFY(node.bound());
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        process.start(QStringLiteral(DMXCHECK_PATH), {"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "30"});
        QVERIFY(process.waitForFinished(20000)); // long before the hold would end
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QString("dmxcheck: cannot write to standard output: No space left on device\n"));
        QByteArray last;
        for (QByteArray frame = node.next(500).bytes; !frame.isEmpty(); frame = node.next(500).bytes)
            last = levels_of(frame);
        QCOMPARE(last, QByteArray(512, 0));
    }

    void a_closed_output_pipe_ends_the_run_dark_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("hold") << "set --artnet 127.0.0.1 --all 255 --hold 30";
        QTest::newRow("sweep") << "sweep --artnet 127.0.0.1 --delay 1000";
    }
    void a_closed_output_pipe_ends_the_run_dark()
    {
        QFETCH(QString, command);
        UdpReceiver node;
        QVERIFY(node.bound());
        QProcess shell;
        shell.start("bash", {"-c", QStringLiteral("'%1' %2 | head -1; echo \"${PIPESTATUS[0]}\"").arg(DMXCHECK_PATH, command)});
        QVERIFY(shell.waitForFinished(10000)); // long before the hold or the sweep would end
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QString("Art-Net enabled on 127.0.0.1 (Universe 1)\n141\n"));
        QVERIFY(shell.readAllStandardError().isEmpty());
        QByteArray last;
        for (QByteArray frame = node.next(500).bytes; !frame.isEmpty(); frame = node.next(500).bytes)
            last = levels_of(frame);
        QCOMPARE(last, QByteArray(512, 0));
    }

    // The listening commands ended by a signal: at once, with what they found so far and their
    // status (a monitor's Ctrl+C is its usual end: 0 once it heard a frame, 1 with the reason when
    // it heard none; a termination, a hang-up and a listing ended early say so by their status).
    void listening_ended_by_a_signal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QStringList monitor{"monitor", "--sacn", "9", "--via", "127.0.0.1"};
        QTest::newRow("monitor, Ctrl+C after a frame") << monitor << SACN_PORT_NUMBER << true << SIGINT << 0
                                                       << "Channel 001 = 5\n" << "";
        QTest::newRow("monitor, Ctrl+C with nothing heard") << monitor << SACN_PORT_NUMBER << false << SIGINT << 1 << ""
                                                            << "dmxcheck: no sACN frame heard on universe 9 in";
        QTest::newRow("monitor, terminated after a frame") << monitor << SACN_PORT_NUMBER << true << SIGTERM << 143
                                                           << "Channel 001 = 5\n" << "";
        QTest::newRow("monitor, hung up after a frame") << monitor << SACN_PORT_NUMBER << true << SIGHUP << 129
                                                        << "Channel 001 = 5\n" << "";
        QTest::newRow("nodes, Ctrl+C") << QStringList{"nodes", "--via", "127.0.0.1", "--wait", "60"} << 6454 << false << SIGINT
                                       << 130 << "" << "dmxcheck: No Art-Net node answered";
        QTest::newRow("sources, terminated") << QStringList{"sources", "--via", "127.0.0.1", "--wait", "60"} << SACN_PORT_NUMBER
                                             << false << SIGTERM << 143 << "" << "dmxcheck: No sACN source announced itself in";
    }
    void listening_ended_by_a_signal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, port);
        QFETCH(bool, frame);
        QFETCH(int, signal);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess listening;
        listening.start(QStringLiteral(DMXCHECK_PATH), arguments);
        QVERIFY(listening.waitForStarted(30000)); // Running, so that the signal is sent to it
        QTRY_VERIFY_WITH_TIMEOUT(udp_port_bound(port), 30000);
        QString heard;
        if (frame) {
            QUdpSocket sender;
            const QByteArray packet = sacn_frame(9, 5);
            QTRY_VERIFY_WITH_TIMEOUT((sender.writeDatagram(packet, QHostAddress::LocalHost, quint16(port)),
                                      listening.waitForReadyRead(100), heard += QString::fromUtf8(listening.readAllStandardOutput()),
                                      heard.contains("Channel 001 = 5")),
                                     30000);
        }
        QVERIFY(signal_running(listening, signal));
        QVERIFY(listening.waitForFinished(30000)); // long before its 60 s
        QCOMPARE(listening.exitStatus(), QProcess::NormalExit);
        QCOMPARE(listening.exitCode(), status);
        heard += QString::fromUtf8(listening.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? heard.isEmpty() : heard.endsWith(out), qPrintable(heard));
        const QString said = QString::fromUtf8(listening.readAllStandardError());
        QVERIFY2(err.isEmpty() ? said.isEmpty() : said.startsWith(err), qPrintable(said));
    }

    // `| head -1` on a monitor: the reader gone after its first line ends the run, as a set's.
    void a_monitor_whose_reader_goes_away_ends()
    {
        QProcess shell;
        shell.start("bash", {"-c", QStringLiteral("'%1' monitor --sacn 9 --via 127.0.0.1 | head -1; echo \"${PIPESTATUS[0]}\"")
                                       .arg(DMXCHECK_PATH)});
        QTRY_VERIFY_WITH_TIMEOUT(udp_port_bound(SACN_PORT_NUMBER), 30000);
        QUdpSocket sender;
        for (int sequence = 0; shell.state() != QProcess::NotRunning && sequence < 100000; ++sequence) {
            sender.writeDatagram(sacn_frame(9, std::uint8_t(sequence)), QHostAddress::LocalHost, SACN_PORT_NUMBER);
            shell.waitForFinished(20);
        }
        QCOMPARE(shell.state(), QProcess::NotRunning);
        const QStringList said = QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 2);
        QVERIFY(said[0].startsWith("sACN source found: "));
        QCOMPARE(said[1], QString("141"));
    }

#endif

    // sACN to a receiver on loopback: the look, then (dmxcheck ending) three Stream_Terminated packets.
    void sets_levels_on_an_sacn_receiver()
    {
        UdpReceiver receiver(5568);
        QVERIFY(receiver.bound());
        const Finished run = dmxcheck({"set", "--sacn", "258", "--to", "127.0.0.1", "1@255,512@9"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("sACN enabled on 127.0.0.1 (Universe 258)\nChannel 001 = 255\nChannel 512 = 9\n"));
        const QByteArray look = receiver.next().bytes;
        QCOMPARE(look.size(), 638);
        QCOMPARE(look.mid(4, 12), QByteArray("ASC-E1.17\0\0\0", 12));
        QVERIFY(look.mid(44, 64).startsWith("ZELQO DMX Tester ("));
        QCOMPARE(look.mid(108, 7), QByteArray::fromHex("64 0000 00 00 0102"));
        QCOMPARE(int(uchar(look.at(126))), 255);
        QCOMPARE(int(uchar(look.at(637))), 9);
        for (int i = 1; i <= 3; ++i) {
            const QByteArray terminated = receiver.next().bytes;
            QCOMPARE(terminated.mid(111, 2), QByteArray::fromHex(QByteArray::number(i, 16).rightJustified(2, '0') + "40"));
            QCOMPARE(terminated.mid(126), look.mid(126));
        }
        QVERIFY(receiver.silent_for(300));
        // The same machine and user is the same source on every run.
        const Finished again = dmxcheck({"set", "--sacn", "258", "--to", "127.0.0.1", "--all", "0"});
        QCOMPARE(again.status, 0);
        QCOMPARE(receiver.next().bytes.mid(22, 16), look.mid(22, 16));
    }

    // One dmxcheck sends sACN to 127.0.0.1 while another monitors the universe: the source named,
    // its levels, and its stream terminated when the sender ends, which leaves the universe with
    // no source.
    void monitors_what_another_dmxcheck_sends()
    {
        QProcess monitor;
        monitor.start(QStringLiteral(DMXCHECK_PATH), {"monitor", "--sacn", "7", "--duration", "3"});
        QVERIFY(monitor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(udp_port_bound(SACN_PORT_NUMBER), 30000); // listening
        const Finished sent = dmxcheck({"set", "--sacn", "7", "--to", "127.0.0.1", "1@123", "--hold", "1"});
        QCOMPARE(sent.status, 0);
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitCode(), 0);
        const QStringList out = QString::fromLocal8Bit(monitor.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString err = QString::fromLocal8Bit(monitor.readAllStandardError());
        QVERIFY2(out.size() >= 3, qPrintable(out.join('|')));
        QVERIFY(out[0].startsWith("sACN source found: ZELQO DMX Tester ("));
        QVERIFY(out[0].endsWith("(127.0.0.1) priority 100"));
        QCOMPARE(out[1], QString("Channel 001 = 123"));
        QCOMPARE(out[out.size() - 2], QString("Channel 001 = 0")); // the sender's own dark frame
        // Its stream ended: the universe has no source any more.
        QVERIFY2(out.last().startsWith("Universe 7: no source (ZELQO DMX Tester (") && out.last().endsWith(" stream terminated)"),
                 qPrintable(out.last()));
        QVERIFY(err.contains("(127.0.0.1) (stream terminated)"));
    }

    // The loop test end to end on this machine's loopback: sACN out to its multicast group and back
    // in on the same universe, and Art-Net out to 127.0.0.1 and back in through the loopback card.
    void loop_over_the_loopback_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("sACN out, sACN in") << QStringList{"loop", "--sacn", "5", "--via", "127.0.0.1", "--in", "sacn:5"};
        QTest::newRow("Art-Net out, Art-Net in")
            << QStringList{"loop", "--artnet", "127.0.0.1", "--universe", "3", "--in", "artnet:3", "--via", "127.0.0.1"};
    }
    void loop_over_the_loopback()
    {
        QFETCH(QStringList, arguments);
        const Finished run = dmxcheck(arguments + QStringList{"--frames", "60", "--rate", "60", "--json"}, 30000);
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(result["verdict"].toString(), QString("pass"));
        QCOMPARE(result["sent"].toInt(), 60);
        QCOMPARE(result["received"].toInt(), 60);
        QCOMPARE(result["lost"].toInt(), 0);
        QCOMPARE(result["corrupted"].toInt(), 0);
        const QJsonObject latency = result["latency_ms"].toObject();
        QVERIFY(latency["median"].toDouble() <= latency["p99"].toDouble());
        QVERIFY(latency["p99"].toDouble() <= latency["max"].toDouble());
        QVERIFY(result["rate_fps"].toDouble() > 0);
    }

#ifdef TESTER_DMX_HAS_OLAD
    // A real OLA daemon: its universes listed, levels set through it, and no daemon at all.
    void through_an_ola_daemon()
    {
        OlaDaemon daemon;
        const QString server = daemon.server().text();
        const Finished none = dmxcheck({"universes", "--ola-server", server});
        QCOMPARE(none.status, 1);
        QCOMPARE(none.err, "dmxcheck: Error listing OLA universes: OLA daemon not running on " + server +
                               "; start it ('olad -f' starts it in the background, from the ola package)\n");
        const Finished none_json = dmxcheck({"universes", "--ola-server", server, "--json"});
        QCOMPARE(none_json.status, 1);
        QCOMPARE(none_json.out, "{\"error\":\"Error listing OLA universes: OLA daemon not running on " + server + "\",\"exit\":1}\n");

        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        const Finished listed = dmxcheck({"universes", "--ola-server", server});
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.out, QString("1\tStage Left\n"));
        const Finished json = dmxcheck({"universes", "--ola-server", server, "--json"});
        QCOMPARE(json.out, QString("[{\"name\":\"Stage Left\",\"universe\":1}]\n"));

        const Finished sent = dmxcheck({"set", "--ola", "1", "--ola-server", server, "1-3@200"});
        QCOMPARE(sent.status, 0);
        QVERIFY(sent.out.startsWith("OLA enabled on universe 1 (Stage Left)\n"));
        QCOMPARE(sent.err, QString()); // olad holds the look: no note of a line to keep alive
        QCOMPARE(daemon.level(1, 3), 200);
        // A run ends only once the daemon has taken its last look (olad drops what it had not read
        // of a connection closed meanwhile): asked at once, it holds it, every time.
        for (int run = 0; run < 10; ++run) {
            QCOMPARE(dmxcheck({"sweep", "--ola", "1", "--ola-server", server, "--channels", "1-3", "--delay", "10"}).status, 0);
            QCOMPARE(daemon.level(1, 3), 0);
            QCOMPARE(dmxcheck({"set", "--ola", "1", "--ola-server", server, "3@99"}).status, 0);
            QCOMPARE(daemon.level(1, 3), 99);
        }
        const Finished missing = dmxcheck({"set", "--ola", "7", "--ola-server", server, "--all", "1"});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains(QString::fromUtf8("Error initializing controller: OLA has no universe 7 (its universes: 1 \u2014 "
                                                        "Stage Left): choose one of them, or patch a port to universe 7")),
                 qPrintable(missing.err));

        // A name with a tab or a line break in it keeps the columns whole.
        QVERIFY(daemon.patch(1, "Stage\tLeft\n"));
        QCOMPARE(dmxcheck({"universes", "--ola-server", server}).out, QString("1\tStageLeft\n"));
    }

    // A hold through OLA while olad is stopped and started again: said when it goes, the look sent
    // again once it is back, and the run succeeds; a daemon still away at the end fails the run.
    void an_ola_hold_rides_through_a_daemon_restart()
    {
        OlaDaemon daemon;
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        const QString server = daemon.server().text();
        const QStringList hold_look{"set", "--ola", "1", "--ola-server", server, "5@77", "--hold", "600"};
        Running hold(hold_look);
        QTRY_VERIFY_WITH_TIMEOUT(hold.read().out.contains("Channel 005 = 77\n"), 15000);
        QCOMPARE(daemon.level(1, 5), 77); // said once olad has it

        daemon.stop();
        QTRY_VERIFY_WITH_TIMEOUT(hold.read().err.contains("has gone away"), 15000);
        QCOMPARE(hold.err, "dmxcheck: Error sending DMX: OLA daemon on " + server +
                               " has gone away; the look is sent again when it is back\n");
        QVERIFY(daemon.start());
        QVERIFY(daemon.patch(1, "Stage Left"));
        QTRY_VERIFY_WITH_TIMEOUT(hold.read().out.contains("is back"), 15000);
        QVERIFY(hold.out.endsWith("OLA daemon on " + server + " is back: the look is sent again\n"));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.level(1, 5), 77, 15000); // the restarted daemon has the look again

        QVERIFY2(signal_running(hold.process, SIGINT), qPrintable(hold.out + hold.err)); // ended early: dark, as always
        QVERIFY(hold.process.waitForFinished(10000));
        hold.read();
        QCOMPARE(hold.process.exitCode(), 130);
        QVERIFY(hold.out.endsWith("ALL OFF executed\n"));
        QCOMPARE(daemon.level(1, 5), 0);

        // Still away when the hold ends: the all-0 frame never reached a daemon, and the run fails.
        Running lost(hold_look);
        QTRY_VERIFY_WITH_TIMEOUT(lost.read().out.contains("Channel 005 = 77\n"), 15000); // taken by olad
        daemon.stop();
        QTRY_VERIFY_WITH_TIMEOUT(lost.read().err.contains("has gone away"), 15000);
        QVERIFY2(signal_running(lost.process, SIGINT), qPrintable(lost.out + lost.err));
        QVERIFY(lost.process.waitForFinished(10000));
        QCOMPARE(lost.process.exitCode(), 1);
        lost.read();
        QVERIFY2(lost.err.endsWith("dmxcheck: Error: OLA daemon on " + server + " has gone away and is not back\n"), qPrintable(lost.err));
        QVERIFY(!lost.out.contains("ALL OFF executed"));
    }
#endif

#ifdef TESTER_DMX_HAS_SERIAL
    void serial_frame_on_a_pseudo_terminal()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        const Finished run = dmxcheck({"set", "--port", pty.port_name(), "--mode", "open-dmx", "--all", "255"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("Open DMX FTDI connected on %1\nALL ON executed\n").arg(pty.port_name()));
        QCOMPARE(pty.read(513), QByteArray(1, 0) + QByteArray(512, char(255)));
    }

    // A console on an Enttec Pro's input, played by the far end of a pseudo-terminal: dmxcheck asks
    // for every frame, and reports the widget's frames and its receive errors in one object.
    void enttec_pro_input_on_a_pseudo_terminal()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        QProcess monitor;
        monitor.start(QStringLiteral(DMXCHECK_PATH),
                      {"monitor", "--port", pty.port_name(), "--mode", "enttec-pro", "--duration", "2", "--json"});
        QVERIFY(monitor.waitForStarted());
        QCOMPARE(pty.read(6, 5000), QByteArray::fromHex("7E08010000E7"));
        // One frame lost to an overrun, then the console's frames as they come, until the run ends.
        QVERIFY(pty.write(QByteArray::fromHex("7E050300" "02" "00" "FF" "E7")));
        for (int waited = 0; monitor.state() != QProcess::NotRunning && waited < 10000; waited += 50) {
            pty.write(QByteArray::fromHex("7E050500" "00" "00" "7B0040" "E7"));
            monitor.waitForFinished(50);
        }
        QCOMPARE(monitor.exitCode(), 0);
        const QJsonObject result = QJsonDocument::fromJson(monitor.readAllStandardOutput()).object();
        QCOMPARE(result["protocol"].toString(), QString("enttec-pro"));
        const QJsonArray levels = result["levels"].toArray();
        QCOMPARE(levels.size(), 512);
        QCOMPARE(levels[0].toInt(), 123);
        QCOMPARE(levels[2].toInt(), 64);
        const QJsonObject source = result["sources"].toArray()[0].toObject();
        QVERIFY(source["frames"].toInt() >= 1);
        QCOMPARE(source["receive_errors"].toInt(), 1);
    }

    // Open DMX out on one pseudo-terminal, a cable played here that hands each DMX frame to an
    // Enttec Pro's input on another, with one bit of slot 300 held high on the way: the loop sees
    // every frame back, and the corrupted ones with the slot that changed.
    void loop_from_open_dmx_to_an_enttec_pro_input()
    {
        PtyPair out, in;
        QVERIFY(out.ok() && in.ok());
        QProcess loop;
        loop.start(QStringLiteral(DMXCHECK_PATH), {"loop", "--port", out.port_name(), "--mode", "open-dmx", "--in",
                                                   "enttec-pro:" + in.port_name(), "--frames", "40", "--rate", "20", "--json"});
        QVERIFY(loop.waitForStarted());
        QCOMPARE(in.read(6, 5000), QByteArray::fromHex("7E08010000E7")); // every frame asked for
        QByteArray line;
        while (loop.state() != QProcess::NotRunning) {
            line += out.read(4096, 50);
            while (line.size() >= 513) { // a start code and 512 slots: one frame
                QByteArray levels = line.mid(1, 512);
                line.remove(0, 513);
                levels[299] = char(uchar(levels[299]) | 0x04);
                in.write(QByteArray::fromHex("7E050202") + QByteArray(2, 0) + levels + QByteArray::fromHex("E7"));
            }
            loop.waitForFinished(0);
        }
        const QJsonObject result = QJsonDocument::fromJson(loop.readAllStandardOutput()).object();
        QCOMPARE(loop.exitCode(), 1);
        QCOMPARE(result["sent"].toInt(), 40);
        QCOMPARE(result["received"].toInt(), 40);
        QCOMPARE(result["lost"].toInt(), 0);
        // Every frame whose slot 300 had bit 2 low came back changed there.
        QVERIFY(result["corrupted"].toInt() > 0);
        QCOMPARE(result["first_changed"].toArray(), QJsonArray{300});
        QCOMPARE(result["verdict"].toString(), QString("fail"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestDmxCheckProcess)
#include "test_dmxcheck_process.moc"
