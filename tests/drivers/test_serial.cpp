// The serial drivers: message and packet bytes, the calls each frame makes on the port, lazy
// (re)opening, errors, closing. The real port on a pseudo-terminal: tests/platform.

#include <QtTest>
#include <functional>

#include "config/DriverModes.h"
#include "protocol/EnttecProMessages.h"
#include "support/FakeSerial.h"
#include "support/SerialKinds.h"
#include "support/Bytes.h"

namespace {

using Levels = std::array<std::uint8_t, CHANNELS>;

// The order matters on the wire: the break marks the start of a packet, so it must end before the
// first byte is written. The 513 bytes are the start code and 512 levels, and the drain comes last
// so that the frame is out before the next break.
const QStringList BREAK_FRAME{"break on", "sleep 100", "break off", "sleep 12", "write 513", "drain"};
// The widget makes the break itself, so the host sends one message: 5 bytes up to the start code,
// 512 levels and the end byte.
const QStringList PRO_FRAME{"write 518", "drain"};

QStringList frame_calls(Kind kind) { return kind == Kind::EnttecPro ? PRO_FRAME : BREAK_FRAME; }
QString open_call(Kind kind, const QString& name)
{
    // A break-framed port carries DMX512 directly and needs its 250000 baud with two stop bits;
    // the Pro's port carries messages to the widget instead.
    return "open " + name + (kind == Kind::EnttecPro ? " 57600 8N1" : " 250000 8N2");
}

} // namespace

// Each driver works on a fake port that writes its calls as text into a shared SerialLog. The
// tests compare that list with the expected calls, and set the log's error fields or its closed
// flag to make the port misbehave.
class TestSerialDrivers : public QObject {
    Q_OBJECT

    std::shared_ptr<SerialLog> log;

    // The sleeps go to the same log as the port calls, so their place between them can be checked
    // without waiting. The log is captured here, so a test must make its driver after init().
    std::unique_ptr<SerialDMXDriver> driver(Kind kind, const QString& name = QStringLiteral("COM3"))
    {
        return make_driver(kind, fake_serial_factory(log), name, recording_sleep(log));
    }

private slots:
    void init() { log = std::make_shared<SerialLog>(); }

    // --- wire forms -------------------------------------------------------------------------

    void enttec_pro_message()
    {
        const Levels levels = ramp();
        const QByteArray message = bytes_of(encode_enttec_pro_dmx(levels));
        QCOMPARE(message.size(), 518);
        // After the 7E start byte and the label 06, the length 01 02 is 0x0201 = 513: the start
        // code, which is the final 00 here, and 512 levels.
        QCOMPARE(message.left(5), QByteArray::fromHex("7E 06 01 02 00"));
        QCOMPARE(message.mid(5, CHANNELS), bytes_of(levels)); // 0x7E and 0xE7 unescaped
        QCOMPARE(message.right(1), QByteArray::fromHex("E7"));
        // Guards the comparison above: if the ramp held neither delimiter, that check would pass
        // even with escaping.
        QVERIFY(message.mid(5, CHANNELS).contains('\x7E') && message.mid(5, CHANNELS).contains('\xE7'));
    }

    void enttec_pro_length_is_low_byte_first()
    {
        // With 512 levels the length bytes are 01 and 02, easily mistaken; 300 levels give 2D 01.
        // The message is 306 bytes: 300 levels and 6 around them.
        const std::array<std::uint8_t, 300> levels{};
        const auto message = encode_enttec_pro_dmx(levels);
        QCOMPARE(message.size(), std::size_t(306));
        QCOMPARE(bytes_of(message).left(5), QByteArray::fromHex("7E 06 2D 01 00")); // 301 = 0x012D
        QCOMPARE(int(message.back()), 0xE7);
    }

    void dmx512_packet()
    {
        const Levels levels = ramp();
        const QByteArray packet = bytes_of(encode_dmx512_packet(levels));
        QCOMPARE(packet.size(), 513);
        QCOMPARE(packet.at(0), '\0');
        QCOMPARE(packet.mid(1), bytes_of(levels));
    }

