// dmxcheck in-process, on fakes: the channel-list reader, command lines refused before anything
// opens, each kind of output with the window's lines, holding a look, sweeps and their interruption.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "cli/DmxCheck.h"
#include "config/OutputModes.h"
#include "support/FakeDevices.h"
#include "support/FakeSerial.h"
#include "support/FakeSockets.h"

using namespace std::chrono_literals;
using Levels = std::vector<std::pair<int, int>>;
Q_DECLARE_METATYPE(Levels)

class TestDmxCheck : public QObject {
    Q_OBJECT

    std::shared_ptr<SerialLog> serial;
    std::shared_ptr<UsbLog> usb;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<FakePortLister> ports;
    QStringList out, err;
    QList<std::chrono::milliseconds> waits;
    // The wait that reports an interrupt (counted from 1); 0: never.
    int interrupt_at = 0;
    // The clock that the waits move on; no test sleeps.
    std::chrono::steady_clock::time_point now{};

    int run(const QStringList& arguments)
    {
        Platform platform;
        platform.open_datagram_socket = fake_socket_factory(sockets);
        platform.make_serial_port = fake_serial_factory(serial);
        platform.port_lister = ports;
        platform.usb = std::make_shared<FakeUsbBus>(usb);
        const CheckIo io{[this](const QString& line) { out << line; }, [this](const QString& line) { err << line; },
                         [this](std::chrono::milliseconds duration) {
                             waits << duration;
                             now += duration;
                             return interrupt_at > 0 && waits.size() >= interrupt_at;
                         },
                         [this] { return now; }};
        return run_dmxcheck(arguments, platform, io);
    }

    bool nothing_opened() const { return serial->ports_made == 0 && usb->finds == 0 && sockets->created == 0; }

private slots:
    void init()
    {
        serial = std::make_shared<SerialLog>();
        usb = std::make_shared<UsbLog>();
        sockets = std::make_shared<SocketLog>();
        ports = std::make_shared<FakePortLister>();
        out.clear();
        err.clear();
        waits.clear();
        interrupt_at = 0;
        now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    }

