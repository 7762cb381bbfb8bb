// The real serial port: on a pseudo-terminal pair that the test makes, the bytes and line settings
// that reach the line, the system's own errors, an adapter pulled out under an open port; and the
// drain's time limit, on an output queue that never empties.

#include <QtTest>

#include "support/EventCounter.h"
#include "support/SerialKinds.h"
#include "core/DMXError.h"
#include "platform/OutputDrain.h"
#if defined(Q_OS_LINUX) && defined(TESTER_DMX_HAS_SERIAL)
#define REAL_PORT_TESTS
#include "output/OutputConfig.h"
#include "monitor/EnttecProInput.h"
#include "platform/QtSerialPort.h"
#include "support/FakeDevices.h"
#include "support/PtyPair.h"
#include "support/Bytes.h"
#endif

using namespace std::chrono_literals;

namespace {

#ifdef REAL_PORT_TESTS
// Turns of the event loop enough for any socket notifier woken by a vanished device to show: one
// that wakes without end (a port open for reading in Qt) is delivered at every turn.
void turn_the_event_loop()
{
    for (int turn = 0; turn < 200; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
#endif

using Levels = std::array<std::uint8_t, CHANNELS>;

// An output queue that empties by a given number of bytes per look, on a clock the test moves.
struct Queue {
    long left = 513;
    long per_look = 0; // 0: a wedged adapter, nothing ever leaves
    bool discarded = false;
    std::chrono::steady_clock::time_point now{};
    std::vector<std::chrono::microseconds> looks;

    OutputQueue seam()
    {
        OutputQueue queue;
        queue.queued = [this] { return left; };
        queue.discard = [this] {
            discarded = true;
            left = 0;
        };
        queue.now = [this] { return now; };
        queue.sleep = [this](std::chrono::microseconds wait) {
            looks.push_back(wait);
            now += wait;
            left = std::max(0L, left - per_look);
        };
        return queue;
    }
};

} // namespace

#ifdef REAL_PORT_TESTS
namespace {

// How many of this process's open descriptors lead to `path` (or to it, deleted).
int descriptors_on(const QString& path)
{
    int count = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
        count += target == path || target == path + QStringLiteral(" (deleted)") ? 1 : 0;
    }
    return count;
}

} // namespace
#endif

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void a_drain_returns_once_the_queue_is_empty()
    {
        Queue queue;
        queue.per_look = 200;
        drain_within(queue.seam(), 2000ms);
        QCOMPARE(queue.left, 0L);
        QVERIFY(!queue.discarded);
        QVERIFY(queue.looks.size() >= 3 && queue.looks.size() <= 20); // a few looks, no spinning
        QVERIFY(queue.now - std::chrono::steady_clock::time_point{} < 100ms);
    }

    void a_drain_that_never_completes_times_out_and_discards()
    {
        Queue queue; // a wedged adapter: the 513 bytes never leave
        try {
            drain_within(queue.seam(), 2000ms);
            QFAIL("the drain did not give up");
        } catch (const DMXError& error) {
            QCOMPARE(error.message(), QString("Operation timed out"));
        }
        QCOMPARE(queue.now - std::chrono::steady_clock::time_point{}, std::chrono::steady_clock::duration(2000ms));
        QVERIFY(queue.discarded); // the next frame's break does not wait behind these bytes
        QVERIFY(queue.looks.size() < 400);
    }

    void a_queue_that_cannot_be_read_fails_with_its_reason()
    {
        Queue queue;
        OutputQueue seam = queue.seam();
        seam.queued = []() -> long { throw DMXError("Input/output error"); };
        QVERIFY_THROWS_EXCEPTION(DMXError, drain_within(seam, 2000ms));
    }

#ifdef REAL_PORT_TESTS
    void real_port_puts_the_frame_on_the_line_data()
    {
        add_kinds();
    }
    void real_port_puts_the_frame_on_the_line()
    {
        QFETCH(Kind, kind);
        PtyPair pty;
        QVERIFY(pty.ok());
        auto output = make_driver(kind, make_qt_serial_port, pty.port_name());
        const Levels levels = ramp();
        output->send(levels);
        const LineSettings line = pty.line_settings();
        const QByteArray expected = kind == Kind::EnttecPro ? QByteArray::fromHex("7E06010200") + bytes_of(levels) + '\xE7'
                                                            : QByteArray(1, '\0') + bytes_of(levels);
        QCOMPARE(pty.read(int(expected.size())), expected); // a byte too many would show in the next frame
        QCOMPARE(line.baud_rate, kind == Kind::EnttecPro ? 57600u : 250000u);
        QCOMPARE(line.data_bits, 8);
        QCOMPARE(line.parity, 'N');
        QCOMPARE(line.stop_bits, kind == Kind::EnttecPro ? 1 : 2);
        QVERIFY(!line.hardware_flow && !line.software_flow);
        output->send(levels);
        QCOMPARE(pty.read(int(expected.size())), expected);
        output->close();
        QVERIFY(!output->is_open());
    }

