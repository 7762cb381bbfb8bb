// The dmxcheck program itself, end to end: frames at a loopback Art-Net node with their exact bytes,
// the final all-0 frame after a hold and after a sweep, nothing on the wire after a usage error,
// Ctrl+C in the middle of a long sweep step, and a serial frame on a pseudo-terminal pair.

#include <QProcess>
#include <QtTest>
#include <csignal>

#include "support/UdpReceiver.h"
#ifdef TESTER_DMX_HAS_SERIAL
#include "support/PtyPair.h"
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

    // A target given by name: looked up in the background, the line once it is known.
    void hold_then_all_off()
    {
        UdpReceiver node;
        const Finished run = dmxcheck({"set", "--artnet", "localhost", "--all", "128", "--hold", "1.2"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QString("Art-Net enabled on localhost (Universe 1)\nAll channels = 128\nALL OFF executed\n"));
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
        const Finished run = dmxcheck(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("dmxcheck: "));
        QVERIFY(node.silent_for(300));
    }

    void sweep_then_all_off()
    {
        UdpReceiver node;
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
    void ctrl_c_ends_a_sweep_at_once_and_dark()
    {
        UdpReceiver node;
        QProcess process;
        process.start(QStringLiteral(DMXCHECK_PATH), {"sweep", "--artnet", "127.0.0.1", "--delay", "5000"});
        QCOMPARE(int(uchar(levels_of(node.next(5000).bytes).at(0))), 255); // channel 1, then a 5 s wait
        ::kill(pid_t(process.processId()), SIGINT);
        QCOMPARE(levels_of(node.next(2000).bytes), QByteArray(512, 0));
        QVERIFY(process.waitForFinished(2000)); // long before channel 2 would be due
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).endsWith("ALL OFF executed\n"));
        QVERIFY(node.silent_for(200));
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
#endif
};

QTEST_GUILESS_MAIN(TestDmxCheckProcess)
#include "test_dmxcheck_process.moc"