    // --- the calls of a frame ---------------------------------------------------------------

    void frame_calls_in_order_data() { add_kinds(); }
    // Nothing calls open() here: the first send opens the port and the second reuses it, so one
    // open call stands before two frames.
    void frame_calls_in_order()
    {
        QFETCH(Kind, kind);
        auto output = driver(kind);
        const Levels levels = ramp();
        output->send(levels);
        output->send(levels);
        QCOMPARE(log->events, QStringList{open_call(kind, "COM3")} + frame_calls(kind) + frame_calls(kind));
        QCOMPARE(log->ports_made, 1);
        const QByteArray expected = kind == Kind::EnttecPro ? QByteArray::fromHex("7E06010200") + bytes_of(levels) + '\xE7'
                                                            : QByteArray(1, '\0') + bytes_of(levels);
        QCOMPARE(bytes_of(log->writes.at(0)), expected);
        QCOMPARE(bytes_of(log->writes.at(1)), expected);
    }

    // The Open DMX and the generic RS-485 modes differ in name only: the mode table makes the same
    // break-framed line of both, and neither is the Enttec Pro's.
    void both_break_framed_modes_are_one_behaviour()
    {
        const Levels levels = ramp();
        auto open_dmx = std::make_shared<SerialLog>();
        auto generic = std::make_shared<SerialLog>();
        // Only the port factory is replaced on each platform, and each has its own log, so the two
        // modes can be compared call for call.
        Platform first_platform;
        first_platform.make_serial_port = fake_serial_factory(open_dmx);
        Platform second_platform;
        second_platform.make_serial_port = fake_serial_factory(generic);
        const auto first = driver_mode(DriverModeId::OpenDmx).make(first_platform, "/dev/ttyUSB0");
        const auto second = driver_mode(DriverModeId::GenericSerial).make(second_platform, "/dev/ttyUSB0");
        first->send(levels);
        second->send(levels);
        // Closing both before the comparison puts their closing calls in the compared lists as
        // well.
        first->close();
        second->close();
        QCOMPARE(open_dmx->events, generic->events);
        QCOMPARE(open_dmx->writes, generic->writes);
        QCOMPARE(bytes_of(open_dmx->writes.at(0)).size(), 513); // start code and levels, no widget message
        QCOMPARE(first->keepalive_interval(), KeepAlive(BREAK_FRAMED_KEEPALIVE));
        QCOMPARE(second->keepalive_interval(), KeepAlive(BREAK_FRAMED_KEEPALIVE));
    }

    void open_is_explicit_too_data() { add_kinds(); }
    // Opening again replaces the port. The old one has to be closed first, since a device that
    // allows one user at a time would refuse the second open.
    void open_is_explicit_too()
    {
        QFETCH(Kind, kind);
        auto output = driver(kind);
        output->open();
        output->open(); // the first port is closed before the second opens
        QCOMPARE(log->events, (QStringList{open_call(kind, "COM3"), "close", open_call(kind, "COM3")}));
        QVERIFY(output->is_open());
    }

    void empty_port_name_never_opens_data() { add_kinds(); }
    void empty_port_name_never_opens()
    {
        QFETCH(Kind, kind);
        auto output = driver(kind, QString());
        output->open();
        output->send(ramp());
        output->send(ramp());
        output->close();
        // The factory is not even asked for a port, and sending without a name is quiet rather
        // than an error.
        QCOMPARE(log->ports_made, 0);
        QVERIFY(log->events.isEmpty());
    }

    void reopens_a_port_that_reports_itself_closed_data() { add_kinds(); }
    void reopens_a_port_that_reports_itself_closed()
    {
        QFETCH(Kind, kind);
        auto output = driver(kind);
        output->send(ramp());
        log->events.clear();
        // The flag stays set during the next send, so the replacement port reports itself closed
        // too. The frame still goes out with a single reopening, which is why two ports are
        // counted.
        log->reports_closed = true;
        // The dropped port is not closed again; a new one opens before anything reaches the line.
        QVERIFY_THROWS_NO_EXCEPTION(output->send(ramp()));
        QCOMPARE(log->events.first(), open_call(kind, "COM3"));
        QCOMPARE(log->ports_made, 2);
        QCOMPARE(log->count("close"), 0);
        // With the flag cleared, the replacement is kept: the next frame makes its own calls and
        // no open.
        log->reports_closed = false;
        log->events.clear();
        output->send(ramp());
        QCOMPARE(log->events, frame_calls(kind));
    }

