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
#include "platform/QtSerialPort.h"
#include "support/PtyPair.h"
#endif

using namespace std::chrono_literals;

namespace {

using Levels = std::array<std::uint8_t, CHANNELS>;

#ifdef REAL_PORT_TESTS
QByteArray bytes_of(const Levels& levels) { return QByteArray(reinterpret_cast<const char*>(levels.data()), CHANNELS); }
#endif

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
        QCOMPARE(pty.read(int(expected.size()) + 1, 500), expected);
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
        OpenDMXDriver holder(make_qt_serial_port, pty.port_name());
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

    void unplugged_adapter_fails_each_frame_and_costs_nothing_between()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        OpenDMXDriver output(make_qt_serial_port, pty.port_name());
        output.send(ramp());
        QCOMPARE(pty.read(513).size(), 513);

        // Any socket notifier that wakes for the vanished device shows here; a port opened for
        // reading would deliver them without end.
        EventCounter counter(QEvent::SockAct);
        qApp->installEventFilter(&counter);
        pty.close_far_end();
        QTest::qWait(300);
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.count, 0);

        for (int frame = 0; frame < 2; ++frame) {
            try {
                output.send(ramp());
                QFAIL("a frame to an unplugged adapter did not fail");
            } catch (const DMXError& error) {
                QCOMPARE(error.message(), QStringLiteral("Input/output error"));
            }
        }
        QVERIFY(output.is_open()); // only a settings change or a refresh of the devices replaces it
        output.close();
        QVERIFY(!output.is_open());
    }
#endif
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