    void channel_lists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<QString>("error");
        QTest::newRow("one") << "7@128" << Levels{{6, 128}} << "";
        QTest::newRow("range and single") << "1-3@255,20@0" << Levels{{0, 255}, {1, 255}, {2, 255}, {19, 0}} << "";
        QTest::newRow("ends and blanks") << " 512@1 , 1-1@255" << Levels{{511, 1}, {0, 255}} << "";
        QTest::newRow("later wins") << "1-2@10,2@20" << Levels{{0, 10}, {1, 10}, {1, 20}} << "";
        QTest::newRow("empty") << " " << Levels{} << "the channel list is empty";
        QTest::newRow("no level") << "5" << Levels{} << "\"5\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL";
        QTest::newRow("two levels") << "5@1@2" << Levels{} << "\"5@1@2\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL";
        QTest::newRow("empty item") << "1@1,,2@2" << Levels{} << "\"\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL";
        QTest::newRow("channel 0") << "0@255" << Levels{} << "channel \"0\" in \"0@255\" is not a channel from 1 to 512";
        QTest::newRow("channel 513") << "1-513@255" << Levels{} << "channel \"513\" in \"1-513@255\" is not a channel from 1 to 512";
        QTest::newRow("backwards") << "9-3@255" << Levels{} << "the range in \"9-3@255\" runs backwards";
        QTest::newRow("level 256") << "1@256" << Levels{} << "level \"256\" in \"1@256\" is not a level from 0 to 255";
        QTest::newRow("negative level") << "1@-1" << Levels{} << "level \"-1\" in \"1@-1\" is not a level from 0 to 255";
        QTest::newRow("words") << "all@full" << Levels{} << "channel \"all\" in \"all@full\" is not a channel from 1 to 512";
    }
    void channel_lists()
    {
        QFETCH(QString, text);
        QFETCH(Levels, levels);
        QFETCH(QString, error);
        try {
            QCOMPARE(parse_channel_levels(text), levels);
            QVERIFY(error.isEmpty());
        } catch (const UsageError& refused) {
            QCOMPARE(refused.message(), error);
        }
    }

    void refused_before_anything_opens_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"blink"} << "unknown command \"blink\"";
        QTest::newRow("unknown option") << QStringList{"set", "--udmx", "--all", "1", "--fast"} << "unknown option \"--fast\"";
        QTest::newRow("two channel lists") << QStringList{"set", "--udmx", "1@1", "2@2"} << "unexpected argument \"2@2\"";
        QTest::newRow("value missing") << QStringList{"set", "--udmx", "--all"} << "--all needs a value";
        QTest::newRow("level out of range") << QStringList{"set", "--udmx", "--all", "300"}
                                            << "--all takes a whole number from 0 to 255, not \"300\"";
        QTest::newRow("channel out of range") << QStringList{"set", "--udmx", "513@1"}
                                              << "channel \"513\" in \"513@1\" is not a channel from 1 to 512";
        QTest::newRow("universe no number") << QStringList{"set", "--artnet", "127.0.0.1", "--universe", "two", "--all", "1"}
                                            << "--universe takes a whole number from 1 to 32768, not \"two\"";
        QTest::newRow("address that does not resolve") << QStringList{"set", "--artnet", "nowhere.invalid", "--all", "1"}
                                                       << "cannot send to \"nowhere.invalid\": ";
        QTest::newRow("no output") << QStringList{"set", "--all", "1"}
                                   << "choose one output: --artnet HOST, --port NAME --mode MODE, --udmx or --device LABEL";
        QTest::newRow("two outputs") << QStringList{"set", "--udmx", "--port", "COM3", "--mode", "generic", "--all", "1"}
                                     << "choose one output: --artnet HOST, --port NAME --mode MODE, --udmx or --device LABEL";
        QTest::newRow("port without mode") << QStringList{"set", "--port", "COM3", "--all", "1"}
                                           << "--port needs --mode open-dmx, enttec-pro or generic";
        QTest::newRow("unknown mode") << QStringList{"set", "--port", "COM3", "--mode", "dmx", "--all", "1"}
                                      << "--mode is open-dmx, enttec-pro or generic, not \"dmx\"";
        QTest::newRow("no levels") << QStringList{"set", "--udmx"}
                                   << "give the levels as --all N or as a channel list such as 1-16@255,20@128";
        QTest::newRow("leave on without hold") << QStringList{"set", "--udmx", "--all", "1", "--leave-on"}
                                               << "--leave-on goes with --hold";
        QTest::newRow("hold of no time") << QStringList{"set", "--udmx", "--all", "1", "--hold", "0"}
                                         << "--hold takes seconds above 0 and up to 86400, not \"0\"";
        QTest::newRow("delay below 10") << QStringList{"sweep", "--udmx", "--delay", "5"}
                                        << "--delay takes a whole number from 10 to 3600000, not \"5\"";
        QTest::newRow("levels for a sweep") << QStringList{"sweep", "--udmx", "--all", "1"} << "levels or --hold does not go with sweep";
        QTest::newRow("output for devices") << QStringList{"devices", "--udmx"} << "an output does not go with devices";
    }
    void refused_before_anything_opens()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QCOMPARE(run(arguments), EXIT_USAGE);
        QVERIFY(out.isEmpty());
        QCOMPARE(err.size(), 2);
        QVERIFY2(err[0].startsWith("dmxcheck: " + error), qPrintable(err[0]));
        QCOMPARE(err[1], QString("Try 'dmxcheck --help'."));
        QVERIFY(nothing_opened());
        QCOMPARE(ports->listings, 0);
    }

    void help_shows_every_option_with_examples()
    {
        QCOMPARE(run({"--help"}), EXIT_DONE);
        const QString help = out.join('\n');
        for (const char* option : {"--json", "--artnet", "--universe", "--port", "--mode", "--udmx", "--device", "--all",
                                   "--hold", "--leave-on", "--delay", "--channels", "--passes", "Examples:"})
            QVERIFY2(help.contains(option), option);
        QVERIFY(nothing_opened());
    }

    void each_output_with_the_windows_lines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("bytes"); // of the one frame written or transferred
        QTest::newRow("Art-Net") << QStringList{"set", "--artnet", "127.0.0.1", "--universe", "3", "--all", "255"}
                                 << QStringList{"Art-Net enabled on 127.0.0.1 (Universe 3)", "ALL ON executed"} << 530;
        QTest::newRow("serial port") << QStringList{"set", "--port", "COM3", "--mode", "open-dmx", "1-2@255,9@7"}
                                     << QStringList{"Open DMX FTDI connected on COM3", "Channel 001 = 255", "Channel 002 = 255",
                                                    "Channel 009 = 7"}
                                     << 513;
        QTest::newRow("device by label, mode by hand")
            << QStringList{"set", "--device", "[/dev/ttyUSB0] FT232R USB UART (FTDI (Open DMX / Pro))", "--mode", "enttec-pro",
                           "--all", "128"}
            << QStringList{"Enttec DMX USB Pro connected on /dev/ttyUSB0", "All channels = 128"} << 518;
        QTest::newRow("uDMX") << QStringList{"set", "--udmx", "--all", "0"}
                              << QStringList{"uDMX (Anyma) connected successfully via Native USB", "ALL OFF executed"} << 512;
    }
    void each_output_with_the_windows_lines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        QFETCH(int, bytes);
        ports->ports = {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001"}};
        usb->attached = 1;
        QCOMPARE(run(arguments), EXIT_DONE);
        QCOMPARE(out, lines);
        QVERIFY(err.isEmpty());
        std::vector<std::vector<std::uint8_t>> frames = sockets->datagrams;
        frames.insert(frames.end(), serial->writes.begin(), serial->writes.end());
        for (const UsbTransfer& transfer : usb->transfers)
            frames.push_back(transfer.data);
        QCOMPARE(int(frames.size()), 1);
        QCOMPARE(int(frames[0].size()), bytes);
        if (!sockets->datagrams.empty())
            QCOMPARE(int(frames[0][14]), 2); // universe 3
        if (bytes == 513)
            QCOMPARE((std::vector<int>{frames[0][0], frames[0][1], frames[0][2], frames[0][3], frames[0][9]}),
                     (std::vector<int>{0, 255, 255, 0, 7}));
    }

    void output_errors_exit_1_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("port refuses") << QStringList{"set", "--port", "COM3", "--mode", "generic", "--all", "255"}
                                      << "Error initializing controller: Permission denied";
        QTest::newRow("no uDMX") << QStringList{"set", "--udmx", "--all", "255"}
                                 << "Error initializing controller: uDMX device (0x16c0:0x05dc) not detected";
        QTest::newRow("no such device") << QStringList{"set", "--device", "[COM9] nothing", "--all", "1"}
                                        << "Error initializing controller: no device \"[COM9] nothing\" found (dmxcheck devices lists them)";
    }
    void output_errors_exit_1()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        serial->open_error = "Permission denied";
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{error});
        QVERIFY(serial->writes.empty() && usb->transfers.empty());
    }

    void a_failing_frame_exits_1()
    {
        serial->write_error = "Input/output error";
        QCOMPARE(run({"set", "--port", "COM3", "--mode", "open-dmx", "5@5"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"Error sending DMX: Input/output error"});
        QCOMPARE(out, QStringList{"Open DMX FTDI connected on COM3"});
    }

    void devices_as_text_and_json()
    {
        ports->ports = {{"COM3", "USB Serial Port", "FTDI", "USB VID:PID=0403:6001"}, {"COM4", "", "", "n/a"}};
        usb->attached = 1;
        QCOMPARE(run({"devices"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{"[COM3] USB Serial Port (FTDI (Open DMX / Pro))\tCOM3\tOpen DMX (FTDI Direct BREAK 250k)",
                                   "[COM4] Unknown Serial Port (Serial COM)\tCOM4\tOpen DMX (FTDI Direct BREAK 250k)",
                                   "[USB] Anyma uDMX Controller (Native USB)\tuDMX\tuDMX (Anyma Native USB)"}));
        out.clear();
        QCOMPARE(run({"devices", "--json"}), EXIT_DONE);
        QCOMPARE(out.size(), 1);
        const QJsonArray list = QJsonDocument::fromJson(out[0].toUtf8()).array();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[2].toObject()["type"].toString(), QString("UDMX"));
        QCOMPARE(list[0].toObject()["port"].toString(), QString("COM3"));
        QVERIFY(serial->ports_made == 0 && usb->transfers.empty()); // listing opens nothing

        ports->fail_after = 0;
        usb->attached = 0;
        out.clear();
        err.clear();
        QCOMPARE(run({"devices"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, (QStringList{"Error scanning COM ports: Access is denied", "No USB DMX devices found"}));
    }

    void hold_keeps_the_line_alive_then_switches_off_data()
    {
        QTest::addColumn<bool>("leave_on");
        QTest::newRow("then all off") << false;
        QTest::newRow("left on") << true;
    }
    void hold_keeps_the_line_alive_then_switches_off()
    {
        QFETCH(bool, leave_on);
        QStringList arguments{"set", "--port", "COM3", "--mode", "generic", "1@200", "--hold", "2"};
        if (leave_on)
            arguments << "--leave-on";
        QCOMPARE(run(arguments), EXIT_DONE);
        // The look at 0 s, kept alive at 0.8 s and 1.6 s, then (unless left on) all off at 2 s.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{800ms, 800ms, 400ms}));
        const auto& frames = serial->writes;
        QCOMPARE(int(frames.size()), leave_on ? 3 : 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(int(frames[std::size_t(i)][1]), 200);
        QCOMPARE(int(frames.back()[1]), leave_on ? 200 : 0);
        QCOMPARE(out.last(), leave_on ? QString("Channel 001 = 200") : QString("ALL OFF executed"));
        // A line that needs breaks goes dark once nothing sends them: said when it is left on.
        QCOMPARE(err.size(), leave_on ? 1 : 0);
        if (leave_on)
            QVERIFY(err[0].startsWith("Note: this output needs frames to stay lit"));
    }

    void a_look_left_on_an_interface_that_holds_it_says_nothing_more()
    {
        usb->attached = 1;
        QCOMPARE(run({"set", "--udmx", "--all", "9", "--hold", "5", "--leave-on"}), EXIT_DONE);
        QCOMPARE(waits, QList<std::chrono::milliseconds>{5000ms}); // one wait, no keep-alive
        QVERIFY(err.isEmpty());
        QCOMPARE(int(usb->transfers.size()), 1);
    }

    void art_net_hold_keeps_the_node_alive_every_4_seconds()
    {
        interrupt_at = 2; // the operator stops it during the second wait
        QCOMPARE(run({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "60"}), EXIT_INTERRUPTED);
        QCOMPARE(waits.first(), std::chrono::milliseconds(4000));
        QCOMPARE(out.last(), QString("ALL OFF executed")); // an interrupted hold still ends dark
        QCOMPARE(int(sockets->datagrams.size()), 3);        // the look, one keep-alive, all off
        QCOMPARE(int(sockets->datagrams.back()[18]), 0);
    }

    // A slow sweep on a line that needs breaks: the step's frame is repeated within each step.
    void a_slow_sweep_keeps_the_line_alive()
    {
        QCOMPARE(run({"sweep", "--port", "COM3", "--mode", "open-dmx", "--channels", "7-8", "--delay", "2000"}), EXIT_DONE);
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{800ms, 800ms, 400ms, 800ms, 800ms, 400ms}));
        QCOMPARE(int(serial->writes.size()), 7); // two steps of three frames, then all off
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(serial->writes[std::size_t(i)][7]), 255);
            QCOMPARE(int(serial->writes[std::size_t(3 + i)][8]), 255);
        }
        QCOMPARE(out.size(), 4); // the connected line, two steps, all off: keep-alives are quiet
    }

    void a_failed_keep_alive_ends_the_hold_with_its_error()
    {
        serial->write_error = "Input/output error";
        serial->write_error_from = 2; // the adapter is pulled after the first frame
        QCOMPARE(run({"set", "--port", "COM3", "--mode", "generic", "--all", "7", "--hold", "10"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(waits, QList<std::chrono::milliseconds>{800ms});
        QCOMPARE(out.last(), QString("All channels = 7"));
        QCOMPARE(err, QStringList{"Error sending DMX: Input/output error"});
    }

    void sweep_steps_then_switches_off()
    {
        QCOMPARE(run({"sweep", "--port", "COM3", "--mode", "open-dmx", "--channels", "5-6", "--passes", "2", "--delay", "40"}),
                 EXIT_DONE);
        QCOMPARE(out, (QStringList{"Open DMX FTDI connected on COM3", "Channel 005 = 255", "Channel 006 = 255",
                                   "Channel 005 = 255", "Channel 006 = 255", "ALL OFF executed"}));
        QCOMPARE(waits, (QList<std::chrono::milliseconds>(4, std::chrono::milliseconds(40))));
        QCOMPARE(int(serial->writes.size()), 5);
        QCOMPARE(int(serial->writes[1][6]), 255); // channel 6 alone
        QCOMPARE(int(std::count(serial->writes[1].begin(), serial->writes[1].end(), 255)), 1);
        QVERIFY(std::all_of(serial->writes.back().begin(), serial->writes.back().end(), [](auto level) { return level == 0; }));
    }

    void interrupted_sweep_still_ends_dark()
    {
        interrupt_at = 3;
        usb->attached = 1;
        QCOMPARE(run({"sweep", "--udmx", "--delay", "5000"}), EXIT_INTERRUPTED);
        QCOMPARE(out.mid(1), (QStringList{"Channel 001 = 255", "Channel 002 = 255", "Channel 003 = 255", "ALL OFF executed"}));
    }
};

QTEST_GUILESS_MAIN(TestDmxCheck)
#include "test_dmxcheck.moc"