    // --- failures ---------------------------------------------------------------------------

    void errors_rise_with_their_message_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("port_kept");
        // Eight rows come from this loop, four failures for each kind. The break row stands apart
        // because the Pro's frame has no break to fail.
        for (const Kind kind : {Kind::OpenDMX, Kind::EnttecPro}) {
            const char* name = kind == Kind::OpenDMX ? "Open DMX" : "Enttec Pro";
            QTest::addRow("%s, open: missing", name) << kind << "open" << "No such file or directory" << false;
            QTest::addRow("%s, open: held", name) << kind << "open" << "Permission error while locking the device" << false;
            QTest::addRow("%s, write", name) << kind << "write" << "Input/output error" << true;
            QTest::addRow("%s, drain", name) << kind << "drain" << "Input/output error" << true;
        }
        QTest::newRow("Open DMX, break") << Kind::OpenDMX << "break" << "Input/output error" << true;
    }
    void errors_rise_with_their_message()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        QFETCH(bool, port_kept);
        // Maps the row's word to the error field of the log to fill. The pointers go into the log
        // made by init(), and at() throws on a word that is not in the map.
        std::map<QString, std::optional<QString>*> errors{{"open", &log->open_error}, {"write", &log->write_error},
                                                          {"drain", &log->drain_error}, {"break", &log->break_error}};
        *errors.at(failing) = message;
        auto output = driver(kind);
        // Two frames show that the failure is raised each time, and whether the second uses the
        // old port or opens another.
        for (int frame = 0; frame < 2; ++frame) {
            try {
                output->send(ramp());
                // Reached only if send() returned normally; QFAIL then leaves the test function.
                QFAIL("the failure did not rise");
            } catch (const DMXError& error) {
                QCOMPARE(error.message(), message);
            }
        }
        QCOMPARE(output->is_open(), port_kept);
        // A kept port is used again by the next frame; a port that failed to open is tried anew.
        QCOMPARE(log->count("open"), port_kept ? 1 : 2);
        // A write or drain failure comes after the write was attempted, once per frame, so 2. A
        // failed open or break stops the frame before any byte is written, so 0.
        QCOMPARE(log->count("write"), failing == "write" || failing == "drain" ? 2 : 0);
    }

    void a_failed_open_keeps_no_port()
    {
        log->open_error = "Permission denied";
        auto output = driver(Kind::OpenDMX);
        QVERIFY_THROWS_EXCEPTION(DMXError, output->open());
        QVERIFY(!output->is_open());
        // Once the cause is gone, send() opens a port by itself; no new open() is needed after a
        // failure.
        log->open_error.reset();
        output->send(ramp());
        QCOMPARE(log->count("write"), 1);
    }

    void close_never_fails_data() { add_kinds(); }
    void close_never_fails()
    {
        QFETCH(Kind, kind);
        auto output = driver(kind);
        output->close(); // before any open
        output->send(ramp());
        // The failing close is swallowed and the port dropped anyway, so the close after it finds
        // nothing to do and the count stays at 1.
        log->close_error = "Input/output error";
        output->close();
        QVERIFY(!output->is_open());
        output->close(); // twice
        QCOMPARE(log->count("close"), 1);
        log->close_error.reset();
        output->send(ramp()); // a send after close opens a new port
        QCOMPARE(log->count("open"), 2);
        // The log can still be read after the driver is gone because the test shares ownership of
        // it.
        output.reset(); // and destruction closes it
        QCOMPARE(log->events.last(), QStringLiteral("close"));
    }

};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSerialDrivers)
#include "test_serial.moc"