    void real_port_errors_are_the_systems_own()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        BreakFramedDriver holder(make_qt_serial_port, pty.port_name());
        holder.open();
        const std::pair<QString, QString> cases[] = {
            {"/dev/pts/no-such-port", "No such file or directory"},
            {pty.port_name(), "Permission error while locking the device"}, // another program holds it
        };
        for (const auto& [name, message] : cases) {
            EnttecProDriver output(make_qt_serial_port, name);
            try {
                output.send(ramp());
                QFAIL("opening the port did not fail");
            } catch (const DMXError& error) {
                QCOMPARE(error.message(), message);
            }
            QVERIFY(!output.is_open());
        }
        QVERIFY(holder.is_open());
    }

    // The far end closed is a pulled adapter: the first frame says so as DeviceGone, and the port
    // is let go of at once (its descriptor released), so the system can give its name back.
    void unplugged_adapter_is_let_go_of_at_the_first_frame()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        const int held = descriptors_on(pty.port_name()); // the pair's own
        BreakFramedDriver output(make_qt_serial_port, pty.port_name());
        output.send(ramp());
        QCOMPARE(pty.read(513).size(), 513);
        QCOMPARE(descriptors_on(pty.port_name()), held + 1);

        // Any socket notifier that wakes for the vanished device shows here; a port opened for
        // reading would deliver them without end.
        EventCounter counter(QEvent::SockAct);
        qApp->installEventFilter(&counter);
        pty.close_far_end();
        turn_the_event_loop();
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);

        const int open_before = descriptors_on(pty.port_name()); // ours among them
        QVERIFY(open_before >= 1);
        try {
            output.send(ramp());
            QFAIL("a frame to an unplugged adapter did not fail");
        } catch (const DeviceGone& error) {
            QCOMPARE(error.message(), QStringLiteral("Input/output error"));
        }
        QVERIFY(!output.is_open());
        QCOMPARE(descriptors_on(pty.port_name()), open_before - 1);
    }

    // An Enttec Pro's DMX input on a real port: the request for every frame reaches the line, the
    // widget's label-5 messages come back as frames whatever pieces they arrive in, and the far end
    // closed ends the reading by itself, once: the port is let go of, and nothing wakes for the
    // vanished device.
    void enttec_pro_input_on_a_real_port()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        const int held = descriptors_on(pty.port_name());
        EnttecProInput input(make_qt_serial_port, pty.port_name());
        std::atomic<int> ready{0};
        input.start([&ready] { ++ready; });
        QCOMPARE(pty.read(6), QByteArray::fromHex("7E08010000E7"));
        QCOMPARE(pty.line_settings().baud_rate, 57600u);
        QCOMPARE(descriptors_on(pty.port_name()), held + 2); // Qt's, to write, and ours, to read

        const QByteArray frame = QByteArray::fromHex("7E0506000000FF80401EE7");
        QVERIFY(pty.write(frame.left(3)));
        QTRY_COMPARE(pty.unread(), 0); // taken as a piece of its own
        QVERIFY(pty.write(frame.mid(3) + QByteArray::fromHex("7E0503000200FFE7") + frame));
        DmxInputBatch seen;
        QTRY_VERIFY((seen.add(input.take()), seen.frames == 2));
        QCOMPARE(seen.overruns, 1LL);
        QCOMPARE(int((*seen.levels)[0]), 255);
        QCOMPARE(int((*seen.levels)[3]), 30);

        EventCounter counter(QEvent::SockAct);
        qApp->installEventFilter(&counter);
        const int calls = ready.load();
        pty.close_far_end();
        QTRY_VERIFY((seen.add(input.take()), seen.ended.has_value()));
        QVERIFY(seen.gone);
        turn_the_event_loop();
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);
        QCOMPARE(ready.load(), calls + 1);
        QCOMPARE(descriptors_on(pty.port_name()), held); // both of ours closed
        input.stop();
    }

    // The adapter pulled out and a new pair behind the same identity: the output follows it there,
    // in the mode it had, with the current levels at once.
    void a_replugged_adapter_is_reopened_behind_its_identity()
    {
        auto first = std::make_unique<PtyPair>();
        QVERIFY(first->ok());
        auto ports = std::make_shared<FakePortLister>();
        const QString hwid = QStringLiteral("USB VID:PID=0403:6001 SER=A6008isP");
        ports->ports = {{first->port_name(), "FT232R USB UART", "FTDI", hwid}};
        Platform platform;
        platform.port_lister = ports;
        platform.make_serial_port = make_qt_serial_port;
        QStringList lines;
        const LogSink log = [&](const QString& line, bool) { lines << line; };
        ChannelControl control(log);
        OutputConfig config(control, platform, log);
        config.usb().refresh(true);
        config.usb().selected_driver = DriverModeId::EnttecPro; // chosen by hand
        config.apply_driver_config();
        control.all_on();
        QCOMPARE(first->read(518).size(), 518);

        first->close_far_end();
        control.all_off(); // finds it gone, on the output's thread; the word comes back here
        QTRY_VERIFY(control.output_missing());
        PtyPair second;
        QVERIFY(second.ok());
        ports->ports = {{second.port_name(), "FT232R USB UART", "FTDI", hwid}};
        config.usb().follow_interfaces();
        QVERIFY(!control.output_missing());
        QCOMPARE(lines.last(), QStringLiteral("Enttec DMX USB Pro reconnected on %1").arg(second.port_name()));
        const QByteArray frame = second.read(518);
        QCOMPARE(frame.size(), 518);
        QCOMPARE(frame.mid(5, CHANNELS), QByteArray(CHANNELS, 0)); // the levels as they are now
    }
#endif
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
