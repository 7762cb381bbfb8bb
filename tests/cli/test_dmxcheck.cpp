// dmxcheck in-process, on fakes: the channel-list reader, command lines refused before anything
// opens, each kind of output with the window's lines, holding a look, sweeps and their interruption.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "cli/DmxCheck.h"
#include "monitor/ArtNetDiscovery.h"
#include "config/OutputModes.h"
#include "support/ArtPollReplies.h"
#include "support/FakeDevices.h"
#include "support/FakeInterfaces.h"
#include "support/FakeResolver.h"
#include "support/FakeSerial.h"
#include "support/FakeSockets.h"
#include "support/RdmLineFakes.h"
#include "support/WireFakes.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/SacnPacket.h"
#include "monitor/Snapshot.h"
#include "capture/Capture.h"
#include "capture/CaptureWriter.h"
#include "capture/Pcapng.h"
#include "platform/PcapFile.h"
#include <QTemporaryDir>
#include "protocol/UniverseIdPattern.h"
#include "protocol/EnttecProMessages.h"

#include <atomic>
#include <thread>
#include <tuple>
#include "support/FakeClock.h"
#include "support/FakeMachine.h"

using namespace std::chrono_literals;
using Levels = std::vector<std::pair<int, int>>;
// Feeds command lines to run_dmxcheck and checks what was printed, how long it waited, what
// reached the fake ports and sockets, and the exit status. A test sets up the fakes and switches,
// calls run(), then reads the records left behind; rows from the _data functions feed many tests.
// Time is simulated: a wait moves the clock and the fake timers on, and the `meanwhile` hook plays
// the outside world just before, such as incoming packets or a pulled adapter. init() renews the
// state before a test; one that runs the command twice clears or renews the records in between.
Q_DECLARE_METATYPE(Levels)
Q_DECLARE_METATYPE(Interruption)

class TestDmxCheck : public QObject {
    Q_OBJECT

    std::shared_ptr<SerialLog> serial;
    // This log and the fakes down to `listener` are replaced by init(), so a test that calls
    // init() halfway starts its second run with empty records. References into the old records
    // must be done with by then.
    std::shared_ptr<UsbLog> usb;
    std::shared_ptr<SocketLog> sockets;
    std::shared_ptr<FakePortLister> ports;
    std::shared_ptr<FakeResolver> resolver;
    std::shared_ptr<FakeDeviceWatcher> watcher;
    std::shared_ptr<ListenerLog> listener;
    // Made once with the test object and not renewed by init(): universes set on it stay for the
    // tests that run later, and its frames pile up until a test clears them.
    std::shared_ptr<FakeOlaDaemon> ola = std::make_shared<FakeOlaDaemon>();
    // Runs at each wait and check, before it answers: what happens meanwhile.
    std::function<void()> meanwhile;
    // The lines of both streams pile up over the runs of one test, so a test that calls run()
    // again clears them first or calls init().
    QStringList out, err;
    // Every stderr line of the test function's runs, for the one rule that holds for them all.
    QStringList stderr_seen;
    // The waits that took time; a wait of 0 only asks whether the run was ended meanwhile.
    QList<std::chrono::milliseconds> waits;
    // Waits of zero length are counted here, apart from `waits`, so that a test comparing `waits`
    // sees just the times the command let pass.
    int checks = 0;
    // The timed wait that reports `reason` (counted from 1), and every wait and check after it;
    // 0: none. With `ended_from_start`, every one does.
    int interrupt_at = 0;
    // Unlike `interrupt_at`, which needs a timed wait to have begun, this makes the zero-length
    // checks report `reason` too, so a run can be ended before its first frame goes out.
    bool ended_from_start = false;
    // A signal from another thread: every wait and check from then on reports `reason`.
    std::atomic<bool> signalled{false};
    // The serial ports the run opens; empty: recording fakes on `serial`.
    SerialPortFactory serial_ports;
    // What an ended wait answers. The exit status follows from it: tests compare the status with
    // this value as a number, 130 for Interrupt.
    Interruption reason = Interruption::Interrupt;
    // The clock that the waits move on; no test sleeps. With `hand_over`, each wait also runs what
    // other threads have posted to this one by then, as the program's waits do.
    std::chrono::steady_clock::time_point now{};
    // Off by default, so that a run does not depend on events other threads have posted; the test
    // of a widget's DMX input turns it on, as its frames come from a reader thread.
    bool hand_over = false;
    // The timers of the machine's event loop: they fire as the run's waits pass, so that a timer
    // that polls or sends behind the run's back shows.
    std::shared_ptr<FakeClock> timers = std::make_shared<FakeClock>();
    // Passed to the command in CheckIo. It is apart from `with_progress`: the progress tests leave
    // it false, and the test of the fresh line after an interrupt sets it alone.
    bool terminal = false;
    bool only_loopback = false; // the machine's only card up is the loopback
    // Empty means that the system does not say. Set it before run(), which copies it into the
    // interface table it builds.
    std::optional<long long> eth0_speed; // what the system says of eth0's link
    // stderr is a terminal: the progress shown there, in order.
    bool with_progress = false;
    // An empty entry means that the progress line was cleared, which tests expect before the
    // closing lines are printed.
    QStringList progress;

    // Runs one command line and returns its exit status. A new FakeMachine is put together for
    // each call around the shared fakes, so their records outlive the call and can be read
    // afterwards. It clears nothing itself: output, waits and clock go on from where the last call
    // left them.
    int run(const QStringList& arguments)
    {
        // The interface fake is made anew here and kept nowhere else, so a test can shape the
        // cards just through `eth0_speed` and `only_loopback`, set before the call.
        FakeMachine machine{sockets, listener, serial, usb, ports, watcher, resolver, std::make_shared<FakeInterfaces>(), ola, timers};
        // The one card has a mask of 255.255.255.0. Several tests rest on this row: its address is
        // the one that --via refusals and hints list, and its broadcast address is where a poll
        // for nodes goes.
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00, false, true, 0, eth0_speed}};
        // The loopback takes the place of eth0 rather than standing beside it, so a command that
        // needs a real card finds none.
        if (only_loopback)
            machine.cards->table = {{"lo", 0x7F000001, 0xFF000000, true}};
        Platform platform = machine.platform();
        platform.ui_dispatcher = nullptr; // dmxcheck has no window, and its outputs send from threads of their own
        platform.output_threads = true;
        platform.host_info = nullptr;
        if (serial_ports)
            platform.make_serial_port = serial_ports;
        // The callbacks are, in order, a line for stdout, a line for stderr, a wait and the clock.
        // A stderr line goes into two lists because tests clear `err` between runs, while
        // `stderr_seen` must keep the line for the check in cleanup().
        CheckIo io{[this](const QString& line) { out << line; }, [this](const QString& line) {
                             err << line;
                             stderr_seen << line;
                         },
                         [this](std::chrono::milliseconds duration) {
                             // The hook runs before the wait is recorded and before the clock
                             // moves, so `waits.size()` read inside it counts the waits already
                             // over: 0 during the first timed wait, 1 during the second.
                             if (meanwhile)
                                 meanwhile();
                             // Recorded as asked for, before it is known whether the wait is
                             // ended, so an interrupted wait stands in the list with its full
                             // length.
                             if (duration.count() > 0)
                                 waits << duration;
                             else
                                 ++checks;
                             // Comes after the hook, so that events a reader thread posted while
                             // the hook waited for it are delivered within this same wait.
                             if (hand_over)
                                 QCoreApplication::processEvents();
                             // The whole wait passes at once, so the time after it is exact: a
                             // wait of 800 ms from 0 ends at 800 ms, with no lateness for a test
                             // to allow for.
                             now += duration;
                             // The clock has moved by now, so a timer that fires here sees the
                             // time at the end of the wait.
                             timers->advance(duration);
                             // Worked out after the wait was counted: with `interrupt_at` 2 the
                             // first wait returns None, the second reports `reason`, and so do the
                             // checks that follow, since the count never falls within a run.
                             const bool ended = ended_from_start || signalled ||
                                                (interrupt_at > 0 && waits.size() >= interrupt_at);
                             return ended ? reason : Interruption::None;
                         },
                         [this] { return now; }, terminal, nullptr, nullptr};
        // Set only on request; the other tests see a run without a progress display, and their
        // expected waits hold for that case. With it, long waits are cut into shorter ones to keep
        // the display moving.
        if (with_progress)
            io.progress = [this](const QString& text) { progress << text; };
        return run_dmxcheck(arguments, platform, io);
    }

    // The one JSON value an error leaves on stdout, written out by hand: {"error":"…","exit":N}.
    static QString error_object(QString message, int status)
    {
        // The backslashes are doubled before the quotes are escaped. The other way round, the
        // backslash put before a quote would be doubled as well, and the expected text would no
        // longer be valid JSON.
        message.replace("\\", "\\\\").replace("\"", "\\\"");
        // The second arg() also looks through the message put in by the first, so a message
        // holding a place marker such as %1 would be changed. The expected errors hold none.
        return QStringLiteral("{\"error\":\"%1\",\"exit\":%2}").arg(message).arg(status);
    }

    // At each wait, Console A (10.0.0.5) sends each of `universes` the levels `levels` holds then,
    // its sequence one on each time; `before` may change them first.
    void console_sends(std::vector<int> universes, const std::vector<std::uint8_t>& levels,
                       std::function<void(std::uint8_t sequence)> before = {})
    {
        // The packet and the sequence are shared pointers because the hook is stored in
        // `meanwhile` and used long after this function has returned.
        auto packet = std::make_shared<SacnPacket>(SacnSource{[] {
                                                                   // The lambda is called on the spot to give a filled
                                                                   // identifier as a value, as fill() returns none. The
                                                                   // same byte all through is what shows up as
                                                                   // abababab-abab-abab-abab-abababababab in listings.
                                                                   SacnCid cid;
                                                                   cid.fill(0xAB);
                                                                   return cid;
                                                               }(),
                                                               "Console A"},
                                                   100);
        auto sequence = std::make_shared<std::uint8_t>(0);
        // `levels` is captured by reference: the caller's vector must live until the run is over,
        // and what the caller writes into it later is what goes out. The list of universes is
        // captured as a copy.
        meanwhile = [this, universes, &levels, before, packet, sequence] {
            // Before the command listens and after it has let go there is no one to hear. The
            // sequence does not move then, so the first frame heard carries sequence 0.
            if (!listener->current)
                return;
            // Given the number about to be sent, so a test can make the levels tell which frame
            // they belong to.
            if (before)
                before(*sequence);
            // The universes share the sequence number of this wait, one frame for each of them.
            for (const int universe : universes) {
                const auto& bytes = packet->encode(universe, *sequence, 0, levels);
                listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            }
            // Moves once per wait, not per universe. As an 8-bit number it goes from 255 back to
            // 0, as sACN sequence numbers do.
            ++*sequence;
        };
    }

    // Looks at serial ports made, USB searches and sockets created. A listing of the serial ports
    // does not count here, so a test that forbids that too checks `listings` itself.
    bool nothing_opened() const { return serial->ports_made == 0 && usb->finds == 0 && sockets->created == 0; }

private slots:
    // Qt Test calls this before each test function and each data row; some tests also call it by
    // hand between two runs. `stderr_seen` is left alone, so that cleanup() still sees the lines
    // of a run made before such a call.
    void init()
    {
        serial = std::make_shared<SerialLog>();
        usb = std::make_shared<UsbLog>();
        sockets = std::make_shared<SocketLog>();
        ports = std::make_shared<FakePortLister>();
        resolver = std::make_shared<FakeResolver>();
        watcher = std::make_shared<FakeDeviceWatcher>();
        listener = std::make_shared<ListenerLog>();
        // The last test's hook may hold references to that test's local variables, which are gone
        // by now, so it must not be called again.
        meanwhile = nullptr;
        eth0_speed.reset();
        out.clear();
        err.clear();
        waits.clear();
        checks = 0;
        interrupt_at = 0;
        ended_from_start = false;
        signalled = false;
        serial_ports = nullptr;
        hand_over = false;
        terminal = false;
        only_loopback = false;
        with_progress = false;
        progress.clear();
        reason = Interruption::Interrupt;
        // The clock starts an hour after its epoch, so a default time point of zero lies well in
        // the past instead of being the start of the run.
        now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        // A new clock drops timers that an earlier run left behind; they would otherwise fire in
        // the waits of this one.
        timers = std::make_shared<FakeClock>();
    }
    // One prefix on every line stderr carries, whatever the line: a script finds them all by it.
    void cleanup()
    {
        // The list is emptied as it is taken. A failing check returns at once, and without the
        // exchange the same line would be reported again for the rows that follow.
        for (const QString& line : std::exchange(stderr_seen, {}))
            QVERIFY2(line.startsWith("dmxcheck: "), qPrintable(line));
    }

    // Expected channels are counted from 0 while the text counts from 1, so 7@128 becomes {6,
    // 128}. A refused row expects no levels and the exact message.
    void channel_lists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<QString>("error");
        QTest::newRow("one") << "7@128" << Levels{{6, 128}} << "";
        // A range and a single channel in one list; channel 20 at level 0 is kept as an entry, for
        // a level of 0 is a level to set and not an absence.
        QTest::newRow("range and single") << "1-3@255,20@0" << Levels{{0, 255}, {1, 255}, {2, 255}, {19, 0}} << "";
        // The result is sorted by channel and not in the order typed: 512@1 comes first in the
        // text and last in the result. 1-1 is a valid range of one channel.
        QTest::newRow("ends and blanks, by channel") << " 512@1 , 1-1@255" << Levels{{0, 255}, {511, 1}} << "";
        // The items are applied from left to right. Channels 1 to 3 get 10, then channel 2 gets 20
        // and channel 1 gets 0, which leaves 0, 20, 10, each channel listed once.
        QTest::newRow("later wins, once") << "1-3@10,2@20,1@0" << Levels{{0, 0}, {1, 20}, {2, 10}} << "";
        QTest::newRow("empty") << " " << Levels{} << "the channel list is empty";
        QTest::newRow("no level") << "5" << Levels{} << "\"5\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL";
        QTest::newRow("two levels") << "5@1@2" << Levels{} << "\"5@1@2\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL";
        // An empty item is refused instead of skipped, and the message quotes the whole list, as
        // there is no item to quote.
        QTest::newRow("empty item") << "1@1,,2@2" << Levels{} << "the channel list \"1@1,,2@2\" has an empty item between two commas";
        QTest::newRow("channel 0") << "0@255" << Levels{} << "channel \"0\" in \"0@255\" is not a channel from 1 to 512";
        // Just the end of the range is out of bounds; the message names that number as well as the
        // item it stands in.
        QTest::newRow("channel 513") << "1-513@255" << Levels{} << "channel \"513\" in \"1-513@255\" is not a channel from 1 to 512";
        QTest::newRow("backwards") << "9-3@255" << Levels{} << "the range in \"9-3@255\" runs backwards";
        QTest::newRow("level 256") << "1@256" << Levels{} << "level \"256\" in \"1@256\" is not a level from 0 to 255";
        // The dash after the @ belongs to the level and does not make a range, so the complaint is
        // about the level.
        QTest::newRow("negative level") << "1@-1" << Levels{} << "level \"-1\" in \"1@-1\" is not a level from 0 to 255";
        QTest::newRow("words") << "all@full" << Levels{} << "channel \"all\" in \"all@full\" is not a channel from 1 to 512";
    }
    // Either the levels match and no error was expected, or the parser throws and its message is
    // compared. Both halves are needed, as one row fills in just one of the two columns.
    void channel_lists()
    {
        QFETCH(QString, text);
        QFETCH(Levels, levels);
        QFETCH(QString, error);
        try {
            // A refused row has empty expected levels, so a list wrongly taken fails here, and one
            // read as empty fails at the check below.
            QCOMPARE(parse_channel_levels(text), levels);
            QVERIFY(error.isEmpty());
        } catch (const UsageError& refused) {
            // Compared even when the row expects no error: `error` is then empty, and the test
            // fails showing the message that was thrown.
            QCOMPARE(refused.message(), error);
        }
    }

    // A blank typed around a value (a quoted " 5", "1-16@255, 20@128") is read alike in every option.
    void blanks_around_values_are_read_alike()
    {
        // Covers values read in different ways: a universe, a ranged number, a level and a time in
        // seconds, where 1.5 becomes 1500 ms.
        const CheckArguments set = read_check_arguments({"set", "--sacn", " 2", "--priority", "7 ", "--all", " 5", "--hold", " 1.5"});
        QCOMPARE(set.sacn, std::optional<int>(2));
        QCOMPARE(set.priority, 7);
        QCOMPARE(set.all, std::optional<int>(5));
        QCOMPARE(set.hold, std::optional<std::chrono::milliseconds>(1500ms));
        // An address, a universe, a range and a delay, each with blanks. In "--passes= 2" the
        // blank follows the equals sign, so the joined form must be trimmed as the separate one
        // is.
        const CheckArguments sweep = read_check_arguments({"sweep", "--artnet", " 127.0.0.1 ", "--universe", " 3", "--channels",
                                                           " 3-4 ", "--delay", "20 ", "--passes= 2"});
        QCOMPARE(sweep.artnet, QString("127.0.0.1"));
        QCOMPARE(sweep.universe, 3);
        QCOMPARE(std::pair(sweep.first_channel, sweep.last_channel), std::pair(3, 4));
        QCOMPARE(sweep.delay, 20ms);
        QCOMPARE(sweep.passes, 2);
        // Here a blank stands inside an item, between the @ and the level, as well as before an
        // item; both are passed over.
        QCOMPARE(read_check_arguments({"set", "--udmx", "1-2@255, 3@ 128"}).levels, (Levels{{0, 255}, {1, 255}, {2, 128}}));
        const CheckArguments serial = read_check_arguments({"set", "--port", " /dev/ttyUSB0 ", "--mode", "open-dmx ", "--all", "1"});
        QCOMPARE(serial.port, QString("/dev/ttyUSB0"));
        QVERIFY(serial.mode == DriverModeId::OpenDmx);
        // Just the ends are trimmed: the blank inside the label must stay, as a device is found by
        // its whole label.
        QCOMPARE(read_check_arguments({"sweep", "--device", " [COM3] Pro "}).device, QString("[COM3] Pro"));
    }

    // A row is a command line and the message expected after the common prefix. All rows are usage
    // errors, found before a port, socket or USB device is touched, so no fake needs setting up
    // for them.
    void refused_before_anything_opens_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"blink"} << "unknown command blink";
        // A near miss gets a suggestion; "blink" in the row above is not close enough to a command
        // and gets none.
        QTest::newRow("a command mistyped") << QStringList{"sweap", "--udmx"} << "unknown command sweap; did you mean sweep?";
        QTest::newRow("an option begun") << QStringList{"set", "--artnet", "10.0.0.5", "--univ", "2", "--all", "1"}
                                         << "unknown option --univ; did you mean --universe?";
        QTest::newRow("an option mistyped") << QStringList{"sweep", "--udmx", "--dealy", "50"} << "unknown option --dealy; did you mean --delay?";
        // A switch is refused a value even when it could be read as a yes, so --leave-on=no cannot
        // pass for turning the option on.
        QTest::newRow("a value for a switch") << QStringList{"set", "--udmx", "--all", "1", "--leave-on=yes"} << "--leave-on takes no value";
        QTest::newRow("an empty value after =") << QStringList{"set", "--udmx", "--all="} << "--all needs a value";
        QTest::newRow("unknown option") << QStringList{"set", "--udmx", "--all", "1", "--fast"} << "unknown option --fast";
        QTest::newRow("value missing") << QStringList{"set", "--udmx", "--all"} << "--all needs a value";
        QTest::newRow("level out of range") << QStringList{"set", "--udmx", "--all", "300"}
                                            << "--all takes a whole number from 0 to 255, not \"300\"";
        QTest::newRow("channel out of range") << QStringList{"set", "--udmx", "513@1"}
                                              << "channel \"513\" in \"513@1\" is not a channel from 1 to 512";
        // The upper bound is 32768 since an Art-Net Port-Address has 15 bits and universes are
        // counted from 1 here: Port-Address 0 is universe 1.
        QTest::newRow("universe no number") << QStringList{"set", "--artnet", "127.0.0.1", "--universe", "two", "--all", "1"}
                                            << "--universe takes a whole number from 1 to 32768, not \"two\"";
        QTest::newRow("dotted, no address") << QStringList{"set", "--artnet", "999.1.1.1", "--all", "1"}
                                            << "--artnet \"999.1.1.1\" is not an IPv4 address";
        QTest::newRow("dotted, no address, quoted with a blank") << QStringList{"set", "--artnet", " 999.1.1.1", "--all", "1"}
                                                                << "--artnet \"999.1.1.1\" is not an IPv4 address";
        // The word after --artnet starts with dashes, so it is read as the next option and the
        // value counts as missing, instead of "--universe" becoming a host name.
        QTest::newRow("option where a value goes") << QStringList{"set", "--artnet", "--universe", "2", "--all", "1"}
                                                   << "--artnet needs a value";
        // An empty value is answered as a missing one, which keeps it from being looked up as a
        // host name.
        QTest::newRow("blank host") << QStringList{"set", "--artnet", "", "--all", "1"} << "--artnet needs a value";
        QTest::newRow("blank port") << QStringList{"set", "--port", " ", "--mode", "generic", "--all", "1"}
                                    << "--port needs a value";
        QTest::newRow("blank device") << QStringList{"set", "--device", "", "--all", "1"} << "--device needs a value";
        QTest::newRow("blank channels") << QStringList{"sweep", "--udmx", "--channels", ""} << "--channels needs a value";
        QTest::newRow("blank channel list") << QStringList{"set", "--udmx", ""} << "the channel list is empty";
        QTest::newRow("output twice") << QStringList{"set", "--artnet", "127.0.0.1", "--artnet", "127.0.0.2", "--all", "1"}
                                      << "--artnet is given twice";
        // A repeated option is refused, not settled by the last one. Within one channel list it is
        // different: there a later item overrides an earlier one.
        QTest::newRow("levels twice") << QStringList{"set", "--udmx", "--all", "255", "--all", "0"} << "--all is given twice";
        QTest::newRow("sACN universe 0") << QStringList{"set", "--sacn", "0", "--all", "1"}
                                         << "--sacn takes a whole number from 1 to 63999, not \"0\"";
        QTest::newRow("sACN universe 64000") << QStringList{"sweep", "--sacn", "64000"}
                                             << "--sacn takes a whole number from 1 to 63999, not \"64000\"";
        QTest::newRow("sACN set, a part empty") << QStringList{"set", "--sacn", "1-4,,10", "--all", "1"}
                                                << "--sacn \"1-4,,10\" has an empty part: separate universes with one comma, such as 1-4,10";
        // The message offers the range turned round; the command does not swap the ends by itself.
        QTest::newRow("sACN set, downwards") << QStringList{"sweep", "--sacn", "4-1"} << "--sacn \"4-1\" runs downwards: write the lower universe first, 1-4";
        // Only the upper end is outside, so 64010 is named, with the part of the set it was found
        // in.
        QTest::newRow("sACN set past the range") << QStringList{"set", "--sacn", "63990-64010", "--all", "1"}
                                                 << "--sacn takes universes from 1 to 63999, not 64010 (in \"63990-64010\")";
        // The pattern fills the frame itself, so levels given beside it would contradict it.
        QTest::newRow("pattern with levels") << QStringList{"set", "--sacn", "1", "--pattern", "universe-id", "--all", "5"}
                                             << "--pattern universe-id takes the place of the levels: give it alone, without --all or a list";
        QTest::newRow("pattern over a port") << QStringList{"set", "--port", "/dev/ttyUSB0", "--mode", "open-dmx", "--pattern", "universe-id"}
                                             << "--pattern universe-id goes over --sacn, --artnet or --ola: the universes it names are theirs";
        QTest::newRow("pattern unknown") << QStringList{"set", "--sacn", "1", "--pattern", "rainbow"} << "--pattern is universe-id, not \"rainbow\"";
        QTest::newRow("across without a set") << QStringList{"sweep", "--sacn", "3", "--across", "in-turn"}
                                              << "--across goes with a set of universes, such as --sacn 1-4";
        QTest::newRow("across, a way unknown") << QStringList{"sweep", "--sacn", "1-3", "--across", "sideways"}
                                               << "--across is together or in-turn, not \"sideways\"";
        // The refusal prints the set as the command understood it: 1 and 2 typed apart are shown
        // as the range 1-2.
        QTest::newRow("rdm, an OLA set") << QStringList{"rdm", "discover", "--ola", "1,2"} << "RDM goes to one universe: --ola 1, not 1-2";
        QTest::newRow("loop, a set") << QStringList{"loop", "--sacn", "1-3", "--in", "sacn:1"}
                                     << "the loop test sends to one universe: --sacn 1, not 1-3";
        // 2 and 4 are not neighbours, so they stay apart in the message, unlike the 1 and 2 of the
        // row for an OLA set.
        QTest::newRow("loop, an Art-Net set") << QStringList{"loop", "--artnet", "127.0.0.1", "--universe", "2,4", "--in", "artnet:2"}
                                              << "the loop test sends to one universe: --universe 2, not 2, 4";
        QTest::newRow("rdm, an Art-Net set") << QStringList{"rdm", "discover", "--artnet", "10.0.0.5", "--universe", "1-2"}
                                             << "RDM goes to one universe of a node: --universe 1, not 1-2";
        QTest::newRow("receiver no address") << QStringList{"set", "--sacn", "1", "--to", "10.0.0.300", "--all", "1"}
                                             << "--to \"10.0.0.300\" is not an IPv4 address";
        QTest::newRow("interface no address") << QStringList{"set", "--sacn", "1", "--via", "eth0", "--all", "1"}
                                              << "--via \"eth0\" is not an IPv4 address";
        QTest::newRow("priority 201") << QStringList{"set", "--sacn", "1", "--priority", "201", "--all", "1"}
                                      << "--priority takes a whole number from 0 to 200, not \"201\"";
        // The three options are refused as a group with one text, whichever of them was given.
        QTest::newRow("receiver without sACN") << QStringList{"set", "--udmx", "--to", "10.0.0.5", "--all", "1"}
                                               << "--to, --via and --priority go with --sacn";
        // A single receiver and a card for the multicast group are two ways to send, and the
        // command does not pick one for the user.
        QTest::newRow("receiver and interface") << QStringList{"set", "--sacn", "1", "--to", "10.0.0.5", "--via", "10.0.0.2", "--all", "1"}
                                                << "--to sends to one receiver, --via to the multicast group: choose one";
        QTest::newRow("no time to wait") << QStringList{"nodes", "--wait", "0"} << "--wait takes seconds above 0 and up to 60, not \"0\"";
        // An option known to the program can still be wrong for this command; the message names
        // the command, unlike the one for an unknown option.
        QTest::newRow("levels for nodes") << QStringList{"nodes", "--all", "1"} << "--all does not go with nodes";
        QTest::newRow("universe without Art-Net") << QStringList{"set", "--udmx", "--universe", "2", "--all", "1"}
                                                  << "--universe goes with --artnet";
        // Given at the value it would have anyway, an option for another output is refused all the same.
        QTest::newRow("universe 1 with sACN") << QStringList{"set", "--sacn", "5", "--universe", "1", "--all", "1"}
                                              << "--universe goes with --artnet";
        QTest::newRow("default priority with Art-Net") << QStringList{"set", "--artnet", "10.0.0.5", "--priority", "100", "--all", "1"}
                                                       << "--to, --via and --priority go with --sacn";
        QTest::newRow("an interface with Art-Net") << QStringList{"sweep", "--artnet", "10.0.0.5", "--via", "10.0.0.2"}
                                                   << "--to, --via and --priority go with --sacn";
        QTest::newRow("a mode with uDMX") << QStringList{"set", "--udmx", "--mode", "open-dmx", "--all", "1"}
                                          << "--mode goes with --port or --device";
        // One text serves for no output and for two, so the rows below that differ only in this
        // share it, as does the later one with OLA and Art-Net.
        const QString choose = "choose one output: --artnet HOST, --sacn UNIVERSE, --port NAME --mode MODE, --udmx, --device LABEL or --ola UNIVERSE";
        QTest::newRow("no output") << QStringList{"set", "--all", "1"} << choose;
        QTest::newRow("two outputs") << QStringList{"set", "--udmx", "--port", "COM3", "--mode", "generic", "--all", "1"} << choose;
        QTest::newRow("Art-Net and sACN") << QStringList{"set", "--artnet", "127.0.0.1", "--sacn", "1", "--all", "1"} << choose;
        QTest::newRow("port without mode") << QStringList{"set", "--port", "COM3", "--all", "1"}
                                           << "--port needs --mode open-dmx, enttec-pro or generic";
        QTest::newRow("unknown mode") << QStringList{"set", "--port", "COM3", "--mode", "dmx", "--all", "1"}
                                      << "--mode is open-dmx, enttec-pro or generic, not \"dmx\"";
        QTest::newRow("no levels") << QStringList{"set", "--udmx"}
                                   << "give the levels as --all N or as a channel list such as 1-16@255,20@128";
        // Without a hold a look is not switched off at the end in the first place, so the option
        // would have nothing to do.
        QTest::newRow("leave on without hold") << QStringList{"set", "--udmx", "--all", "1", "--leave-on"}
                                               << "--leave-on goes with --hold";
        QTest::newRow("intensity only without a patch") << QStringList{"set", "--udmx", "--intensity-only"}
                                                        << "--intensity-only needs --patch FILE.json: a survey's JSON, which says which slots are intensity";
        // The patch decides which slots are lit, so a list that picks channels would compete with
        // it; a single level for those slots is still allowed.
        QTest::newRow("intensity only with a list") << QStringList{"set", "--udmx", "--intensity-only", "--patch", "rig.json", "1@255"}
                                                    << "--intensity-only sets the intensity slots alone: give the level as --all N, or none for 255";
        QTest::newRow("intensity only across a set") << QStringList{"set", "--sacn", "1-2", "--intensity-only", "--patch", "rig.json"}
                                                     << "--intensity-only goes to one universe: its fixtures' slots are that universe's";
        QTest::newRow("a patch alone") << QStringList{"set", "--udmx", "--all", "1", "--patch", "rig.json"}
                                       << "--patch goes with --intensity-only";
        QTest::newRow("--ola-server without --ola, surveying") << QStringList{"survey", "--ola-server", "127.0.0.1:9010"}
                                                               << "--ola-server goes with --ola";
        QTest::newRow("hold of no time") << QStringList{"set", "--udmx", "--all", "1", "--hold", "0"}
                                         << "--hold takes seconds above 0 and up to 86400, not \"0\"";
        // The delay is in milliseconds, from 10 ms up to an hour, unlike --hold and --wait, which
        // take seconds.
        QTest::newRow("delay below 10") << QStringList{"sweep", "--udmx", "--delay", "5"}
                                        << "--delay takes a whole number from 10 to 3600000, not \"5\"";
        QTest::newRow("levels for a sweep") << QStringList{"sweep", "--udmx", "--all", "1"} << "--all does not go with sweep";
        QTest::newRow("output for devices") << QStringList{"devices", "--udmx"} << "--udmx does not go with devices";
        QTest::newRow("json for set") << QStringList{"set", "--udmx", "--all", "1", "--json"} << "--json does not go with set";
        // Shared by the rows with nothing to monitor and with more than one thing, for the remedy
        // is the same.
        const QString what_to_monitor = "choose what to monitor: --sacn UNIVERSE, --artnet UNIVERSE or --port NAME --mode enttec-pro";
        QTest::newRow("monitor of nothing") << QStringList{"monitor", "--duration", "5"} << what_to_monitor;
        QTest::newRow("snapshot without a file") << QStringList{"snapshot", "--sacn", "1-4"} << "snapshot needs --out FILE: the file it writes";
        // One file alone has nothing to be compared with; the row after it has a file too many, as
        // two files already make a complete pair.
        QTest::newRow("diff of a file and nothing live") << QStringList{"diff", "look.json"}
                                                         << "diff FILE compares with what is live: give --sacn SET or --artnet SET, or a second file";
        QTest::newRow("diff of two files and the network") << QStringList{"diff", "a.json", "b.json", "--artnet", "1"}
                                                           << "diff compares two files, or one file with what is live (--sacn SET or --artnet SET): not both";
        // Only the part at fault, 9-3, is quoted and turned round, not the whole set 1,9-3.
        QTest::newRow("monitored set, downwards") << QStringList{"monitor", "--sacn", "1,9-3"}
                                                  << "--sacn \"9-3\" runs downwards: write the lower universe first, 3-9";
        QTest::newRow("monitored Art-Net set past the range") << QStringList{"monitor", "--artnet", "32760-32770"}
                                                              << "--artnet takes universes from 1 to 32768, not 32770 (in \"32760-32770\")";
        QTest::newRow("monitored set with an empty part") << QStringList{"monitor", "--artnet", "1,,4"}
                                                          << "--artnet \"1,,4\" has an empty part: separate universes with one comma, such as 1-4,10";
        QTest::newRow("monitor of both") << QStringList{"monitor", "--sacn", "1", "--artnet", "1"} << what_to_monitor;
        QTest::newRow("monitor of a port and a universe") << QStringList{"monitor", "--port", "COM3", "--mode", "enttec-pro", "--sacn", "1"}
                                                          << what_to_monitor;
        // Naming a mode is not enough: DMX input works only with enttec-pro, so another mode and a
        // missing one get the same answer.
        QTest::newRow("monitor of an Open DMX port") << QStringList{"monitor", "--port", "COM3", "--mode", "open-dmx"}
                                                     << "a port is monitored through an Enttec Pro's DMX input: --port NAME --mode enttec-pro";
        QTest::newRow("monitor of a port without a mode") << QStringList{"monitor", "--port", "COM3"}
                                                          << "a port is monitored through an Enttec Pro's DMX input: --port NAME --mode enttec-pro";
        QTest::newRow("mode for a network monitor") << QStringList{"monitor", "--sacn", "1", "--mode", "enttec-pro"}
                                                    << "--mode goes with --port";
        QTest::newRow("ola server without ola") << QStringList{"set", "--udmx", "--all", "1", "--ola-server", "127.0.0.1:9010"}
                                                << "--ola-server goes with --ola";
        QTest::newRow("ola server no name") << QStringList{"set", "--ola", "1", "--all", "1", "--ola-server", "stage pc:9010"}
                                            << "--ola-server takes HOST:PORT with an IPv4 address or a host name, not \"stage pc:9010\"";
        QTest::newRow("ola and artnet") << QStringList{"set", "--ola", "1", "--artnet", "10.0.0.5", "--all", "1"}
                                        << choose;
        // The list in brackets comes from the fake interface table, so this refusal needs the
        // machine's cards read, which opens no socket.
        const QString not_ours = "--via 10.9.9.9 is not an address of this machine (its addresses: 10.0.0.2)";
        QTest::newRow("sACN through a card not on this machine") << QStringList{"set", "--sacn", "1", "--via", "10.9.9.9", "--all", "1"}
                                                                << not_ours;
        QTest::newRow("nodes through a card not on this machine") << QStringList{"nodes", "--via", "10.9.9.9"} << not_ours;
        QTest::newRow("monitor through a card not on this machine") << QStringList{"monitor", "--sacn", "1", "--via", "10.9.9.9"}
                                                                   << not_ours;
        // The port is refused even though it is the right one, and the remedy repeats the address
        // without it.
        QTest::newRow("Art-Net with a port") << QStringList{"set", "--artnet", "10.0.0.5:6454", "--all", "1"}
                                             << "Art-Net always uses port 6454; give the address alone (--artnet 10.0.0.5)";
        QTest::newRow("Art-Net to nowhere") << QStringList{"set", "--artnet", "0.0.0.0", "--all", "1"}
                                            << "--artnet 0.0.0.0 is no target: give a node's address or a broadcast address";
        // The second list came as an argument of its own. The row after this has both items in one
        // argument with a blank between, and the advice differs accordingly.
        QTest::newRow("channel items apart") << QStringList{"set", "--udmx", "1-16@255", "20@128"}
                                             << "unexpected argument \"20@128\": the channel list is one argument, its items "
                                                "separated by commas, such as 1-16@255,20@128";
        QTest::newRow("channel items with a space") << QStringList{"set", "--udmx", "1-16@255 20@128"}
                                                    << "\"1-16@255 20@128\" holds more than one item: separate them with commas, "
                                                       "such as 1-16@255,20@128";
        QTest::newRow("channels as a list") << QStringList{"sweep", "--udmx", "--channels", "1,3,5"}
                                            << "--channels takes one range such as 1-16, not \"1,3,5\"";
        QTest::newRow("via for a port") << QStringList{"monitor", "--port", "COM3", "--mode", "enttec-pro", "--via", "10.0.0.2"}
                                        << "--via goes with --sacn or --artnet";
        // An address where a universe goes, and a universe where an address goes: the option meant.
        QTest::newRow("monitor of a host") << QStringList{"monitor", "--artnet", "10.0.0.5"}
                                           << "--artnet takes a universe, 1 to 32768, not an address: the card to listen "
                                              "through is --via 10.0.0.5";
        // For a monitor the address is taken to mean the card to listen through; for a sending
        // command, in the next row, the same mistake points to --to.
        QTest::newRow("sACN monitor of a host") << QStringList{"monitor", "--sacn", "127.0.0.1"}
                                                << "--sacn takes a universe, 1 to 63999, not an address: the card to listen "
                                                   "through is --via 127.0.0.1";
        QTest::newRow("sACN to a host") << QStringList{"set", "--sacn", "127.0.0.1", "--all", "1"}
                                        << "--sacn takes a universe, 1 to 63999, not an address: one receiver is --to 127.0.0.1";
        // The number 2 could be a universe, so the message says where universes go. In the next
        // row the number is too large to be one, and that hint is left out.
        QTest::newRow("Art-Net to a universe") << QStringList{"set", "--artnet", "2", "--all", "1"}
                                               << "--artnet \"2\" is not an IPv4 address: the universe is --universe 2";
        // Words that point at the mistake made, not at another one.
        QTest::newRow("Art-Net to a number no universe is") << QStringList{"set", "--artnet", "2130706433", "--all", "1"}
                                                            << "--artnet \"2130706433\" is not an IPv4 address";
        QTest::newRow("Art-Net over IPv6") << QStringList{"set", "--artnet", "::1", "--all", "1"}
                                           << "Art-Net goes over IPv4: --artnet ::1 is an IPv6 address; give an IPv4 address or a name";
        // The comma at the end tells this case from two complete lists: the shell has split one
        // list after its comma, and the remedy is to quote it.
        QTest::newRow("channel list cut at a blank") << QStringList{"set", "--udmx", "1-16@255,", "20@128"}
                                                     << "the channel list \"1-16@255,\" ends with a comma: a blank after a comma "
                                                        "splits the list into two arguments; quote it or leave the blank out, such as "
                                                        "1-16@255,20@128";
        QTest::newRow("duration for set") << QStringList{"set", "--udmx", "--all", "1", "--duration", "1"}
                                          << "--duration does not go with set";
        // The ending of the refusals for outputs that carry no RDM; the rows put the reason before
        // it.
        const QString rdm_outputs = "RDM goes over --ola UNIVERSE, --artnet HOST or --port NAME --mode enttec-pro";
        QTest::newRow("rdm without an action") << QStringList{"rdm"} << "rdm needs an action: discover, info, address, identify, label, get, patch";
        QTest::newRow("rdm, an action mistyped") << QStringList{"rdm", "discovr", "--ola", "1"} << "unknown RDM action discovr; did you mean discover?";
        QTest::newRow("rdm without an output") << QStringList{"rdm", "discover"}
                                               << "choose where RDM goes: --ola UNIVERSE, --artnet HOST or --port NAME --mode enttec-pro";
        QTest::newRow("rdm over sACN") << QStringList{"rdm", "discover", "--sacn", "1"} << "sACN carries no RDM: " + rdm_outputs;
        QTest::newRow("rdm over a uDMX") << QStringList{"rdm", "patch", "--udmx", "--json"} << "a uDMX carries no RDM: " + rdm_outputs;
        QTest::newRow("rdm over Open DMX") << QStringList{"rdm", "discover", "--port", "/dev/ttyUSB0", "--mode", "open-dmx"}
                                           << "Open DMX FTDI carries no RDM: " + rdm_outputs;
        QTest::newRow("rdm, a malformed UID") << QStringList{"rdm", "info", "7a70-1", "--ola", "1"} << "\"7a70-1\" is not a UID such as 7a70:ffffff00";
        // The UID is well formed, so it is not refused as malformed; it addresses a broadcast, and
        // these actions need the answer of one fixture.
        QTest::newRow("rdm, every responder") << QStringList{"rdm", "info", "ffff:ffffffff", "--ola", "1"}
                                              << "ffff:ffffffff is every responder: name one fixture";
        QTest::newRow("rdm, address out of range") << QStringList{"rdm", "address", "7a70:1", "513", "--ola", "1"}
                                                   << "a DMX start address is 1 to 512, not \"513\"";
        QTest::newRow("rdm, address missing") << QStringList{"rdm", "address", "7a70:1", "--ola", "1"} << "rdm address takes UID N";
        QTest::newRow("rdm, a word too many") << QStringList{"rdm", "discover", "7a70:1", "--ola", "1"} << "unexpected argument \"7a70:1\"";
        QTest::newRow("rdm, identify blink") << QStringList{"rdm", "identify", "7a70:1", "blink", "--ola", "1"}
                                             << "identify takes on or off, not \"blink\"";
        QTest::newRow("rdm, no PID") << QStringList{"rdm", "get", "7a70:1", "lamp hours", "--ola", "1", "--json"}
                                     << "\"lamp hours\" is no PID: give its E1.20 name, such as lamp_hours, or its number, such as 0x0401";
        // The PID needs a sensor number with it. The message gives the name of the missing value
        // and its range, so the line can be completed from it.
        QTest::newRow("rdm get, parameter data missing") << QStringList{"rdm", "get", "7a70:1", "sensor_value", "--ola", "1"}
                                                         << "sensor_value takes SENSOR: 0 to 254";
        QTest::newRow("rdm get, parameter data out of range") << QStringList{"rdm", "get", "7a70:1", "dmx_personality_description", "0", "--ola", "1"}
                                                              << "dmx_personality_description takes PERSONALITY: 1 to 255, not \"0\"";
        // The opposite case: this PID is asked for without data, and a stray value is refused
        // rather than dropped.
        QTest::newRow("rdm get, data a PID does not take") << QStringList{"rdm", "get", "7a70:1", "lamp_hours", "3", "--ola", "1"}
                                                           << "lamp_hours takes no parameter data, not \"3\"";
        QTest::newRow("rdm get, a status type") << QStringList{"rdm", "get", "7a70:1", "status_messages", "all", "--ola", "1"}
                                                << "status_messages takes STATUS_TYPE: none, last, advisory, warning, error, not \"all\"";
        QTest::newRow("rdm, a sub-device for the whole line") << QStringList{"rdm", "patch", "-d", "2", "--ola", "1"}
                                                              << "--sub-device goes with info, address, identify, label and get: discover "
                                                                 "and patch take in every sub-device";
        QTest::newRow("rdm, a sub-device twice") << QStringList{"rdm", "info", "7a70:1", "-d", "2", "--sub-device", "3", "--ola", "1"}
                                                 << "--sub-device is given twice";
        // 33 characters, one more than the limit, so the row stands right at the edge.
        QTest::newRow("rdm, a label too long") << QStringList{"rdm", "label", "7a70:1", QString(33, 'x'), "--ola", "1"}
                                               << "a device label is at most 32 ASCII characters, not \"" + QString(33, 'x') + "\"";
        QTest::newRow("rdm, --universe without --artnet") << QStringList{"rdm", "discover", "--ola", "1", "--universe", "2"}
                                                          << "--universe goes with --artnet";
        QTest::newRow("loop, nowhere back") << QStringList{"loop", "--sacn", "1", "--json"}
                                            << "choose where the frames come back: --in sacn:UNIVERSE, artnet:UNIVERSE or enttec-pro:PORT";
        QTest::newRow("loop, --in of no kind") << QStringList{"loop", "--sacn", "1", "--in", "dmx:1"}
                                               << "--in takes sacn:UNIVERSE, artnet:UNIVERSE or enttec-pro:PORT, not \"dmx:1\"";
        QTest::newRow("loop, --in universe 0") << QStringList{"loop", "--sacn", "1", "--in", "sacn:0"}
                                               << "--in sacn:UNIVERSE takes a whole number from 1 to 63999, not \"0\"";
        QTest::newRow("loop, no output") << QStringList{"loop", "--in", "sacn:1"}
                                         << "choose one output: --artnet HOST, --sacn UNIVERSE, --port NAME --mode MODE, --udmx, "
                                            "--device LABEL or --ola UNIVERSE";
        // A loop needs two ends. The same port cannot be held open for sending and for receiving,
        // and that is found by comparing names, before either is opened.
        QTest::newRow("loop, back on the port it goes out on")
            << QStringList{"loop", "--port", "/dev/ttyUSB0", "--mode", "enttec-pro", "--in", "enttec-pro:/dev/ttyUSB0"}
            << "the frames go out on /dev/ttyUSB0: they come back on another port";
        // --via picks a network card, which means nothing when the frames come back through a
        // serial port.
        QTest::newRow("loop, --via with a DMX input") << QStringList{"loop", "--udmx", "--in", "enttec-pro:/dev/ttyUSB0", "--via", "10.0.0.2"}
                                                      << "--via goes with an sACN or Art-Net input";
        QTest::newRow("loop, --to without sACN") << QStringList{"loop", "--udmx", "--in", "sacn:1", "--to", "10.0.0.9"}
                                                 << "--to and --priority go with --sacn";
        QTest::newRow("loop, rate 0") << QStringList{"loop", "--udmx", "--in", "sacn:1", "--rate", "0"}
                                      << "--rate takes frames a second above 0 and up to 1000, not \"0\"";
        QTest::newRow("loop, no frames") << QStringList{"loop", "--udmx", "--in", "sacn:1", "--frames", "0"}
                                         << "--frames takes a whole number from 1 to 1000000, not \"0\"";
    }
    void refused_before_anything_opens()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The same status for all rows; it tells a mistake in the command line from an output that
        // failed.
        QCOMPARE(run(arguments), EXIT_USAGE);
        // Asked for JSON, stdout holds the error as the one JSON value.
        if (arguments.contains("--json"))
            QCOMPARE(out, QStringList{error_object(error, EXIT_USAGE)});
        else
            QCOMPARE(out, QStringList{});
        // Two lines and no more: the error and where to find help, with no pile of follow-up
        // errors.
        QCOMPARE(err.size(), 2);
        QCOMPARE(err[0], "dmxcheck: " + error);
        // The help offered is that of the command being given, when the line names one.
        const bool command_named = !arguments.isEmpty() && !arguments[0].startsWith('-') && !error.startsWith("unknown command");
        // The hint names the first word when it is a real command: "sweep" gives 'dmxcheck sweep
        // --help'. For "sweap" it falls back to the general help, as 'dmxcheck sweap --help' would
        // lead nowhere.
        QCOMPARE(err[1], command_named ? "dmxcheck: Try 'dmxcheck " + arguments[0] + " --help'." : QString("dmxcheck: Try 'dmxcheck --help'."));
        QVERIFY(nothing_opened());
        // Even a listing of the serial ports counts as too much here: the mistake must be found in
        // the words alone.
        QCOMPARE(ports->listings, 0);
    }

    // The rows are built twice, once for a serial widget and once for an Art-Net node, with the
    // same expected lines: what the user reads must not depend on the way RDM travels.
    void rdm_on_a_line_data()
    {
        QTest::addColumn<QString>("through");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("status");
        // The options that choose the output, added to the words of each row. Universe 3 must
        // match the Port-Address given to the fake node in the test.
        const QStringList outputs[] = {{"--port", "/dev/ttyUSB0", "--mode", "enttec-pro"}, {"--artnet", "10.0.0.5", "--universe", "3"}};
        for (const QStringList& output : outputs) {
            // Drops the two dashes, leaving "port" or "artnet". The word begins the row's name and
            // tells the test which fake to fill.
            const QString through = output[0].mid(2);
            // Adds one row for the current output. The words come between "rdm" and the output
            // options, so action and operands stand first, as a user would type them.
            const auto row = [&](const char* name, const QStringList& words, const QStringList& lines, int status) {
                QTest::newRow(qPrintable(through + ": " + name)) << through << (QStringList{"rdm"} + words + output) << lines << status;
            };
            // The four UIDs end in 10 to 13 in hex and belong to the responders that fill() puts
            // on the line.
            row("discover", {"discover"}, {"7a70:00000010", "7a70:00000011", "7a70:00000012", "7a70:00000013"}, EXIT_DONE);
            row("discover as JSON", {"discover", "--json"},
                {"[{\"uid\":\"7a70:00000010\"},{\"uid\":\"7a70:00000011\"},{\"uid\":\"7a70:00000012\"},{\"uid\":\"7a70:00000013\"}]"}, EXIT_DONE);
            // The dimmer takes no slots itself; its sub-devices (numbered 1, 2 and 4) take one each.
            row("the patch, an overlap", {"patch"},
                {"1–4\t7a70:00000010\tPar 1", "3–6\t7a70:00000011\tPar 2", "6\t7a70:00000013\tDimmer, sub-device 1",
                 "7\t7a70:00000013\tDimmer, sub-device 2", "8\t7a70:00000013\tDimmer, sub-device 4", "-\t7a70:00000012\tHazer",
                 "-\t7a70:00000013\tDimmer", "Par 1 (1–4) overlaps Par 2 (3–6) on 3–4", "Par 2 (3–6) overlaps Dimmer, sub-device 1 (6) on 6"},
                EXIT_OUTPUT_ERROR);
            // Par 1 starts at 1 with 4 slots and Par 2 at 3 with 4, so they cover 1 to 4 and 3 to
            // 6 and share 3 and 4. An overlap makes the run fail, though the patch was read in
            // full.
            row("the patch as JSON, sub-devices entries of their own", {"patch", "--json"},
                {"{\"fixtures\":[{\"first\":1,\"last\":4,\"name\":\"Par 1\",\"sub_device\":0,\"uid\":\"7a70:00000010\"},"
                 "{\"first\":3,\"last\":6,\"name\":\"Par 2\",\"sub_device\":0,\"uid\":\"7a70:00000011\"},"
                 "{\"first\":6,\"last\":6,\"name\":\"Dimmer, sub-device 1\",\"sub_device\":1,\"uid\":\"7a70:00000013\"},"
                 "{\"first\":7,\"last\":7,\"name\":\"Dimmer, sub-device 2\",\"sub_device\":2,\"uid\":\"7a70:00000013\"},"
                 "{\"first\":8,\"last\":8,\"name\":\"Dimmer, sub-device 4\",\"sub_device\":4,\"uid\":\"7a70:00000013\"}],"
                 "\"no_slots\":[{\"name\":\"Hazer\",\"sub_device\":0,\"uid\":\"7a70:00000012\"},"
                 "{\"name\":\"Dimmer\",\"sub_device\":0,\"uid\":\"7a70:00000013\"}],"
                 "\"overlaps\":[{\"a\":\"7a70:00000010\",\"a_sub_device\":0,\"b\":\"7a70:00000011\",\"b_sub_device\":0,\"first\":3,"
                 "\"last\":4,\"text\":\"Par 1 (1–4) overlaps Par 2 (3–6) on 3–4\"},"
                 "{\"a\":\"7a70:00000011\",\"a_sub_device\":0,\"b\":\"7a70:00000013\",\"b_sub_device\":1,\"first\":6,"
                 "\"last\":6,\"text\":\"Par 2 (3–6) overlaps Dimmer, sub-device 1 (6) on 6\"}]}"},
                EXIT_OUTPUT_ERROR);
            // Everything the lines say, the JSON says too: the sensor's value in its units.
            row("info as JSON", {"info", "7a70:10", "--json"},
                {"{\"category\":\"Fixed fixture\",\"dmx_address\":1,\"footprint\":4,\"label\":\"Par 1\",\"manufacturer\":null,\"model\":null,"
                 "\"personalities\":1,\"personality\":1,\"personality_name\":null,\"sensor_values\":[{\"description\":\"Load Average 1 minute\","
                 "\"present\":246,\"range\":\"range from 0.00\",\"reading\":\"2.46\",\"sensor\":0,"
                 "\"text\":\"Load Average 1 minute: 2.46 (range from 0.00)\",\"type\":\"Other\"}],\"sensors\":1,\"software\":null,"
                 "\"software_version\":0,\"sub_device_list\":[],\"sub_devices\":0,\"uid\":\"7a70:00000010\"}"},
                EXIT_DONE);
            // Values the fixture does not report are empty here and null in the JSON of the row
            // above. The sensor's 246 is in hundredths and is shown as 2.46.
            row("info, the sensor in words", {"info", "7a70:10"},
                {"UID\t7a70:00000010", "Manufacturer\t", "Model\t", "Label\tPar 1", "Category\tFixed fixture", "Software\t0",
                 "DMX address\t1", "Footprint\t4", "Personality\t1 of 1", "Sub-devices\t0", "Sensors\t1",
                 "Sensor 0\tLoad Average 1 minute: 2.46 (range from 0.00)"},
                EXIT_DONE);
            // The fixture itself has no start address, shown as "none". Its sub-devices are listed
            // by their own numbers, 1, 2 and 4, and not counted through.
            row("info, the sub-devices", {"info", "7a70:13"},
                {"UID\t7a70:00000013", "Manufacturer\t", "Model\t", "Label\tDimmer", "Category\tFixed fixture", "Software\t0",
                 "DMX address\tnone", "Footprint\t0", "Personality\t1 of 1", "Sub-devices\t3",
                 "Sub-device 1\taddress 6, footprint 1, personality 1, label \"Dimmer\"",
                 "Sub-device 2\taddress 7, footprint 1, personality 1, label \"Dimmer\"",
                 "Sub-device 4\taddress 8, footprint 1, personality 1, label \"Dimmer\"", "Sensors\t0"},
                EXIT_DONE);
            // With one sub-device asked for, the address and footprint are its own, while the
            // count of sub-devices is still that of the whole fixture.
            row("info of one sub-device", {"info", "7a70:13", "--sub-device", "2", "--json"},
                {"{\"category\":\"Fixed fixture\",\"dmx_address\":7,\"footprint\":1,\"label\":\"Dimmer\",\"manufacturer\":null,"
                 "\"model\":null,\"personalities\":1,\"personality\":1,\"personality_name\":null,\"sensor_values\":[],\"sensors\":0,"
                 "\"software\":null,\"software_version\":0,\"sub_device\":2,\"sub_devices\":3,\"uid\":\"7a70:00000013\"}"},
                EXIT_DONE);
            // Number 3 lies in the gap between 2 and 4, so a count of three sub-devices is not
            // enough to accept it. stdout must stay empty; the text of the error is not compared
            // in these rows.
            row("a sub-device it does not have", {"info", "7a70:13", "-d", "3"}, {}, EXIT_OUTPUT_ERROR);
            row("address of a sub-device", {"address", "7a70:13", "9", "-d", "4"}, {"7a70:00000013 sub-device 4 DMX start address 9"}, EXIT_DONE);
            row("no address is null", {"info", "7a70:12", "--json"},
                {"{\"category\":\"Fixed fixture\",\"dmx_address\":null,\"footprint\":0,\"label\":\"Hazer\",\"manufacturer\":null,\"model\":null,"
                 "\"personalities\":1,\"personality\":1,\"personality_name\":null,\"sensor_values\":[],\"sensors\":0,\"software\":null,"
                 "\"software_version\":0,\"sub_device_list\":[],\"sub_devices\":0,\"uid\":\"7a70:00000012\"}"},
                EXIT_DONE);
            // The UID is typed short and printed in full with its leading zeros, the form that
            // discovery lists.
            row("address, read back", {"address", "7a70:11", "5"}, {"7a70:00000011 DMX start address 5"}, EXIT_DONE);
            row("identify", {"identify", "7a70:10", "on"}, {"7a70:00000010 identify on"}, EXIT_DONE);
            row("label", {"label", "7a70:10", "Par SL"}, {"7a70:00000010 label \"Par SL\""}, EXIT_DONE);
            // "--" ends the options: a label may start with a dash.
            QTest::newRow(qPrintable(through + ": a label after --"))
                << through << (QStringList{"rdm", "label", "7a70:10"} + output + QStringList{"--", "-Spot"})
                << QStringList{"7a70:00000010 label \"-Spot\""} << EXIT_DONE;
            // A parameter in words, as OLA's tools give it; the bytes beside the value in JSON.
            row("get by name", {"get", "7a70:10", "DMX_start_address"}, {"7a70:00000010\tDMX_START_ADDRESS\tDMX address 1"}, EXIT_DONE);
            // One hour, so the unit is in the singular.
            row("get, a count", {"get", "7a70:10", "lamp_hours"}, {"7a70:00000010\tLAMP_HOURS\t1 hour"}, EXIT_DONE);
            row("get as JSON", {"get", "7a70:10", "lamp_hours", "--json"},
                {"{\"data\":\"00000001\",\"pid\":\"LAMP_HOURS\",\"text\":[\"1 hour\"],\"uid\":\"7a70:00000010\",\"value\":{\"hours\":1}}"},
                EXIT_DONE);
            // The raw numbers are scaled by the sensor's own definition, so the command must ask
            // for that too and not just for the value: 300 hundredths is shown as 3.00.
            row("get with parameter data, in the sensor's units", {"get", "7a70:10", "sensor_value", "0"},
                {"7a70:00000010\tSENSOR_VALUE\tSensor 0 Load Average 1 minute: 2.46",
                 "7a70:00000010\tSENSOR_VALUE\tLowest 0.00, highest 3.00, recorded 0.00"},
                EXIT_DONE);
            // A parameter with several parts gives one line for each, and each line repeats the
            // UID and the sub-device, so a script can take any line alone.
            row("get of a sub-device", {"get", "7a70:13", "device_info", "-d", "4"},
                {"7a70:00000013 sub-device 4\tDEVICE_INFO\tRDM protocol 1.0", "7a70:00000013 sub-device 4\tDEVICE_INFO\tModel 0x0000",
                 "7a70:00000013 sub-device 4\tDEVICE_INFO\tCategory: Fixed fixture",
                 "7a70:00000013 sub-device 4\tDEVICE_INFO\tSoftware version 0", "7a70:00000013 sub-device 4\tDEVICE_INFO\tFootprint 1",
                 "7a70:00000013 sub-device 4\tDEVICE_INFO\tPersonality 1 of 1", "7a70:00000013 sub-device 4\tDEVICE_INFO\tDMX address 8",
                 "7a70:00000013 sub-device 4\tDEVICE_INFO\t3 sub-devices", "7a70:00000013 sub-device 4\tDEVICE_INFO\t0 sensors"},
                EXIT_DONE);
            // The PID is given as a number and reported by its name. The fixture's refusal fails
            // the run, and with --json it stands on stdout as the error object.
            row("get refused", {"get", "7a70:10", "0x0402", "--json"},
                {error_object("7a70:00000010 refused LAMP_STRIKES: Unknown PID", EXIT_OUTPUT_ERROR)}, EXIT_OUTPUT_ERROR);
        }
    }
    void rdm_on_a_line()
    {
        QFETCH(QString, through);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        QFETCH(int, status);
        // Fills either fake with the same four responders. It can take both because the widget and
        // the node share the base type FakeRdmLine.
        const auto fill = [](FakeRdmLine& line) {
            // UID, label, start address and number of slots: the patch rows list this one as 1–4.
            FakeResponder par{{0x7a70, 0x10}, "Par 1", 1, 4};
            par.lamp_hours = 1;
            // Load average as OLA's sensor device has it: centi, no unit, no top to its range.
            par.sensor_definition = {0x00, 0x7F, 0x00, 0x02, 0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x7F, 0xFF, 0x00};
            const QByteArray name("Load Average 1 minute");
            // The description is put right after the fixed part of the definition and is the name
            // the sensor carries in the expected lines.
            par.sensor_definition.insert(par.sensor_definition.end(), name.begin(), name.end());
            // The source of the figures in the sensor rows; a change here changes what "info" and
            // "get sensor_value" must print.
            par.sensor_value = {0x00, 0x00, 0xF6, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00};
            // 0xFFFF stands for a fixture without a start address, which the rows expect as
            // "none", "-" or null.
            FakeResponder dimmer{{0x7a70, 0x13}, "Dimmer", 0xFFFF, 0};
            // Number, start address and slots of each sub-device. Number 3 is left out on purpose
            // for the row that asks for it.
            dimmer.sub_devices = {{1, 6, 1}, {2, 7, 1}, {4, 8, 1}};
            line.responders = {par, {{0x7a70, 0x11}, "Par 2", 3, 4}, {{0x7a70, 0x12}, "Hazer", 0xFFFF, 0}, dimmer};
        };
        // The serial factory shares ownership of the widget, while the node below lives on the
        // stack. Only one of the two is filled and connected; the other stays unused.
        auto widget = std::make_shared<EnttecProRdmLine>();
        FakeArtNetNode node;
        // Port-Address 2 is universe 3, for universes are counted from 1: the one that --universe
        // 3 in the rows asks for.
        node.port_address = PortAddress::from_bits(2);
        if (through == "port") {
            fill(*widget);
            serial_ports = enttec_pro_rdm_factory(widget);
        } else {
            fill(node);
            // Whatever the command sends through its listener goes straight to the node, which
            // answers through the same listener. The node is held by reference, so it must live
            // until the run is over.
            listener->on_send = [&node](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
                node.take(to, address, datagram);
            };
        }
        QCOMPARE(run(arguments), status);
        QCOMPARE(out, lines);
        // Checked for success only; the rows that fail compare their status and stdout.
        if (status == EXIT_DONE)
            QCOMPARE(err, QStringList{});
        // A full discovery asks the node to discover its line again.
        if (through == "artnet" && (arguments[1] == "discover" || arguments[1] == "patch"))
            QCOMPARE(node.flushes, 1);
    }

    // ALL ON with the intensity slots alone: a survey's fixtures on the universe say which; the
    // others stay at 0. A universe none of them is on sends nothing.
    void intensity_only_from_a_survey_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // The fixture at 10 has intensity on its second slot, which is channel 11, and the one at
        // 20 on its first, channel 20: two channels of two fixtures.
        QTest::newRow("full") << QStringList{"--sacn", "1"} << int(EXIT_DONE)
                              << "ALL ON executed (intensity only: 2 channels of 2 fixtures on universe 1)";
        QTest::newRow("at a level") << QStringList{"--sacn", "1", "--all", "128"} << int(EXIT_DONE)
                                    << "ALL AT 128 executed (intensity only: 2 channels of 2 fixtures on universe 1)";
        // Universe 3 does not occur in the survey file. PATCH stands for the path of the temporary
        // file, filled in by the test.
        QTest::newRow("no fixture there") << QStringList{"--sacn", "3"} << int(EXIT_OUTPUT_ERROR)
                                          << "dmxcheck: PATCH: no fixture on universe 3 says which of its slots are intensity (SLOT_INFO): nothing sent";
    }
    void intensity_only_from_a_survey()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString patch = dir.filePath("rig.json");
        QFile file(patch);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"survey": 1, "fixtures": [
            {"universe": 1, "address": 10, "slots": [{"offset": 0, "intensity": false}, {"offset": 1, "intensity": true}]},
            {"universe": 1, "address": 20, "slots": [{"offset": 0, "intensity": true}, {"offset": 1}]},
            {"universe": 2, "address": 1, "slots": [{"offset": 0, "intensity": true}]}]})");
        file.close();
        QCOMPARE(run(QStringList{"set"} + arguments + QStringList{"--intensity-only", "--patch", patch}), status);
        // On success the last line is compared, as the line about the output comes before it. On
        // failure the whole of stderr must be this one message.
        QCOMPARE(status == EXIT_DONE ? out.last() : err.join('\n'), QString(said).replace("PATCH", patch));
        // A failed run must not send even an all-0 frame, so the list of datagrams has to be empty
        // and there is no frame to look at.
        if (status != EXIT_DONE) {
            QVERIFY(sockets->datagrams.empty());
            return;
        }
        // The first datagram carries the look; what follows it belongs to the end of the stream.
        const std::optional<SacnData> frame = parse_sacn_data(sockets->datagrams.front());
        QVERIFY(frame);
        const int level = arguments.contains("--all") ? 128 : 255;
        // The range takes in both fixtures and channels around them. Channel 10 is marked as not
        // intensity and channel 21 has no mark at all; both must stay at 0, so a missing mark
        // counts as no.
        for (int channel = 1; channel <= 24; ++channel)
            QCOMPARE(int(frame->levels[std::size_t(channel - 1)]), channel == 11 || channel == 20 ? level : 0);
    }

    // A survey of a rig of fakes: a node whose line has two fixtures that overlap, Console A and
    // Desk B at one priority on universe 1, Console A alone on universe 7. What needs attention is said, exit 1; the report and
    // its JSON are written; compared with itself nothing has changed. (A node silent to RDM is
    // the engine's test: its time-out is real time.)
    void a_rig_surveyed()
    {
        QTemporaryDir dir;
        FakeArtNetNode node;
        // Port-Address 0 is universe 1, the one on which both consoles send, so the clash of
        // sources and the overlap of fixtures are reported for the same universe.
        node.port_address = PortAddress::from_bits(0);
        // 16 slots from 1 cover 1 to 16 and 8 slots from 10 cover 10 to 17, so the two share 10 to
        // 16, the range in the expected message.
        node.responders = {{{0x7a70, 0x21}, "Spot 1", 1, 16}, {{0x7a70, 0x22}, "Wash 1", 10, 8}};
        listener->on_send = [&](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
            // The poll goes to the card's broadcast: the node answers it as its own.
            node.take(to, is_artpoll(datagram) ? node.address : address, datagram);
        };
        // The two sources differ in identifier and name, so they are taken for two senders and not
        // for one that is heard from two addresses.
        SacnSource console;
        console.cid.fill(0xC1);
        console.name = "Console A";
        SacnSource desk;
        desk.cid.fill(0xD2);
        desk.name = "Desk B";
        std::uint8_t sequence = 0;
        // The consoles send at each wait as long as the command listens, so the survey hears them
        // in whichever step it is listening.
        meanwhile = [&] {
            if (!listener->current)
                return;
            // Only the first console announces its universes, 1 and 7. The other becomes known
            // because universe 1 is then listened to, so the survey must not rely on announcements
            // alone.
            listener->current->on_datagram(0x0A000010, encode_sacn_discovery(console, {1, 7})[0]);
            // Three streams: both sources on universe 1 and the first one also on 7. The report
            // says "Sources: 3 heard", so a source counts once for each universe it is heard on.
            for (const auto& [source, from, universe] :
                 {std::tuple{&console, 0x0A000010u, 1}, std::tuple{&desk, 0x0A000011u, 1}, std::tuple{&console, 0x0A000010u, 7}}) {
                // Both at priority 100: with different priorities the higher one would win and
                // there would be no clash to report.
                SacnPacket packet(*source, 100);
                const auto& bytes = packet.encode(universe, sequence, 0, std::vector<std::uint8_t>(CHANNELS, 50));
                listener->current->on_datagram(from, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            }
            ++sequence;
        };
        const QString page = dir.filePath("rig.html");
        // The survey itself succeeds. The exit status says that something needs attention.
        QCOMPARE(run({"survey", "--out", page}), EXIT_OUTPUT_ERROR);
        QCOMPARE(out, (QStringList{"Art-Net nodes: 1 answered", "Sources: 3 heard", "ZELQO DMX Tester (10.0.0.5) output 1: 2 fixture(s)",
                                   "Report written to " + page + " (and " + dir.filePath("rig.json") + ")", "Needs attention (2):",
                                   "  Universe 1: Console A (10.0.0.16) and Desk B (10.0.0.17) send at the same priority, 100: "
                                   "receivers merge them, the highest level winning",
                                   "  Universe 1: Spot 1 (1–16) overlaps Wash 1 (10–17) on 10–16"}));
        // One --out gives two files: the page under the name asked for, and the JSON beside it
        // with the ending changed.
        QVERIFY(QFile::exists(page) && QFile::exists(dir.filePath("rig.json")));
        QFile json(dir.filePath("rig.json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        out.clear();
        // Compared with its own last report on an unchanged rig. There are no changes, yet the
        // status is still that of a rig needing attention, for the two problems are still there.
        QCOMPARE(run({"survey", "--compare", dir.filePath("rig.json"), "--json"}), EXIT_OUTPUT_ERROR);
        const QJsonObject again = QJsonDocument::fromJson(out.join("").toUtf8()).object();
        QCOMPARE(again.value("changes").toArray().size(), 0);
        QCOMPARE(again.value("attention").toArray().size(), 2);
        // The fixtures come in the order of their addresses here, so the second is the one at 10.
        QCOMPARE(again.value("fixtures").toArray()[1].toObject().value("label").toString(), QString("Wash 1"));
        // Each step of the pass with the moment it began: what every figure was measured in.
        QStringList steps;
        for (const QJsonValue& step : again.value("steps").toArray()) {
            steps << step.toObject().value("step").toString();
            QVERIFY(QDateTime::fromString(step.toObject().value("at").toString(), Qt::ISODateWithMs).isValid());
        }
        // The universes listened to in the second step, 1 and 7, are those learned in the first,
        // and RDM comes last, once the nodes are known.
        QCOMPARE(steps, (QStringList{"Polling for Art-Net nodes, listening for sACN sources", "Listening to universes 1, 7",
                                     "RDM on ZELQO DMX Tester (10.0.0.5) output 1"}));
        // Universe 7 is heard on sACN alone, which carries no RDM: its fixtures were read nowhere.
        QVERIFY(again.value("not_checked").toArray().contains(
            QString("sACN universe 7: sACN carries no RDM, and no node output or OLA universe found here takes it: the fixtures "
                    "on it were not read")));
    }

    // An Enttec Pro's line in a survey: its fixtures read over RDM like a node's.
    void an_enttec_pro_line_surveyed()
    {
        auto widget = std::make_shared<EnttecProRdmLine>();
        // Channels 1 to 4 and 5 to 8 touch but do not overlap, so nothing needs attention and the
        // run ends with success.
        widget->responders = {{{0x7a70, 0x31}, "Par 1", 1, 4}, {{0x7a70, 0x32}, "Par 2", 5, 4}};
        serial_ports = enttec_pro_rdm_factory(widget);
        QCOMPARE(run({"survey", "--port", "/dev/ttyUSB0", "--mode", "enttec-pro", "--wait", "1", "--json"}), EXIT_DONE);
        const QJsonObject survey = QJsonDocument::fromJson(out.join("").toUtf8()).object();
        const QJsonArray fixtures = survey.value("fixtures").toArray();
        QCOMPARE(fixtures.size(), 2);
        QCOMPARE(fixtures[1].toObject().value("label").toString(), QString("Par 2"));
        QCOMPARE(fixtures[1].toObject().value("address").toInt(), 5);
        // The path names the port the fixtures were read through, since no node or universe stands
        // for this line.
        QCOMPARE(fixtures[1].toObject().value("path").toString(), QString("Enttec Pro on /dev/ttyUSB0"));
        // The widget's line is fed by whoever drives the widget, which the network does not show.
        QCOMPARE(survey.value("attention").toArray().size(), 0);
    }

    // Loop tests in a survey: Stage Left's output (universe 1) is cabled into its own input, which
    // sends universe 2 back; the path as it carries the frames, the verdict and what needs attention.
    void loop_tests_in_a_survey_data()
    {
        // What the cable does to the frames; the test compares this word to decide whether to
        // return a frame, change it or keep it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("verdict"); // in the path's loop entry
        QTest::addColumn<QString>("attention"); // its rule; empty: nothing needs attention
        QTest::newRow("a sound line") << "sound" << "pass" << "";
        QTest::newRow("a slot changed on the way") << "corrupt" << "fail" << "loop_failed";
        QTest::newRow("the cable out") << "nothing" << "fail" << "loop_nothing_back";
    }
    void loop_tests_in_a_survey()
    {
        QFETCH(QString, path);
        QFETCH(QString, verdict);
        QFETCH(QString, attention);
        FakeArtNetNode node;
        // The reply tells of one output and one input. The command has to find out from it that
        // universe 2 is the way back, as no option names it.
        node.poll_reply = looped_node(node.address, "Stage Left").bytes(); // universe 1 out, universe 2 in
        listener->on_send = [&](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
            node.take(to, is_artpoll(datagram) ? node.address : address, datagram);
        };
        // Points past the last datagram already looked at, so one that is passed on comes back
        // once, however many waits follow.
        std::size_t looked_at = 0;
        // Played before each wait ends, at the same simulated time as the sending, so the frames
        // come back without delay.
        meanwhile = [&] { // what reached the node's output since the last wait comes back on its input
            for (; looked_at < sockets->datagrams.size(); ++looked_at) {
                const std::optional<ArtDmxIn> dmx = parse_artdmx(sockets->datagrams[looked_at]);
                // Only Art-Net data for the node's own output comes back; polls and frames for
                // other targets do not. A datagram passed over is still counted as looked at, so a
                // frame sent while nothing listens stays gone.
                if (!dmx || sockets->hosts[looked_at] != "10.0.0.5" || dmx->port_address.universe() != 1 || !listener->current ||
                    path == "nothing")
                    continue;
                std::vector<std::uint8_t> levels(dmx->levels.begin(), dmx->levels.end());
                // Index 99 is slot 100. Flipping one bit makes the level differ whatever it was,
                // so no frame slips through unchanged.
                if (path == "corrupt")
                    levels[99] ^= 0x10;
                // Comes back on universe 2 from the node's address, which is how the command can
                // tell it from the frames it sends on universe 1.
                listener->current->on_datagram(node.address, encode_artdmx(2, levels));
            }
        };
        QTemporaryDir dir;
        const QString page = dir.filePath("rig.html");
        // A loop that fails is something that needs attention, so it decides the exit status of
        // the whole survey.
        QCOMPARE(run({"survey", "--loop", "--wait", "1", "--out", page, "--json"}), attention.isEmpty() ? EXIT_DONE : EXIT_OUTPUT_ERROR);
        const QJsonObject survey = QJsonDocument::fromJson(out.join("").toUtf8()).object();
        const QJsonObject loop = survey.value("paths").toArray()[0].toObject().value("loop").toObject();
        // Index 1 is the node's second port, its input; it stands in the list although nothing is
        // sent to it.
        const QJsonObject input = survey.value("nodes").toArray()[0].toObject().value("ports").toArray()[1].toObject();
        QCOMPARE(input.value("output").toBool(), false);
        QCOMPARE(input.value("input_universe").toInt(), 2);
        QCOMPARE(loop.value("way_back").toString(), QString("Art-Net universe 2 from Stage Left (10.0.0.5)"));
        QCOMPARE(loop.value("verdict").toString(), verdict);
        QCOMPARE(loop.value("sent").toInt(), 90);
        // A changed frame has still come back: with "corrupt" all 90 count as received and all 90
        // as corrupted.
        QCOMPARE(loop.value("received").toInt(), path == "nothing" ? 0 : 90);
        QCOMPARE(loop.value("corrupted").toInt(), path == "corrupt" ? 90 : 0);
        QVERIFY(loop.value("at").toString().endsWith('Z'));
        QStringList rules;
        for (const QJsonValue& item : survey.value("attention").toArray())
            rules << item.toObject().value("rule").toString();
        // Cable out and data changed are two rules, so the report can say something different
        // about each.
        QCOMPARE(rules, attention.isEmpty() ? QStringList{} : QStringList{attention});
        // The rig left dark: the last frame to the node's output is all 0.
        const std::optional<ArtDmxIn> last = parse_artdmx(sockets->datagrams.back());
        // The last datagram of all must be Art-Net data; a poll or another packet sent after it
        // would fail here.
        QVERIFY(last);
        QVERIFY(std::all_of(last->levels.begin(), last->levels.end(), [](std::uint8_t level) { return level == 0; }));
        // The report's loop section with its chart, the frames not back drawn red.
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains("id=\"loops\"") && html.contains("<svg class=\"loop\""));
        // The red mark stands for a frame that did not come back. Frames that came back changed
        // must not be drawn with it.
        QCOMPARE(html.contains("fill=\"#d32f2f\""), path == "nothing");
    }

    // Answers no node should give: 1000 ports (a reply has room for 4), names and labels with
    // markup. The ports are the 4 there are; in the page every name is text, never markup.
    void hostile_answers_in_a_survey()
    {
        FakeArtNetNode node;
        // The label read over RDM is input from outside just as the names in the poll reply are,
        // so it carries markup too.
        node.responders = {{{0x7a70, 0x21}, "<img src=x onerror=alert(1)>", 1, 8}};
        Reply reply;
        reply.ip = node.address;
        // More ports than the reply's arrays can describe. A reader that trusted this number would
        // run past the end of the packet.
        reply.ports = 1000;
        reply.types = {0x80, 0x00, 0x00, 0x00}; // one output: the fake's line
        reply.short_name = "<script>x</script>";
        reply.long_name = "Left & \"Right\" <b>";
        node.poll_reply = reply.bytes();
        listener->on_send = [&](DatagramListener& to, std::uint32_t address, std::span<const std::uint8_t> datagram) {
            node.take(to, is_artpoll(datagram) ? node.address : address, datagram);
        };
        QTemporaryDir dir;
        const QString page = dir.filePath("rig.html");
        // The exit status is not checked; what matters is what the two reports make of the
        // answers.
        run({"survey", "--wait", "1", "--out", page, "--json"});
        const QJsonObject survey = QJsonDocument::fromJson(out.join("").toUtf8()).object();
        const QJsonArray nodes = survey.value("nodes").toArray();
        QCOMPARE(nodes.size(), 1);
        // The count is cut to the 4 ports a reply can hold, and the node is kept rather than
        // dropped for its false number.
        QCOMPARE(nodes[0].toObject().value("ports").toArray().size(), 4);
        // In JSON the name stands as it was sent. Escaping for markup belongs to the page alone.
        QCOMPARE(nodes[0].toObject().value("short_name").toString(), QString("<script>x</script>"));
        QCOMPARE(survey.value("fixtures").toArray()[0].toObject().value("label").toString(), QString("<img src=x onerror=alert(1)>"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // The three texts reach the page by different ways: the short name, the long name and the
        // fixture's label. Each must be there in its escaped form, so leaving a name out would
        // fail too.
        for (const char* shown : {"&lt;script&gt;x&lt;/script&gt;", "Left &amp; &quot;Right&quot; &lt;b&gt;", "&lt;img src=x onerror=alert(1)&gt;"})
            QVERIFY2(html.contains(QLatin1String(shown)), shown);
        // This also forbids the page to use these tags itself: a plain <b> in the report's own
        // markup would fail here.
        for (const char* never : {"<script", "<img", "<b>"})
            QVERIFY2(!html.contains(QLatin1String(never)), never);
    }

    // Ctrl+C while a node is still silent about its table: the wait ends at once, and the status
    // is the interruption's; nothing is said of the stop itself.
    void rdm_ends_on_ctrl_c()
    {
        // The first check reports the interruption, while the node has not answered; no on_send
        // hook is set, so it will not.
        ended_from_start = true;
        QCOMPARE(run({"rdm", "discover", "--artnet", "10.0.0.5"}), int(Interruption::Interrupt));
        QCOMPARE(out, QStringList{});
        QCOMPARE(err, QStringList{}); // had it waited the node out, "… sent no table of its RDM devices"
    }

    // Different ways to ask for help. The second column is the command whose help alone must come,
    // and if it is empty the whole help is expected.
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command"); // whose help alone; empty: the whole help
        QTest::newRow("--help") << QStringList{"--help"} << "";
        QTest::newRow("-h") << QStringList{"-h"} << "";
        QTest::newRow("help") << QStringList{"help"} << "";
        QTest::newRow("set --help") << QStringList{"set", "--help"} << "set";
        QTest::newRow("help set") << QStringList{"help", "set"} << "set";
        QTest::newRow("--help sweep") << QStringList{"--help", "sweep"} << "sweep";
        // An unknown option stands before -h and would be refused by itself. Asking for help wins
        // over mistakes in the line.
        QTest::newRow("after a mistake") << QStringList{"set", "--univ", "3", "-h"} << "set";
        QTest::newRow("monitor") << QStringList{"monitor", "--help"} << "monitor";
        QTest::newRow("devices") << QStringList{"help", "devices"} << "devices";
    }
    void help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        QCOMPARE(run(arguments), EXIT_DONE);
        QVERIFY(err.isEmpty());
        QVERIFY(nothing_opened());
        // Joined and split again because one printed entry may hold several lines, and the checks
        // below work on single lines.
        const QStringList lines = out.join('\n').split('\n');
        // Each option that the command takes is there, and no other; the whole help has them all,
        // each with the commands that take it, and every command's usage.
        const QString text = out.join(' ').simplified();
        // The help wraps long texts, so both sides are reduced to single blanks first; a line
        // break inside a description then makes no difference.
        for (const OptionHelp& option : dmxcheck_options()) {
            const bool taken = command.isEmpty() || std::any_of(option.commands.begin(), option.commands.end(),
                                                                [&](CheckCommand c) { return command_name(c) == command; });
            const QString head = option.synopsis();
            // The whole help puts the commands in brackets after an option, the help of one
            // command puts the description there. The blank at the end makes sure that the text is
            // there to its last word.
            const bool shown = command.isEmpty() ? text.contains(head + " [") && text.contains(option.text.simplified() + " ")
                                                 : text.contains(head + " " + option.text.simplified() + " ");
            // Works both ways: an option missing where it is taken fails, and so does one shown
            // for a command that refuses it.
            QVERIFY2(shown == taken, qPrintable(head));
        }
        // Collects the forms of the usage lines while they are checked, as the width check at the
        // end has to leave them out.
        QSet<QString> usage_lines;
        for (const CommandHelp& help : dmxcheck_command_help())
            for (const QString& usage : help.usage) {
                // Where a usage line stands decides how it begins: indented in the list of the
                // whole help, after "Usage:" as the first of a command's help, or lined up under
                // that.
                const QStringList forms{"  " + usage, "Usage: dmxcheck " + usage, "       dmxcheck " + usage};
                usage_lines.unite(QSet<QString>(forms.begin(), forms.end()));
                const bool shown = std::any_of(forms.begin(), forms.end(), [&](const QString& form) { return lines.contains(form); });
                QVERIFY2(shown == (command.isEmpty() || command_name(help.command) == command), qPrintable(usage));
            }
        // Examples of that command alone; the text is wrapped to 80 columns (a command line is not).
        const qsizetype examples = lines.indexOf("Examples:");
        QVERIFY(examples > 0 && examples + 1 < lines.size());
        // Runs to the last line, so the examples must close the help; a remark after them would
        // fail. With an empty command it is enough that a line begins with the program's name.
        for (qsizetype i = examples + 1; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith("  dmxcheck " + command), qPrintable(lines[i]));
        // A line may have 79 characters at most, unless it is a usage line, which is not broken.
        for (qsizetype i = 0; i < examples; ++i)
            QVERIFY2(lines[i].size() < 80 || usage_lines.contains(lines[i]), qPrintable(lines[i]));
    }

    void help_on_a_command_that_is_none()
    {
        // "help" with a wrong name is a usage error with a suggestion and does not fall back to
        // the whole help.
        QCOMPARE(run({"help", "sweap"}), EXIT_USAGE);
        QCOMPARE(err, (QStringList{"dmxcheck: unknown command sweap; did you mean sweep?", "dmxcheck: Try 'dmxcheck --help'."}));
    }

    void version_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("-V") << QStringList{"-V"};
        // "set" without an output would be refused, but --version is answered first, as --help is.
        QTest::newRow("after a command") << QStringList{"set", "--version"};
    }
    void version()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(run(arguments), EXIT_DONE);
        // The macro is a string literal joined to the text before it, so the expected line follows
        // the build's version by itself.
        QCOMPARE(out, QStringList{"dmxcheck " TESTER_DMX_VERSION});
        QVERIFY(err.isEmpty());
        QVERIFY(nothing_opened());
    }

    void each_output_with_the_windows_lines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("bytes"); // of the one frame written or transferred
        // An Art-Net data packet is 18 bytes of header and 512 levels, hence 530.
        QTest::newRow("Art-Net") << QStringList{"set", "--artnet", "127.0.0.1", "--universe", "3", "--all", "255"}
                                 << QStringList{"Art-Net enabled on 127.0.0.1 (Universe 3)", "ALL ON executed"} << 530;
        QTest::newRow("Art-Net, --option=value") << QStringList{"set", "--artnet=127.0.0.1", "--universe=3", "--all=255"}
                                                 << QStringList{"Art-Net enabled on 127.0.0.1 (Universe 3)", "ALL ON executed"} << 530;
        // A channel named twice: its final level, once, as it went out.
        QTest::newRow("serial port") << QStringList{"set", "--port", "COM3", "--mode", "open-dmx", "9@7,1-3@255,2@0"}
                                     << QStringList{"Open DMX FTDI connected on COM3", "Channel 001 = 255", "Channel 002 = 0",
                                                    "Channel 003 = 255", "Channel 009 = 7"}
                                     << 513;
        // The device is found by the label that "devices" lists, and --mode overrides the mode the
        // program would choose for it. 518 bytes are 4 of header, the start code, 512 levels and 1
        // end byte.
        QTest::newRow("device by label, mode by hand")
            << QStringList{"set", "--device", "[/dev/ttyUSB0] FT232R USB UART (FTDI (Open DMX / Pro))", "--mode", "enttec-pro",
                           "--all", "128"}
            << QStringList{"Enttec DMX USB Pro connected on /dev/ttyUSB0", "ALL AT 128 executed"} << 518;
        // 512 bytes: the levels alone, with no start code in front as a serial line has it.
        QTest::newRow("uDMX") << QStringList{"set", "--udmx", "--all", "0"}
                              << QStringList{"uDMX (Anyma) connected successfully via Native USB", "ALL OFF executed"} << 512;
    }
    void each_output_with_the_windows_lines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        QFETCH(int, bytes);
        // The port whose label one of the rows gives. The rows that name COM3 show that --port
        // does not need the port to be listed.
        ports->ports = {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001"}};
        usb->attached = 1;
        QCOMPARE(run(arguments), EXIT_DONE);
        QCOMPARE(out, lines);
        // Where the look cannot stay, one note (see a_look_that_cannot_stay_is_said).
        QCOMPARE(err.size(), arguments.contains("--udmx") || arguments.contains("enttec-pro") ? 0 : 1);
        // Gathers what went out on the three kinds of output. With exactly one frame in total, the
        // check also shows that no other output was touched and that nothing was sent twice.
        std::vector<std::vector<std::uint8_t>> frames = sockets->datagrams;
        frames.insert(frames.end(), serial->writes.begin(), serial->writes.end());
        for (const UsbTransfer& transfer : usb->transfers)
            frames.push_back(transfer.data);
        QCOMPARE(int(frames.size()), 1);
        QCOMPARE(int(frames[0].size()), bytes);
        QCOMPARE(listener->opened, 0); // only `nodes` polls the network
        // Byte 14 is the low byte of the Port-Address, one below the universe number.
        if (!sockets->datagrams.empty())
            QCOMPARE(int(frames[0][14]), 2); // universe 3
        // Byte 0 is the start code, so the index is the channel. The row's list gives 255 to
        // channels 1 to 3 and then 0 to channel 2, and leaves channel 4 at 0.
        if (bytes == 513)
            QCOMPARE((std::vector<int>{frames[0][0], frames[0][1], frames[0][2], frames[0][3], frames[0][4], frames[0][9]}),
                     (std::vector<int>{0, 255, 0, 255, 0, 7}));
    }

    void output_errors_exit_1_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("port refuses") << QStringList{"set", "--port", "COM3", "--mode", "generic", "--all", "255"}
                                      << "Error initializing controller: COM3: Permission denied";
        QTest::newRow("no uDMX") << QStringList{"set", "--udmx", "--all", "255"}
                                 << "Error initializing controller: uDMX device (0x16c0:0x05dc) not detected; plug it in "
                                    "('dmxcheck devices' lists what is seen)";
        // The list of ports is empty in this test, so no label can match.
        QTest::newRow("no such device") << QStringList{"set", "--device", "[COM9] nothing", "--all", "1"}
                                        << "Error initializing controller: no device \"[COM9] nothing\" found (dmxcheck devices lists them)";
    }
    void output_errors_exit_1()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // Set for each row but felt only by the one that opens a serial port; the others fail
        // before, for want of a device.
        serial->open_error = "Permission denied";
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"dmxcheck: " + error});
        // After an output failed to open, no all-0 frame may be tried on it.
        QVERIFY(serial->writes.empty() && usb->transfers.empty());
    }

    // An interface named that is not there points to the list of those that are, for an output
    // and for a DMX input alike.
    void a_port_that_is_not_there_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("set") << QStringList{"set", "--port", "/dev/ttyUSB0", "--mode", "open-dmx", "--all", "1"}
                             << "Error initializing controller: /dev/ttyUSB0: No such file or directory; 'dmxcheck devices' "
                                "lists the interfaces found";
        QTest::newRow("monitor") << QStringList{"monitor", "--port", "/dev/ttyUSB0", "--mode", "enttec-pro"}
                                 << "Error starting the monitor: /dev/ttyUSB0: No such file or directory; 'dmxcheck devices' "
                                    "lists the interfaces found";
    }
    void a_port_that_is_not_there()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // This system text adds the hint about "devices" to the message, whereas "Permission
        // denied" in the test before gets none, as the port is there in that case.
        serial->open_error = "No such file or directory";
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"dmxcheck: " + error});
    }

    // Errors that say the next step from a shell: multicast with no route, and no card to poll.
    void errors_name_the_next_step()
    {
        sockets->send_error = "Network is unreachable";
        QCOMPARE(run({"set", "--sacn", "1", "--all", "255"}), EXIT_OUTPUT_ERROR);
        // Just the first line is compared: the advice must stand in the error of the first frame,
        // with the address that --via could take on this machine.
        QCOMPARE(err.first(), QString("dmxcheck: Error: Network is unreachable; no card routes multicast: choose one with "
                                      "--via ADDRESS (this machine's: 10.0.0.2)"));
        err.clear();
        out.clear();
        // Must be set before the run, which builds its table of cards from it. The output was
        // cleared above so that only the second run's lines are compared.
        only_loopback = true;
        QCOMPARE(run({"nodes", "--json"}), EXIT_OUTPUT_ERROR);
        const QString none = "no network card to poll through; only the loopback is up (--via 127.0.0.1 polls programs on this machine)";
        QCOMPARE(err, QStringList{"dmxcheck: " + none});
        // With --json the same text stands on stdout as the error object and on stderr as a line.
        QCOMPARE(out, QStringList{error_object(none, EXIT_OUTPUT_ERROR)});
        QCOMPARE(waits.size(), 0); // said at once, not after the wait
    }

    // Only the error is printed for a frame that did not go out: on an output with a thread of its
    // own (serial) and on one that sends at once (a datagram to a network with no route). An
    // output that never sent a frame was never enabled: stdout says nothing of it.
    void a_failing_frame_exits_1_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("errors");
        // Hides the member of the same name; here it is the beginning of a command line.
        const QStringList serial{"set", "--port", "COM3", "--mode", "open-dmx"};
        // A channel list and a level for all channels report a failed frame with different
        // beginnings, and the rows below hold to that.
        QTest::newRow("list") << serial + QStringList{"5@5"} << QStringList{"Error sending DMX: Input/output error"};
        QTest::newRow("all on") << serial + QStringList{"--all", "255"} << QStringList{"Error: Input/output error"};
        QTest::newRow("all off") << serial + QStringList{"--all", "0"} << QStringList{"Error: Input/output error"};
        QTest::newRow("all at one level") << serial + QStringList{"--all", "9"} << QStringList{"Error: Input/output error"};
        const QStringList artnet{"--artnet", "10.1.2.3"};
        QTest::newRow("Art-Net, all at one level") << QStringList{"set"} + artnet + QStringList{"--all", "1"}
                                                   << QStringList{"Error: Network is unreachable"};
        QTest::newRow("Art-Net, list") << QStringList{"set"} + artnet + QStringList{"1@9"}
                                       << QStringList{"Error sending DMX: Network is unreachable"};
        // Two errors for two frames: the first step, and the all-0 frame that is tried afterwards
        // because the rig might still be lit.
        QTest::newRow("Art-Net, sweep") << QStringList{"sweep"} + artnet + QStringList{"--channels", "1-3"}
                                        << QStringList{"Error sending DMX: Network is unreachable", "Error: Network is unreachable"};
        QTest::newRow("sACN unicast") << QStringList{"set", "--sacn", "1", "--to", "10.1.2.3", "1@5"}
                                      << QStringList{"Error sending DMX: Network is unreachable"};
    }
    void a_failing_frame_exits_1()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, errors);
        // Both fakes are made to fail, whichever the row uses, so the rows need not say which kind
        // of output they test.
        serial->write_error = "Input/output error";
        sockets->send_error = "Network is unreachable";
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        for (QString& error : errors)
            error.prepend("dmxcheck: ");
        QCOMPARE(err, errors);
        // Neither the line about the output nor the one about the look may appear, as both are
        // printed only once a frame has gone out.
        QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    }

    // The OLA daemon given by name: looked up first, then reached at its address.
    void an_ola_daemon_by_name()
    {
        // The answer arrives during a wait and not at once, so the run has to wait for the name
        // before it can reach the daemon.
        meanwhile = [this] { resolver->answer("127.0.0.1"); };
        QCOMPARE(run({"universes", "--ola-server", "stage-pc:9010"}), EXIT_DONE);
        // The name is looked up without its port, which belongs to the connection.
        QCOMPARE(resolver->names(), QStringList{"stage-pc"});
        QCOMPARE(out, QStringList{"1\tStage Left"});

        // Starts over with a new resolver and empty output. It also clears the hook, so the next
        // one is set after this call.
        init();
        // A null string from the resolver means that the name has no address.
        meanwhile = [this] { resolver->answer(QString()); };
        QCOMPARE(run({"universes", "--ola-server", "nobody"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err.size(), 1);
        QVERIFY2(err.first().endsWith("nobody: Host not found"), qPrintable(err.first()));
    }

    // An sACN receiver given by name: looked up as an Art-Net target is, and sent to at its address;
    // a name nobody answers for fails the output.
    void an_sacn_receiver_by_name()
    {
        meanwhile = [this] { resolver->answer("10.0.0.7"); };
        QCOMPARE(run({"set", "--sacn", "1", "--to", "stage-node", "--all", "5"}), EXIT_DONE);
        QCOMPARE(resolver->names(), QStringList{"stage-node"});
        // The line shows the address found; for an Art-Net target, in a later test, it shows the
        // name as typed.
        QCOMPARE(out, (QStringList{"sACN enabled on 10.0.0.7 (Universe 1)", "ALL AT 5 executed"}));
        QCOMPARE(sockets->hosts.front(), QString("10.0.0.7"));

        init();
        meanwhile = [this] { resolver->answer(QString()); };
        // An output that never opened gets no "enabled" line and no all-0 frame, and the datagram
        // list checked below stays empty.
        QCOMPARE(run({"set", "--sacn", "1", "--to", "nobody", "--all", "5"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"dmxcheck: Error initializing controller: nobody: Host not found"});
        QVERIFY(sockets->datagrams.empty());
    }

    // A target given by name: looked up in the background, its line once the address is known,
    // and the frames to that address.
    void a_name_is_looked_up_before_the_first_frame()
    {
        meanwhile = [this] { resolver->answer("10.0.0.7"); };
        QCOMPARE(run({"set", "--artnet", "stage-node", "--all", "128"}), EXIT_DONE);
        QCOMPARE(resolver->names(), QStringList{"stage-node"});
        QCOMPARE(out, (QStringList{"Art-Net enabled on stage-node (Universe 1)", "ALL AT 128 executed"}));
        // The line to the user keeps the name while the frame goes to the address.
        QCOMPARE(sockets->hosts, std::vector<QString>{"10.0.0.7"});
        QCOMPARE(sockets->datagrams.size(), std::size_t(1));
    }

    void a_name_that_has_no_address_is_named_in_its_error()
    {
        meanwhile = [this] { resolver->answer(""); };
        QCOMPARE(run({"set", "--artnet", "nowhere.invalid", "--all", "255"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(resolver->names(), QStringList{"nowhere.invalid"});
        QCOMPARE(err, QStringList{"dmxcheck: " "Error initializing controller: nowhere.invalid: Host not found"});
        // Without an address there is no output, so nothing was enabled and nothing may be sent.
        QVERIFY(out.isEmpty() && sockets->datagrams.empty());
    }

    // The multicast group through the interface named; kept alive every 900 ms; dark at the end,
    // then the universe let go of.
    // A loop test over sACN on the fakes: each frame the output sends goes through a path played
    // here (dropped, doubled, swapped with the next, a slot changed, moved along the channels, or
    // never back) and into the listener; the run's figures, verdict and exit say what it did.
    void loop_says_what_the_path_did_data()
    {
        // The word for what the path does, the five figures expected in the JSON, and the line a
        // run without --json prints.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("corrupted");
        QTest::addColumn<int>("duplicated");
        QTest::addColumn<int>("reordered");
        QTest::addColumn<QString>("line");
        QTest::newRow("clean") << "clean" << 30 << 0 << 0 << 0 << 0
                               << "Loop test passed: 30 of 30 frames back intact, latency median 0.00 ms, p99 0.00 ms, "
                                  "max 0.00 ms, 30.0 fps";
        // Frames 9, 19 and 29, counted from 0, are dropped: 3 of 30. Losing a frame fails the
        // test.
        QTest::newRow("every 10th dropped") << "drop" << 27 << 3 << 0 << 0 << 0
                                            << "Loop test failed: 27 of 30 frames back, 3 lost, latency median 0.00 ms, p99 0.00 ms, "
                                               "max 0.00 ms, 30.0 fps";
        // Frames 0, 7, 14, 21 and 28 arrive twice. Duplicates are counted but do not fail the
        // test, for nothing was lost or changed.
        QTest::newRow("every 7th twice") << "double" << 30 << 0 << 0 << 5 << 0
                                         << "Loop test passed: 30 of 30 frames back intact, latency median 0.00 ms, p99 0.00 ms, "
                                            "max 0.00 ms, 30.0 fps";
        // 30 frames make 15 pairs, the later frame arriving first, so 15 are out of order. The
        // held one waits a frame's time, 33 or 34 ms; the others take 0. With 15 of each, the
        // upper of the two middle values is taken as the median, 33.
        QTest::newRow("pairs swapped") << "swap" << 30 << 0 << 0 << 0 << 15
                                       << "Loop test passed: 30 of 30 frames back intact, latency median 33.0 ms, p99 34.0 ms, "
                                          "max 34.0 ms, 30.0 fps";
        // Frames 0, 10 and 20 are changed. They count as received and as corrupted, and the line
        // names the slot.
        QTest::newRow("slot 100 changed in every 10th") << "corrupt" << 30 << 0 << 3 << 0 << 0
                                                        << "Loop test failed: 30 of 30 frames back, 3 corrupted (first changed slots 100), "
                                                           "latency median 0.00 ms, p99 0.00 ms, max 0.00 ms, 30.0 fps";
        // A path that moves every frame alike is recognised as such: the levels differ throughout,
        // yet none counts as corrupted, and the verdict names the shift instead.
        QTest::newRow("moved 3 channels up") << "shift" << 30 << 0 << 0 << 0 << 0
                                             << "Loop test failed: the path moves every frame 3 channel(s) up; 30 of 30 frames back, "
                                                "latency median 0.00 ms, p99 0.00 ms, max 0.00 ms, 30.0 fps";
        // The frames arrive on a universe that is not the one listened for, so they count as lost;
        // the line still says where they went.
        QTest::newRow("moved to universe 2") << "universe" << 0 << 30 << 0 << 0 << 0
                                             << "Loop test failed: the path moves the frames to universe 2; none of 30 frames came back";
        QTest::newRow("nothing back") << "none" << 0 << 30 << 0 << 0 << 0 << "Loop test failed: none of 30 frames came back";
    }
    void loop_says_what_the_path_did()
    {
        QFETCH(QString, path);
        QFETCH(int, received);
        QFETCH(int, lost);
        QFETCH(int, corrupted);
        QFETCH(int, duplicated);
        QFETCH(int, reordered);
        QFETCH(QString, line);
        constexpr std::size_t SLOTS = 126; // where an sACN data packet's levels start
        std::size_t passed = 0; // datagrams the path has seen
        int frame = 0;          // test frames among them
        // The frame kept back for "swap" until the next one has gone ahead of it.
        std::optional<std::vector<std::uint8_t>> held;
        // Stands in for the cabling: it takes the datagrams sent since its last call, changes them
        // as the row says and hands them to the listener. Its state is outside and held by
        // reference, so the copy stored in `meanwhile` uses the same counters.
        const auto play_the_path = [&] {
            for (; passed < sockets->datagrams.size(); ++passed) {
                std::vector<std::uint8_t> packet = sockets->datagrams[passed];
                const std::optional<SacnData> data = parse_sacn_data(packet);
                if (!listener->current || !data || data->options != 0) // the discovery's pages pass by
                    continue;
                // Counts test frames alone; packets passed over above do not move it, so "every
                // 10th" refers to the frames of the test.
                const int i = frame++;
                // What arrives for this one frame: usually itself, nothing if it is dropped or
                // held back, or two packets if it is doubled or releases the one held.
                std::vector<std::vector<std::uint8_t>> on{packet};
                if (path == "none" || (path == "drop" && i % 10 == 9))
                    on.clear();
                else if (path == "double" && i % 7 == 0)
                    on.push_back(packet);
                else if (path == "universe")
                    on[0][114] = 2; // the universe's low byte in the framing layer
                else if (path == "corrupt" && i % 10 == 0)
                    on[0][SLOTS + 99] ^= 0x10;
                else if (path == "shift") {
                    // The levels are copied 3 places up within the packet, so channel 1 arrives as
                    // channel 4 and the last 3 fall off the end; the packet keeps its length.
                    std::copy_backward(packet.begin() + SLOTS, packet.end() - 3, on[0].end());
                    // The first three slots would otherwise keep their old levels beside the moved
                    // ones.
                    std::fill_n(on[0].begin() + SLOTS, 3, 0);
                } else if (path == "swap") {
                    if (!held) {
                        held = packet;
                        on.clear();
                    } else {
                        // The newer packet is already in the list, so the older one arrives after
                        // it. The exchange empties the place for the next pair; with 30 frames
                        // none is left over.
                        on.push_back(*std::exchange(held, std::nullopt));
                    }
                }
                for (const auto& bytes : on)
                    listener->current->on_datagram(0x7F000001, bytes);
            }
        };
        meanwhile = play_the_path;
        const int status = run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "30", "--json"});
        // The status follows the verdict in the line, so the row needs no column of its own for
        // it.
        QCOMPARE(status, line.startsWith("Loop test passed") ? EXIT_DONE : EXIT_OUTPUT_ERROR);
        // Nothing back: where to look, as the monitor says it.
        QCOMPARE(err, path == "none" ? QStringList{"dmxcheck: no frame came back on sACN universe 1: check that the path sends them "
                                                   "back there, the card it reaches (--via ADDRESS; this machine's: 10.0.0.2) and "
                                                   "that the firewall lets UDP port 5568 in"}
                                     : QStringList{});
        QCOMPARE(out.size(), 1); // the one JSON value, and no console line
        const QJsonObject result = QJsonDocument::fromJson(out.first().toUtf8()).object();
        QCOMPARE(result["sent"].toInt(), 30);
        // Received counts different frames and not packets: with "double" 35 packets arrive and
        // the figure is still 30.
        QCOMPARE(result["received"].toInt(), received);
        QCOMPARE(result["lost"].toInt(), lost);
        QCOMPARE(result["corrupted"].toInt(), corrupted);
        QCOMPARE(result["duplicated"].toInt(), duplicated);
        QCOMPARE(result["reordered"].toInt(), reordered);
        QCOMPARE(result["verdict"].toString(), QString(status == EXIT_DONE ? "pass" : "fail"));
        // No --rate was given, so this is the default, measured on the simulated clock.
        QCOMPARE(result["rate_fps"].toDouble(), 30.0);
        // The JSON has this key only when the path as a whole moves the frames, along the channels
        // or to another universe.
        QCOMPARE(result.contains("path"), path == "shift" || path == "universe");
        QCOMPARE(result["first_changed"].toArray(), path == "corrupt" ? QJsonArray{100} : QJsonArray{});
        // The input let go of before the rig goes dark: the all-0 frame is the last data sent.
        QVERIFY(!listener->current);
        // A reference into the current log: it must be used before the init() below replaces that
        // log.
        const auto& last = sockets->datagrams.back();
        QVERIFY(std::all_of(last.begin() + SLOTS, last.end(), [](std::uint8_t level) { return level == 0; }));

        // The same run as lines: the output's, the rig's end, then the result.
        init();
        // The new socket log begins empty, so the index must go back to 0 or the first datagrams
        // would be skipped. The frame count starts over too, so that the same frames are hit as in
        // the first run.
        passed = 0;
        frame = 0;
        held.reset();
        meanwhile = play_the_path;
        QCOMPARE(run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "30"}), status);
        // The rig goes dark before the result is printed, so the verdict is the last line.
        QCOMPARE(out, (QStringList{"sACN enabled on 127.0.0.1 (Universe 1)", "ALL OFF executed", line}));
    }

    // A set of sACN universes: each frame to every universe of it, to each one's own group and
    // with its own sequence; the lines name the set once. A universe that cannot be reached is
    // said with its number, the others get their frame, and the exit status says it failed.
    void set_sends_to_a_set_of_universes_data()
    {
        // The number picks the one multicast group that fails while the others work.
        QTest::addColumn<int>("refused"); // a universe whose group refuses; 0: none
        QTest::newRow("every universe reached") << 0;
        QTest::newRow("one universe refused") << 4;
    }
    void set_sends_to_a_set_of_universes()
    {
        QFETCH(int, refused);
        // Refuses by destination, unlike `send_error`, which makes all sending fail. The row's
        // number is captured as a copy and the group's address is worked out from it.
        if (refused)
            sockets->refuse_to = [refused](std::uint32_t to) -> std::optional<QString> {
                return to == sacn_multicast_group(refused) ? std::optional<QString>("Network is unreachable") : std::nullopt;
            };
        // Typed out of order and with a range. The lines below show it sorted and joined: 5, 3-4
        // and 1 become 1, 3-5.
        QCOMPARE(run({"set", "--sacn", "5,3-4,1", "--all", "7"}), refused ? EXIT_OUTPUT_ERROR : EXIT_DONE);
        if (refused) {
            // The frame did not reach every universe: neither "enabled" nor the look is said done.
            QCOMPARE(out, QStringList{});
            QVERIFY2(!err.isEmpty() && err[0].startsWith("dmxcheck: Error: Network is unreachable on universe 4"), qPrintable(err.join('\n')));
        } else {
            QCOMPARE(out, (QStringList{"sACN enabled on multicast (Universes 1, 3-5)", "ALL AT 7 executed on universes 1, 3-5"}));
        }
        // The first frame: one data packet a universe, sequence 0 on each, to its own group.
        std::map<int, std::vector<int>> sequences;
        // Packets with the 0x40 bit set end a stream and are left out, so that just the frames
        // carrying the look are compared.
        for (std::size_t i = 0; i < sockets->datagrams.size(); ++i)
            if (const std::optional<SacnData> data = parse_sacn_data(sockets->datagrams[i]); data && !(data->options & 0x40)) {
                // The address has to fit the universe inside the same packet, so a frame sent to
                // its neighbour's group would be noticed.
                QCOMPARE(sockets->hosts[i], dotted_ipv4(sacn_multicast_group(data->universe)));
                QCOMPARE(data->levels, std::vector<std::uint8_t>(CHANNELS, 7));
                sequences[data->universe].push_back(data->sequence);
            }
        // Sequence 0 once for each universe: a counter shared between them would give 0, 1, 2, 3.
        // The refused universe has no entry, as a refused datagram is not recorded.
        std::map<int, std::vector<int>> expected{{1, {0}}, {3, {0}}, {4, {0}}, {5, {0}}};
        if (refused)
            expected.erase(refused);
        QCOMPARE(sequences, expected);
    }

    // A large set says what it asks of the network before it goes; Art-Net past 40 universes by
    // broadcast says that Art-Net 4 wants them sent to the nodes.
    void a_large_set_says_its_load_data()
    {
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<int>("card_mbits"); // 0: the system does not say
        QTest::addColumn<QStringList>("said");
        // The target is the loopback, so the speed of eth0 is not mentioned even though it is
        // known.
        QTest::newRow("sACN, 64 universes") << QStringList{"--sacn", "1-64", "--to", "127.0.0.1"} << 100
                                            << QStringList{"sACN enabled on 127.0.0.1 (Universes 1-64)", "64 universes at 44 fps: 16 Mbit/s"};
        QTest::newRow("Art-Net, 41 by broadcast") << QStringList{"--artnet", "10.0.0.255", "--universe", "1-41"} << 0
                                                  << QStringList{"Art-Net enabled on 10.0.0.255 (Universes 1-41)", "41 universes at 44 fps: 8.6 Mbit/s",
                                                                 "41 universes go out by broadcast: Art-Net 4 asks for more than 40 to go to each "
                                                                 "node's address (give a node as the target)"};
        // Below the size at which the load is worth a line. The count of load lines at the end of
        // the test makes sure that none appears.
        QTest::newRow("a small set says nothing") << QStringList{"--sacn", "1-4", "--to", "127.0.0.1"} << 0
                                                  << QStringList{"sACN enabled on 127.0.0.1 (Universes 1-4)"};
        // The figure fits a packet of 638 bytes and 66 more for UDP, IP and Ethernet with its
        // gaps: 704 bytes × 8 × 44 × 512 is 126.9 million bits a second, shown as 127 and more
        // than the card's 100.
        QTest::newRow("sACN, 512 universes through a 100 Mbit/s card")
            << QStringList{"--sacn", "1-512", "--to", "10.0.0.9"} << 100
            << QStringList{"sACN enabled on 10.0.0.9 (Universes 1-512)",
                           "512 universes at 44 fps: 127 Mbit/s; this card is 100 Mbit/s, too slow for them all: frames will be lost"};
        // By the same sum with Art-Net's 530 bytes: 596 × 8 × 44 × 64 is 13.4 million, shown as
        // 13. The card is named without a warning, as it is fast enough.
        QTest::newRow("Art-Net, 64 universes through a gigabit card")
            << QStringList{"--artnet", "10.0.0.9", "--universe", "1-64"} << 1000
            << QStringList{"Art-Net enabled on 10.0.0.9 (Universes 1-64)", "64 universes at 44 fps: 13 Mbit/s; this card is 1000 Mbit/s"};
    }
    void a_large_set_says_its_load()
    {
        QFETCH(QStringList, output);
        QFETCH(int, card_mbits);
        QFETCH(QStringList, said);
        // For 0 the speed stays empty, the state in which the system does not say.
        if (card_mbits > 0)
            eth0_speed = card_mbits;
        QCOMPARE(run(QStringList{"set"} + output + QStringList{"--all", "1"}), EXIT_DONE);
        // The lines are looked for in both streams, without their prefix, so the test does not fix
        // which of them carries a note.
        QStringList all = out + err;
        for (QString& line : all)
            line.remove(QStringLiteral("dmxcheck: "));
        for (const QString& line : said)
            QVERIFY2(all.contains(line), qPrintable(line + "\n in:\n" + all.join('\n')));
        // The lines expected are only looked for, so others may stand beside them; this count
        // keeps an unexpected load line from going unnoticed.
        QCOMPARE(all.filter(" fps: ").size(), int(said.filter(" fps: ").size()));
    }

    // A set of OLA universes: each frame to every one of them, each of which the daemon must have.
    void set_sends_to_a_set_of_ola_universes()
    {
#ifndef TESTER_DMX_HAS_OLA
        QSKIP("this build has no OLA output");
#endif
        // The fake outlives this test, so the list set here stays until it is set again; the
        // second half and later tests must not count on the one it began with.
        ola->universes = {{1, "Stage Left"}, {2, "Stage Right"}, {4, "Truss"}};
        // Universe 3 is not on the daemon and is not in the set either, so the gap between 2 and 4
        // must be kept.
        QCOMPARE(run({"set", "--ola", "1-2,4", "--all", "3"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{"OLA enabled on universes 1-2, 4", "ALL AT 3 executed on universes 1-2, 4"}));
        std::vector<int> universes;
        for (const auto& [universe, levels] : ola->frames) {
            QCOMPARE(levels, std::vector<std::uint8_t>(CHANNELS, 3));
            universes.push_back(universe);
        }
        QCOMPARE(universes, (std::vector<int>{1, 2, 4}));
        // One the daemon lacks: said as for one universe, nothing sent.
        init();
        // init() does not renew the OLA fake, so the frames of the first half are cleared by hand;
        // the check that nothing was sent depends on it.
        ola->frames.clear();
        ola->universes = {{1, "Stage Left"}, {2, "Stage Right"}};
        QCOMPARE(run({"set", "--ola", "1-3", "--all", "3"}), EXIT_OUTPUT_ERROR);
        QVERIFY2(!err.isEmpty() && err[0].startsWith("dmxcheck: Error initializing controller: OLA has no universe 3"), qPrintable(err.join('\n')));
        // Universes 1 and 2 exist but get nothing either: the whole set is checked before the
        // first frame.
        QVERIFY(ola->frames.empty());
    }

    // A set of Art-Net universes: each frame an ArtDmx to the target for every universe of it,
    // each with its Port-Address (universe N is Port-Address N-1).
    void set_sends_to_a_set_of_art_net_universes()
    {
        QCOMPARE(run({"set", "--artnet", "127.0.0.1", "--universe", "16-17,2", "--all", "9"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{"Art-Net enabled on 127.0.0.1 (Universes 2, 16-17)", "ALL AT 9 executed on universes 2, 16-17"}));
        std::vector<int> port_addresses;
        // Other packets in the log are passed over, as parse_artdmx() gives no value for them.
        for (std::size_t i = 0; i < sockets->datagrams.size(); ++i)
            if (const auto dmx = parse_artdmx(sockets->datagrams[i])) {
                QCOMPARE(sockets->hosts[i], QString("127.0.0.1"));
                QCOMPARE(std::vector<std::uint8_t>(dmx->levels.begin(), dmx->levels.end()), std::vector<std::uint8_t>(CHANNELS, 9));
                port_addresses.push_back(dmx->port_address.bits());
            }
        // Universes 2, 16 and 17 in ascending order, each one lower as a Port-Address, whatever
        // the order in which they were typed.
        QCOMPARE(port_addresses, (std::vector<int>{1, 15, 16}));
    }

    // The universe-ID pattern to a set: each universe's frame names its own universe, read back
    // from the frame alone.
    void the_universe_id_pattern_to_a_set_data()
    {
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("sACN") << QStringList{"--sacn", "1-3"} << "sACN enabled on multicast (Universes 1-3)";
        QTest::newRow("Art-Net") << QStringList{"--artnet", "127.0.0.1", "--universe", "1-3"} << "Art-Net enabled on 127.0.0.1 (Universes 1-3)";
    }
    void the_universe_id_pattern_to_a_set()
    {
        QFETCH(QStringList, output);
        QFETCH(QString, enabled);
        QCOMPARE(run(QStringList{"set"} + output + QStringList{"--pattern", "universe-id"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{enabled, "Universe-ID pattern sent on universes 1-3"}));
        // Keyed by the universe the packet was sent to, so a frame that names a different one
        // shows up as an unequal pair.
        std::map<int, int> named; // universe sent to, the universe its frame names
        for (const auto& datagram : sockets->datagrams) {
            int universe = 0;
            std::vector<std::uint8_t> levels;
            // A datagram is tried as sACN data first and then as Art-Net data. Packets that end a
            // stream are neither and are passed over.
            if (const auto sacn = parse_sacn_data(datagram); sacn && !(sacn->options & 0x40)) {
                universe = sacn->universe;
                levels = sacn->levels;
            } else if (const auto artnet = parse_artdmx(datagram)) {
                universe = artnet->port_address.universe();
                levels = artnet->levels;
            } else {
                continue;
            }
            // The reader must recognise the pattern and find it undamaged; a frame of ordinary
            // levels would give no value.
            const std::optional<UniverseId> id = read_universe_id(levels);
            QVERIFY(id && id->intact);
            named[universe] = id->universe;
        }
        QCOMPARE(named, (std::map<int, int>{{1, 1}, {2, 2}, {3, 3}}));
    }

    // An output that cannot send: its first error once (the all-0 frame's own is not said again),
    // then the run's own result; with --json, the one value names that first error.
    void a_loop_whose_output_cannot_send_says_so_once_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void a_loop_whose_output_cannot_send_says_so_once()
    {
        QFETCH(bool, json);
        // All sending fails, the test frames as well as the all-0 frame at the end, so several
        // errors occur and one is printed.
        sockets->send_error = "Network is unreachable";
        QStringList arguments{"loop", "--sacn", "1", "--to", "10.1.2.3", "--in", "sacn:1", "--frames", "5"};
        if (json)
            arguments << "--json";
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"dmxcheck: Error sending DMX: Network is unreachable"});
        // With --json the error takes the place of the result, so stdout holds one value and not
        // two. As text, the result says that nothing went out instead of blaming the path.
        QCOMPARE(out, QStringList{json ? QString("{\"error\":\"Error sending DMX: Network is unreachable\",\"exit\":1}")
                                       : QString("Loop test failed: no test frame went out")});
    }

    // The way back listens on universe 2 while the frames go out on universe 1 and come back there:
    // the settings are named, not a path that moves the frames.
    void a_loop_listening_on_another_universe_says_so()
    {
        std::size_t passed = 0;
        meanwhile = [&] {
            // Hands back each datagram unchanged and once, whatever universe it is for, as a
            // network would that carries them past a listener tuned to another one.
            for (; passed < sockets->datagrams.size(); ++passed)
                if (listener->current)
                    listener->current->on_datagram(0x7F000001, sockets->datagrams[passed]);
        };
        // Output on universe 1, way back on universe 2: a mistake in the command line that looks
        // like a path losing every frame.
        QCOMPARE(run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:2", "--frames", "3"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(out.last(), QString("Loop test failed: the frames come back on universe 1, where they are sent, and the way back "
                                     "listens on another universe; none of 3 frames came back"));
    }

    // Frames slower than the line's keep-alive: the line is kept alive by repeating the frame on it,
    // and those repeats coming back are no duplicates.
    void a_slow_loop_keeps_the_line_alive()
    {
        std::size_t passed = 0;
        int data_frames = 0;
        meanwhile = [&] {
            for (; passed < sockets->datagrams.size(); ++passed)
                if (const auto data = parse_sacn_data(sockets->datagrams[passed]); data && data->options == 0 && listener->current) {
                    // Test frames and their repeats are counted alike; the expected sum below
                    // tells them apart by its parts.
                    ++data_frames;
                    listener->current->on_datagram(0x7F000001, sockets->datagrams[passed]);
                }
        };
        // At half a frame a second the frames are 2 s apart, longer than the 900 ms after which
        // the line needs a repeat.
        QCOMPARE(run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "3", "--rate", "0.5", "--json"}), EXIT_DONE);
        const QJsonObject result = QJsonDocument::fromJson(out.first().toUtf8()).object();
        QCOMPARE(result["received"].toInt(), 3);
        // The repeats did reach the listener, as the hook passes on all data packets, so they must
        // have been recognised as repeats.
        QCOMPARE(result["duplicated"].toInt(), 0);
        // 3 frames 2 s apart, each repeated at 900 and 1800 ms, then the all-0 frame as the last.
        QCOMPARE(data_frames, 3 + 2 * 2 + 1);
    }

    // On a terminal: where the run stands, in place, cleared as the rig goes dark, and again while
    // the stragglers are awaited, the frames still out counted lost once their 2 s have passed.
    void loop_progress_on_a_terminal()
    {
        with_progress = true;
        // No hook returns the frames, so all ten end up lost. At ten a second the sending takes
        // less than a second.
        QCOMPARE(run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "10", "--rate", "10"}), EXIT_OUTPUT_ERROR);
        QVERIFY(progress.size() >= 4);
        QCOMPARE(progress.first(), QString("0 of 10 frames sent, 0 back, 0 lost"));
        // The frames go out 100 ms apart and the display moves at such moments: the first ones at
        // least 250 ms after the last change are 300, 600 and 900 ms, when 3, 6 and 9 frames have
        // left.
        QCOMPARE(progress.mid(1, 3), (QStringList{"3 of 10 frames sent, 0 back, 0 lost", "6 of 10 frames sent, 0 back, 0 lost",
                                                  "9 of 10 frames sent, 0 back, 0 lost"})); // every 250 ms
        QVERIFY(progress.contains(QString())); // the all-0 frame's line takes the progress' place
        // A frame counts as lost once its time has run out, so the count reaches 10 only while the
        // stragglers are awaited.
        QCOMPARE(progress.last(), QString("10 of 10 frames sent, 0 back, 10 lost"));
        QCOMPARE(out.last(), QString("Loop test failed: none of 10 frames came back"));
    }

    // Stragglers are waited for 2 s at most after the last frame; a run ended early still goes
    // dark and says what it saw up to then, as stopped: never passed, nothing on its way lost, and
    // no figure for what it did not measure.
    void loop_waits_for_stragglers_then_ends_dark_data()
    {
        QTest::addColumn<int>("interrupt_after");
        QTest::newRow("to its end") << 0;
        QTest::newRow("ended early") << 5;
    }
    void loop_waits_for_stragglers_then_ends_dark()
    {
        QFETCH(int, interrupt_after);
        interrupt_at = interrupt_after;
        reason = Interruption::Interrupt;
        // Taken from the simulated clock before the run, so that the time the command used can be
        // compared exactly.
        const auto start = now;
        const int status = run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "10", "--rate", "10"});
        // The line about the output, the one about the dark frame and the result; an interruption
        // leaves none of them out.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[1], QString("ALL OFF executed"));
        if (interrupt_after == 0) {
            QCOMPARE(status, EXIT_OUTPUT_ERROR);
            QCOMPARE(out[2], QString("Loop test failed: none of 10 frames came back"));
            // Nine frames' time, then the stragglers' 2 s.
            QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(now - start), 2900ms);
        } else {
            QCOMPARE(status, static_cast<int>(Interruption::Interrupt));
            // Five waits of 100 ms let five frames out, at 0 to 400 ms, before the run ends. They
            // may still be travelling, so they are on their way and not lost.
            QCOMPARE(out[2], QString("Loop test stopped after 5 of 10 frames: 0 of 5 frames back, 5 on their way, 10.0 fps"));
        }
        const auto& last = sockets->datagrams.back();
        QVERIFY(std::all_of(last.begin() + 126, last.end(), [](std::uint8_t level) { return level == 0; }));
        if (interrupt_after == 0)
            return;
        // Renews the clock and clears the settings too, so the interruption has to be set again
        // before the second run.
        init();
        interrupt_at = interrupt_after;
        reason = Interruption::Interrupt;
        QCOMPARE(run({"loop", "--sacn", "1", "--to", "127.0.0.1", "--in", "sacn:1", "--frames", "10", "--rate", "10", "--json"}),
                 static_cast<int>(Interruption::Interrupt));
        QCOMPARE(out.size(), 1);
        // The latencies are null since no frame came back; a 0 there would read as a perfect line.
        QCOMPARE(out[0], QString("{\"corrupted\":0,\"duplicated\":0,\"latency_ms\":{\"max\":null,\"median\":null,\"p99\":null},"
                                 "\"lost\":0,\"on_the_way\":5,\"rate_fps\":10,\"received\":0,\"reordered\":0,\"sent\":5,"
                                 "\"stopped_after\":5,\"verdict\":\"stopped\"}"));
    }

    void an_sacn_run_ends_by_letting_go_of_its_universe()
    {
        // The hold lasts 1 s, just longer than the 900 ms between keep-alives, so that one of them
        // falls into it.
        QCOMPARE(run({"set", "--sacn", "7", "--via", "10.0.0.2", "--priority", "150", "--all", "255", "--hold", "1"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{"sACN enabled on multicast 239.255.0.7 via 10.0.0.2 (Universe 7, Priority 150)",
                                   "ALL ON executed", "ALL OFF executed"}));
        // The second wait is cut to the 100 ms left of the hold instead of running a full interval
        // past its end.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{900ms, 100ms}));
        QCOMPARE(sockets->multicast_interface, std::optional<std::uint32_t>(0x0A000002));
        QList<int> levels, options;
        // Reads the packet at fixed places of an sACN data packet: the priority at 108, the
        // options at 112 and the first level at 126.
        for (const auto& packet : sockets->datagrams) {
            QCOMPARE(int(packet[108]), 150);
            levels << packet[126];
            options << packet[112];
        }
        // The look, its keep-alive, then the all-0 frame, and three more packets that end the
        // stream with 0x40 set. They carry 0 too, so a receiver that shows the last levels is left
        // dark.
        QCOMPARE(levels, (QList<int>{255, 255, 0, 0, 0, 0}));
        QCOMPARE(options, (QList<int>{0, 0, 0, 0x40, 0x40, 0x40}));
        QCOMPARE(sockets->hosts, std::vector<QString>(6, "239.255.0.7"));
    }

    // The adapter pulled out during a hold and plugged back under another name: one error line, a
    // reconnected line, the look again at once, and the hold ends as asked.
    void a_hold_rides_through_a_replug()
    {
        // The long identity, with a serial number in it, is the same before and after the replug,
        // while the port's name changes. It is how the command can know the adapter again.
        ports->ports = {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001 SER=A6008isP"}};
        meanwhile = [this] {
            if (waits.size() == 1) { // pulled during the first keep-alive interval
                ports->ports.clear();
                // Two things change together: the port vanishes from the list and writing to it
                // fails. The command notices by its next write.
                serial->gone = true;
            } else if (waits.size() == 3) {
                // The port is back in the list and can be written to before the watcher reports a
                // change, so the command finds it on its first look.
                ports->ports = {{"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001 SER=A6008isP"}};
                serial->gone = false;
                watcher->fire();
            }
        };
        // 3 s are long enough for the pull, an interval without the adapter and the rest of the
        // hold after its return.
        QCOMPARE(run({"set", "--port", "/dev/ttyUSB0", "--mode", "generic", "1@200", "--hold", "3"}), EXIT_DONE);
        QCOMPARE(err, QStringList{"dmxcheck: " "Error sending DMX: Input/output error"});
        QCOMPARE(out, (QStringList{"Generic Serial COM connected on /dev/ttyUSB0", "Channel 001 = 200",
                                   "Generic Serial COM reconnected on /dev/ttyUSB1", "ALL OFF executed"}));
        // Opened once at the start and once after the return; a try while the adapter was away
        // would show as a third.
        QCOMPARE(serial->events.filter("open").size(), 2);
        // The hold ends dark on the new port, as it would have on the old one.
        QCOMPARE(int(serial->writes.back()[1]), 0);
        QCOMPARE(int(serial->writes[1][1]), 200); // the look, at once on the new port
    }

    void a_pulled_adapter_that_stays_away_fails_the_run()
    {
        ports->ports = {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001 SER=A6008isP"}};
        // Like the test above, but the adapter does not come back and the watcher stays silent.
        meanwhile = [this] {
            if (waits.size() == 1) { // pulled after the first keep-alive
                ports->ports.clear();
                serial->gone = true;
            }
        };
        QCOMPARE(run({"sweep", "--port", "/dev/ttyUSB0", "--mode", "open-dmx", "--channels", "1-3", "--delay", "1000"}),
                 EXIT_OUTPUT_ERROR);
        QCOMPARE(err, QStringList{"dmxcheck: " "Error sending DMX: Input/output error"});
        // No further step and no "ALL OFF executed": the dark frame could not go out, and the run
        // must not claim that it did.
        QCOMPARE(out, (QStringList{"Open DMX FTDI connected on /dev/ttyUSB0", "Channel 001 = 255"}));
        QCOMPARE(int(serial->writes.size()), 2); // the step and its keep-alive; nothing once it is gone
    }

    // Polls, listens as long as asked (polling again every 2.5 s), and lists who answered.
    void nodes_that_answer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("errors");
        // The fields are separated by tabs: address, short name, long name, universe with its
        // Port-Address, MAC address and firmware. Firmware 0x0102 is shown as 1 × 256 + 2 = 258.
        QTest::newRow("one node") << QStringList{"nodes"} << true << EXIT_DONE
                                  << QStringList{"10.0.0.7\tDimmer Rack\tDimmer Rack, 1 port\t3 at 0:0:2\ta0:a1:a2:a3:a4:a5\t258"} << QStringList{};
        QTest::newRow("as JSON") << QStringList{"nodes", "--json", "--wait", "1"} << true << EXIT_DONE
                                 << QStringList{"[{\"firmware\":258,\"ip\":\"10.0.0.7\",\"long_name\":\"Dimmer Rack, 1 port\","
                                                "\"mac\":\"a0:a1:a2:a3:a4:a5\",\"port_addresses\":[\"0:0:2\"],\"report\":\"\","
                                                "\"short_name\":\"Dimmer Rack\",\"universes\":[3]}]"}
                                 << QStringList{};
        // No answer is a failure with a line on stderr, while stdout stays empty for a script that
        // reads it.
        QTest::newRow("nobody") << QStringList{"nodes", "--via", "10.0.0.2"} << false << EXIT_OUTPUT_ERROR << QStringList{}
                                << QStringList{"dmxcheck: No Art-Net node answered"};
    }
    void nodes_that_answer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answers);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, errors);
        // Starts as zeros, so whatever is not set below, such as the report text, is empty.
        std::vector<std::uint8_t> reply(239, 0);
        const QByteArray head = QByteArray::fromHex("4172742d4e6574000021");
        std::copy(head.begin(), head.end(), reply.begin());
        reply[16] = 1; // firmware 0x0102
        reply[17] = 2;
        const QByteArray short_name = "Dimmer Rack", long_name = "Dimmer Rack, 1 port";
        std::copy(short_name.begin(), short_name.end(), reply.begin() + 26);
        std::copy(long_name.begin(), long_name.end(), reply.begin() + 44);
        reply[173] = 1;
        reply[174] = 0x80;
        // Gives the port Port-Address 0:0:2, listed as universe 3.
        reply[190] = 2;
        for (int i = 0; i < 6; ++i)
            reply[std::size_t(201 + i)] = std::uint8_t(0xA0 + i);
        // Answers at each wait, so a node that answers several polls must still be listed once.
        meanwhile = [&] { // the node answers while dmxcheck listens
            if (answers && listener->current)
                listener->current->on_datagram(0x0A000007, reply);
        };
        QCOMPARE(run(arguments), status);
        QCOMPARE(out, lines);
        QCOMPARE(err, errors);
        // One wait as long as asked, polled at its start and again at 2.5 s.
        const bool waited_long = !arguments.contains("--wait");
        // One undivided wait; the second poll at 2.5 s comes from a timer that fires while the
        // fake clock moves through it.
        QCOMPARE(waits, QList<std::chrono::milliseconds>{waited_long ? 3000ms : 1000ms});
        // Counts polls alone among what was sent, so other packets from the same listener would
        // not disturb the number.
        const auto polls = std::count_if(listener->sent.begin(), listener->sent.end(), [](const auto& sent) {
            return sent.second.size() > 9 && sent.second[8] == 0x00 && sent.second[9] == 0x20; // OpPoll
        });
        // In 3 s there is room for a poll at 0 and one at 2.5 s, in 1 s only for the first.
        QCOMPARE(int(polls), waited_long ? 2 : 1);
        QVERIFY(!listener->current); // the port let go of at the end
    }

    // A console heard on the universe while the monitor listens: its line, then each channel whose
    // level changes, every frame's change in order even when several come within one wait, as
    // text; or one object at the end with every source heard, the one that ended its stream too.
    void monitor_shows_what_the_network_carries_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void monitor_shows_what_the_network_carries()
    {
        QFETCH(bool, json);
        SacnSource console;
        console.cid.fill(0xAB);
        console.name = "Console A";
        SacnSource desk;
        desk.cid.fill(0xCD);
        desk.name = "Desk B";
        // Priorities 100 and 90: the first source outranks the other, so the second one's frames
        // must not change the levels shown.
        SacnPacket packet(console, 100);
        SacnPacket other(desk, 90);
        std::vector<std::uint8_t> levels(CHANNELS, 0);
        int waited = 0;
        // Encodes `levels` as they are at the moment of the call, so the lines that change them
        // between two calls make the frames differ.
        const auto send = [&](SacnPacket& from, std::uint8_t sequence, std::uint8_t options = 0) {
            const auto& bytes = from.encode(1, sequence, options, levels);
            listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        meanwhile = [&] {
            // The count moves only while a listener is open, as the left side is looked at first.
            // So the frames come in the first wait in which someone can hear them, and just once.
            if (!listener->current || waited++ > 0)
                return;
            // Within the first wait: three frames, each changing channel 1 or 2, and a second
            // source that comes and ends its stream.
            levels[0] = 200;
            send(packet, 0);
            levels[1] = 7;
            send(packet, 1);
            levels[0] = 10;
            send(packet, 2);
            send(other, 0, SACN_STREAM_TERMINATED); // unknown yet: passed over
            // Now the second source exists, and the end of its stream in the next line counts as a
            // loss. The same packet before this frame had nobody to end.
            send(other, 1);
            send(other, 2, SACN_STREAM_TERMINATED);
        };
        QStringList arguments{"monitor", "--sacn", "1", "--duration", "1"};
        if (json)
            arguments << "--json";
        QCOMPARE(run(arguments), EXIT_DONE);
        // One second cut into halves: the monitor prints what has arrived after each.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{500ms, 500ms}));
        // The group of universe 1 and the one on which sources announce their universes, joined
        // even though a single universe was asked for.
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF0001, 0xEFFFFAD6}));
        QVERIFY(!listener->current); // the port let go of at the end
        if (!json) {
            // Channel 1 goes to 200 and then to 10 within one wait, and both are printed. Looking
            // at the levels only at the end of the wait would lose the 200.
            QCOMPARE(out, (QStringList{"sACN source found: Console A (10.0.0.5) priority 100", "Channel 001 = 200", "Channel 002 = 7",
                                       "Channel 001 = 10", "sACN source found: Desk B (10.0.0.5) priority 90"}));
            QCOMPARE(err, (QStringList{"dmxcheck: sACN source lost: Desk B (10.0.0.5) (stream terminated)"}));
            return;
        }
        QCOMPARE(out.size(), 1);
        const QJsonObject result = QJsonDocument::fromJson(out.first().toUtf8()).object();
        QCOMPARE(result["protocol"].toString(), QString("sacn"));
        QCOMPARE(result["universe"].toInt(), 1);
        QCOMPARE(result["levels"].toArray().size(), CHANNELS);
        // The JSON holds the state at the end, so the 200 in between is not in it.
        QCOMPARE(result["levels"].toArray()[0].toInt(), 10);
        const QJsonArray sources = result["sources"].toArray();
        QCOMPARE(sources.size(), 2);
        const QJsonObject source = sources[0].toObject();
        QCOMPARE(source["name"].toString(), QString("Console A"));
        QCOMPARE(source["address"].toString(), QString("10.0.0.5"));
        QCOMPARE(source["cid"].toString(), QString("abababab-abab-abab-abab-abababababab"));
        QCOMPARE(source["priority"].toInt(), 100);
        // Three frames from the console, each counted, though they came in one wait.
        QCOMPARE(source["frames"].toInt(), 3);
        QCOMPARE(source["last_heard"].toDouble(), 0.0); // in the first wait
        QVERIFY(!source.contains("lost"));
        const QJsonObject lost = sources[1].toObject();
        QCOMPARE(lost["name"].toString(), QString("Desk B"));
        QCOMPARE(lost["lost"].toString(), QString("stream terminated"));
        // Only the frame between the two packets that end the stream counts; neither of those is a
        // frame of levels.
        QCOMPARE(lost["frames"].toInt(), 1);
    }

    // A set monitored: each change names its universe, the end says what each universe carries;
    // JSON holds each universe's object under its number with the identity its frames name.
    void monitor_of_a_set_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void monitor_of_a_set()
    {
        QFETCH(bool, json);
        SacnSource console;
        console.cid.fill(0xAB);
        console.name = "Console A";
        SacnPacket packet(console, 100);
        int waited = 0;
        meanwhile = [&] {
            if (!listener->current || waited++ > 0)
                return;
            // The sequence stays 0 since a universe gets one frame here. `universe` is a
            // parameter, so one packet object serves for three universes.
            const auto send = [&](int universe, const std::vector<std::uint8_t>& levels) {
                const auto& bytes = packet.encode(universe, 0, 0, levels);
                listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            };
            std::vector<std::uint8_t> look(CHANNELS, 0);
            look[0] = 200;
            send(11, look);
            // The pattern of universe 13 is sent on universe 12, as when two lines are crossed in
            // the rig; 13 itself gets nothing.
            const auto crossed = universe_id_levels(13);
            send(12, std::vector<std::uint8_t>(crossed.begin(), crossed.end()));
            send(14, look); // not monitored
        };
        QStringList arguments{"monitor", "--sacn", "11-13", "--duration", "1"};
        if (json)
            arguments << "--json";
        QCOMPARE(run(arguments), EXIT_DONE);
        // A group for each universe of the set, in ascending order, and the discovery group last.
        // Universe 14 has none, so its frame is one that reached the socket anyway.
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF000B, 0xEFFF000C, 0xEFFF000D, 0xEFFFFAD6}));
        if (!json) {
            // Each line begins with its universe, which a monitor of one universe leaves out.
            QCOMPARE(out.mid(0, 3), (QStringList{"Universe 11: sACN source found: Console A (10.0.0.5) priority 100",
                                                 "Universe 11: Channel 001 = 200",
                                                 "Universe 12: sACN source found: Console A (10.0.0.5) priority 100"}));
            QCOMPARE(out[3], QString("Universe 12: Channel 002 = 13")); // channel 1 holds 13 >> 8, the 0 it had
            QCOMPARE(out[4], QString("Universe 12: Channel 003 = 255"));
            // The closing lines tell three cases apart: frames that are not the pattern, the
            // pattern of another universe, and silence.
            QCOMPARE(out.mid(out.size() - 3), (QStringList{"Universe 11: frames that are not the ID pattern",
                                                           "Universe 12 carries the frames of universe 13",
                                                           "Universe 13: nothing arrives"}));
            QVERIFY(!out.join('\n').contains("Universe 14"));
            return;
        }
        QCOMPARE(out.size(), 1);
        const QJsonObject universes = QJsonDocument::fromJson(out.first().toUtf8()).object()["universes"].toObject();
        QCOMPARE(universes.keys(), (QStringList{"11", "12", "13"}));
        const QJsonObject eleven = universes["11"].toObject();
        QCOMPARE(eleven["universe"].toInt(), 11);
        QCOMPARE(eleven["protocol"].toString(), QString("sacn"));
        QCOMPARE(eleven["levels"].toArray()[0].toInt(), 200);
        // Null, as the frame was an ordinary look: there is no identity to name, and a number
        // would be a guess.
        QVERIFY(eleven["identity"].isNull());
        QCOMPARE(eleven["sources"].toArray()[0].toObject()["name"].toString(), QString("Console A"));
        QCOMPARE(universes["12"].toObject()["identity"].toInt(), 13);
        // Silence gives null levels and not 512 zeros, which would look like a console sending
        // darkness.
        QVERIFY(universes["13"].toObject()["levels"].isNull());
        QVERIFY(universes["13"].toObject()["sources"].toArray().isEmpty());
    }

    // More groups than the system joins: said once with the remedy, the universes left out named
    // as not listened to, never as silent; the run fails.
    void monitor_of_a_set_past_the_group_limit()
    {
        // The fake system joins 20 groups and refuses the rest, so of 25 universes the last five
        // are left out.
        listener->group_limit = 20;
        meanwhile = [&] {
            if (!listener->current)
                return;
            const auto levels = universe_id_levels(1);
            SacnPacket packet(SacnSource{}, 100);
            const auto& bytes = packet.encode(1, 0, 0, std::vector<std::uint8_t>(levels.begin(), levels.end()));
            listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        };
        // One universe is heard, so the run fails because of the refused groups and not because of
        // silence.
        QCOMPARE(run({"monitor", "--sacn", "1-25", "--duration", "1", "--json"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, (QStringList{"dmxcheck: The system joined 20 multicast groups and refused more (Linux allows 20 by default): "
                                   "universes 21-25 are not heard. Raise the limit with sysctl -w "
                                   "net.ipv4.igmp_max_memberships=40, or monitor fewer at once"}));
        const QJsonObject universes = QJsonDocument::fromJson(out.first().toUtf8()).object()["universes"].toObject();
        QCOMPARE(universes["1"].toObject()["identity"].toInt(), 1);
        // Universe 20 got the last place. It is silent but was listened to, so it must not carry
        // the mark; 21 is the first that does.
        QVERIFY(!universes["20"].toObject().contains("not_listened"));
        QCOMPARE(universes["21"].toObject()["not_listened"].toString(), QString("the system refused its multicast group"));
    }

    // A snapshot of a set, taken as soon as every universe has been heard; the file compared with
    // what is live then: each channel that differs named, or "Matches live".
    void a_snapshot_compared_with_what_is_live()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("look.json");
        std::vector<std::uint8_t> levels(CHANNELS, 0);
        // The hook keeps a reference to `levels`, so the fill in the next line and the later one
        // that takes it back are both seen by the runs below.
        console_sends({3, 4}, levels);
        // Indexes 16 to 19 are channels 17 to 20, the range that the comparison must name.
        std::fill(levels.begin() + 16, levels.begin() + 20, 255);
        QCOMPARE(run({"snapshot", "--sacn", "3-4", "--out", file}), EXIT_DONE);
        QCOMPARE(out, QStringList{"Snapshot of universes 3-4 written to " + file + " (2 of 2 sent)"});
        QCOMPARE(waits.size(), 1); // both heard in the first wait: no longer
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Read back with the program's own reader, so the file is checked by its meaning and not
        // by its exact text.
        const Snapshot kept = read_snapshot(written.readAll());
        QCOMPARE(int((*kept.universes.at(3).levels)[16]), 255);
        QCOMPARE(kept.universes.at(4).sources.front().priority, std::optional<int>(100));

        out.clear();
        // The console still sends the same look, though with sequence numbers that start anew;
        // only levels are compared.
        QCOMPARE(run({"diff", file, "--sacn", "3-4"}), EXIT_DONE);
        QCOMPARE(out, QStringList{"Matches live"});
        out.clear();
        std::fill(levels.begin() + 16, levels.begin() + 20, 0);
        // A difference is reported through the status as well, so a script can use the command as
        // a check.
        QCOMPARE(run({"diff", file, "--sacn", "3-4"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(out, (QStringList{"Universe 3: channels 17\u201320 differ (0 live, 255 in the snapshot)",
                                   "Universe 4: channels 17\u201320 differ (0 live, 255 in the snapshot)"}));
    }

    // Two files: 0 when they match, 1 naming what differs, 2 for a file that is no snapshot.
    void two_snapshots_compared_data()
    {
        // What the second file holds: empty for a copy of the first, text beginning with a bracket
        // for a changed start of the levels, or the whole contents.
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("equal") << QByteArray() << int(EXIT_DONE) << QStringList{"The snapshots match"};
        QTest::newRow("one channel differs") << QByteArray("[7,") << int(EXIT_OUTPUT_ERROR)
                                             << QStringList{"Universe 2: channel 1 differs (0 in a.json, 7 in b.json)"};
        // A file that cannot be read as a snapshot gives 2 and not 1, so that a script does not
        // take it for a difference.
        QTest::newRow("not a snapshot") << QByteArray("GET / HTTP/1.1") << 2
                                        << QStringList{"dmxcheck: b.json: not a snapshot: no JSON (illegal value)"};
    }
    void two_snapshots_compared()
    {
        QFETCH(QByteArray, second);
        QFETCH(int, status);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        // Makes the temporary directory the current one, so the files can be given, and are named
        // in the messages, without a path.
        QVERIFY(QDir::setCurrent(dir.path()));
        // 511 times "0," and a last "0" make the 512 levels of one universe.
        const QByteArray a = "{\"snapshot\":1,\"universes\":{\"2\":{\"levels\":[" + QByteArray("0,").repeated(CHANNELS - 1) + "0]}}}";
        QByteArray b = a;
        // The array begins in one place, so replacing its start changes channel 1 and nothing
        // else.
        if (second.startsWith('['))
            b.replace("[0,", second);
        else if (!second.isEmpty())
            b = second;
        for (const auto& [name, bytes] : {std::pair{"a.json", a}, std::pair{"b.json", b}}) {
            // The file object goes out of scope with each turn, which closes it and puts its bytes
            // on the disk before the command reads it.
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(run({"diff", "a.json", "b.json"}), status);
        QCOMPARE(status == 2 ? err : out, said);
        // Leaves the directory before it is deleted at the end of the function, so that later
        // tests do not start in one that is gone.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }

    // A recording of a universe: the frames heard kept in the file with their times, the file's
    // figures said at the end; with nothing heard, the file stays and the run fails saying so.
    void a_universe_recorded()
    {
        if (!capture_files_readable())
            QSKIP("built without libpcap: the recording is not read back");
        QTemporaryDir dir;
        const QString file = dir.filePath("rig.pcapng");
        std::vector<std::uint8_t> levels(CHANNELS, 0);
        // Writes the sequence number into channel 1, so each recorded frame shows which one it is:
        // the fourth carries 3.
        console_sends({3, 4}, levels, [&](std::uint8_t sequence) { levels[0] = sequence; }); // universe 4 is not recorded
        QCOMPARE(run({"record", "--sacn", "3", "--out", file, "--duration", "2"}), EXIT_DONE);
        QCOMPARE(out, (QStringList{"Recording sACN universe 3 to " + file, "sACN source found: Console A (10.0.0.5) priority 100",
                                   "Recorded 0:02.0 · 8 kB · 4 frames of sACN universe 3 to " + file}));
        // Reading goes through the program's capture reader, which is why the test is skipped
        // where that is not built in.
        const Capture capture = read_capture_file(file);
        QCOMPARE(capture.universes, UniverseSet(3));
        QCOMPARE(capture.frames.size(), std::size_t(4));
        // 2 s in waits of 500 ms give four frames, at 0, 500, 1000 and 1500 ms, and the file must
        // keep those times.
        QCOMPARE(capture.frames[3].offset, std::chrono::nanoseconds(1500ms));
        QCOMPARE(capture.levels(3)[0], std::uint8_t(3));

        // Ctrl+C, a recording's usual end as a monitor's, ends it with the file whole.
        out.clear();
        // `interrupt_at` is compared with the number of waits recorded so far; with the four of
        // the first run still there, the second would end at its first wait.
        waits.clear();
        interrupt_at = 3;
        // Three waits of 500 ms: 1.5 s and three frames. The file of the first recording is
        // replaced, not added to.
        QCOMPARE(run({"record", "--sacn", "3", "--out", file}), EXIT_DONE);
        QVERIFY2(out.last().startsWith("Recorded 0:01.5 · 7 kB · 3 frames of sACN universe 3"), qPrintable(out.last()));
        QCOMPARE(read_capture_file(file).frames.size(), std::size_t(3));
        // Switched off again, or the last run would be ended as well instead of lasting its full
        // second.
        interrupt_at = 0;

        // With no hook the console is silent, so nothing is heard.
        meanwhile = nullptr;
        out.clear();
        err.clear();
        QCOMPARE(run({"record", "--sacn", "3", "--out", file, "--duration", "1"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(out.last(), "Recorded 0:01.0 · 5 kB · 0 frames of sACN universe 3 to " + file);
        QVERIFY(err.last().startsWith("dmxcheck: no sACN frame heard on universe 3 in 1 s"));
        QVERIFY(QFileInfo::exists(file));
    }

    // A capture played to other universes at a higher priority: each frame at its recorded time,
    // where the map sends it; then dark, unless --leave-on; an early end dark, --leave-on or not.
    void a_capture_played_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("interrupt_after");
        QTest::addColumn<bool>("dark");
        // The third row shows that an early end overrides --leave-on: the last look of a file that
        // was not played out is not one the user asked to keep.
        QTest::newRow("to its end") << QStringList{} << 0 << true;
        QTest::newRow("left on") << QStringList{"--leave-on"} << 0 << false;
        QTest::newRow("ended early, left on") << QStringList{"--leave-on"} << 2 << true;
    }
    void a_capture_played()
    {
        if (!capture_files_readable())
            QSKIP("built without libpcap: captures cannot be played");
        QFETCH(QStringList, extra);
        QFETCH(int, interrupt_after);
        QFETCH(bool, dark);
        QTemporaryDir dir;
        const QString file = dir.filePath("rig.pcapng");
        {
            // The inner block ends the writer's life before the file is played, so the command
            // reads a finished file.
            CaptureWriter writer(open_capture_file(file), "test", "test");
            SacnSource console;
            console.name = "Console A";
            SacnPacket packet(console, 100);
            // Adds one frame at a time in milliseconds after the first, as a complete IP packet of
            // the kind a capture of the network holds.
            const auto add = [&](std::int64_t ms, int universe, std::uint8_t level) {
                const std::vector<std::uint8_t> levels{level, level};
                const auto& bytes = packet.encode(universe, 0, 0, levels);
                const QByteArray ip = ipv4_udp_packet(0x0A000005, 5568, sacn_multicast_group(universe), 5568, bytes, 0);
                // The first number is a moment in nanoseconds. Playback goes by the distance from
                // the first frame, so its exact value does not matter.
                writer.add(1'767'420'000'000'000'000LL + ms * 1'000'000,
                           std::span(reinterpret_cast<const std::uint8_t*>(ip.constData()), std::size_t(ip.size())));
            };
            // Two universes at the same moment, then one frame of each at 100 and 250 ms. The
            // levels 10, 20, 11 and 21 are all different, so each frame can be recognised after it
            // was mapped.
            add(0, 1, 10);
            add(0, 2, 20);
            add(100, 1, 11);
            add(250, 2, 21);
            QVERIFY(writer.close("test"));
        }
        interrupt_at = interrupt_after;
        std::vector<std::pair<std::chrono::steady_clock::time_point, std::vector<std::uint8_t>>> sent;
        // Called as a datagram goes out, when it is already the last in the log. It pairs the
        // packet with the simulated time, which the log itself does not keep.
        sockets->sent = [&] { sent.emplace_back(now, sockets->datagrams.back()); };
        const int status = run(QStringList{"play", file, "--sacn", "11-12", "--to", "10.0.0.1", "--map", "1=11,2=12", "--priority", "150"} + extra);
        QCOMPARE(status, interrupt_after ? int(Interruption::Interrupt) : EXIT_DONE);
        // The frames of levels as they went out: universe, first level, when after the first.
        std::vector<std::tuple<int, int, std::chrono::milliseconds>> frames;
        // Packets that end the streams are left out. The times are taken from the first datagram,
        // so they can be compared with the recorded offsets.
        for (const auto& [when, datagram] : sent)
            if (const std::optional<SacnData> data = parse_sacn_data(datagram); data && !(data->options & SACN_STREAM_TERMINATED)) {
                QCOMPARE(data->priority, 150);
                frames.emplace_back(data->universe, data->levels[0],
                                    std::chrono::duration_cast<std::chrono::milliseconds>(when - sent.front().first));
            }
        // Universe 1 went to 11 and 2 to 12, in the order of the file and at its times.
        std::vector<std::tuple<int, int, std::chrono::milliseconds>> expected{{11, 10, 0ms}, {12, 20, 0ms}, {11, 11, 100ms}, {12, 21, 250ms}};
        // The waits are 100 ms and then 150 ms. The second one is ended, so three frames have left
        // and the one due at 250 ms stays behind.
        if (interrupt_after)
            expected.resize(3);
        if (dark) // at the end, or as the wait that was ended returns
            expected.insert(expected.end(), {{11, 0, 250ms}, {12, 0, 250ms}});
        QCOMPARE(frames, expected);
        // The line names the universes as recorded, 1-2, not the ones they are played to.
        QCOMPARE(out.first(), "Playing " + file + ": sACN universes 1-2 · 1 source · 0:00.2 · 4 frames");
    }

    // An output of one line plays recorded universe 1 alone (or the one mapped to 1), then dark.
    void a_capture_played_on_one_line_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("last");  // what the line carries at the end
        QTest::addColumn<int>("never"); // the other universe's level
        QTest::newRow("universe 1, dark at the end") << QStringList{} << 0 << 20;
        QTest::newRow("universe 1, left on") << QStringList{"--leave-on"} << 11 << 20;
        // Universe 2 takes the line, and 1 is mapped to 5, out of the way: unmapped it would keep
        // its own number and play to the same line.
        QTest::newRow("universe 2 mapped to it, left on") << QStringList{"--map", "2=1,1=5", "--leave-on"} << 20 << 11;
    }
    void a_capture_played_on_one_line()
    {
        if (!capture_files_readable())
            QSKIP("built without libpcap: captures cannot be played");
        QFETCH(QStringList, extra);
        QFETCH(int, last);
        QFETCH(int, never);
        QTemporaryDir dir;
        const QString file = dir.filePath("rig.pcapng");
        {
            CaptureWriter writer(open_capture_file(file), "test", "test");
            SacnPacket packet(SacnSource{}, 100);
            // Time in milliseconds, universe and level. Universe 1 has two frames and 2 has one,
            // so the last level on the line tells which of them was played.
            for (const auto& [ms, universe, level] : {std::tuple{0, 1, 10}, std::tuple{0, 2, 20}, std::tuple{50, 1, 11}}) {
                const std::vector<std::uint8_t> carried{std::uint8_t(level)};
                const auto& bytes = packet.encode(universe, 0, 0, carried);
                writer.add_udp(1'767'420'000'000'000'000LL + ms * 1'000'000LL, 0x0A000005, 5568, sacn_multicast_group(universe), 5568,
                               bytes, 0);
            }
            QVERIFY(writer.close("test"));
        }
        QCOMPARE(run(QStringList{"play", file, "--port", "/dev/ttyUSB0", "--mode", "enttec-pro"} + extra), EXIT_DONE);
        QList<int> sent;
        // The widget gets other messages too, so frames are picked by their length and type. Byte
        // 5 is channel 1, after four bytes of header and the start code.
        for (const auto& write : serial->writes)
            if (write.size() == 518 && write[1] == 6) // one Enttec Pro frame: 7E 06, its length, start code 0, 512 levels
                sent << write[5];
        // The line carries a state: a look the next one overtook before it left may never go out,
        // but the last one does.
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last(), last);
        // The final level alone would not show a frame of the other universe that was sent and
        // then overwritten.
        QVERIFY(!sent.contains(never)); // nothing of the other universe
    }

    // A snapshot plays as one frame per universe; looped, it holds, kept alive, until Ctrl+C, then
    // goes dark.
    void a_snapshot_played_and_held()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("look.json");
        Snapshot snapshot;
        snapshot.protocol = "sacn";
        std::array<std::uint8_t, CHANNELS> levels{};
        levels[16] = 255;
        // No sources are given, so a snapshot can be played without knowing who sent the look.
        snapshot.universes[3] = UniverseLook{levels, {}};
        write_snapshot_file(snapshot, file);
        // Without an interruption the run would not end, as a looped snapshot is held for as long
        // as it is let.
        interrupt_at = 3;
        QCOMPARE(run({"play", file, "--sacn", "3", "--loop"}), int(Interruption::Interrupt));
        // "1 source" is said although the snapshot lists none, and the length is zero as the look
        // is a single moment.
        QCOMPARE(out.mid(0, 3), (QStringList{"Playing " + file + ": sACN universe 3 · 1 source · 0:00.0 · 1 frame",
                                             "sACN enabled on multicast 239.255.0.3 (Universe 3)",
                                             "Holding the look of " + file + " until Ctrl+C"}));
        std::vector<int> seventeenth;
        for (const auto& datagram : sockets->datagrams)
            if (const std::optional<SacnData> data = parse_sacn_data(datagram); data && !(data->options & SACN_STREAM_TERMINATED))
                seventeenth.push_back(data->levels[16]);
        // Checked before back() is used below, which must not be called on an empty list.
        QVERIFY(seventeenth.size() >= 3); // the frame and its keep-alives
        QCOMPARE(seventeenth.back(), 0);
        // Takes away the dark frame, so that the rest, the look and its repeats, can be checked as
        // one.
        seventeenth.pop_back();
        QVERIFY(std::all_of(seventeenth.begin(), seventeenth.end(), [](int level) { return level == 255; }));
    }

    // A file that is no capture, or whose universes the output does not take: said, nothing opened.
    void files_not_played_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // The message depends on the build: without libpcap the file is refused before its
        // contents are looked at.
        QTest::newRow("not a capture") << QByteArray("show notes\n") << QStringList{"--sacn", "1"} << int(EXIT_OUTPUT_ERROR)
                                       << (capture_files_readable() ? "dmxcheck: FILE: unknown file format"
                                                                    : "dmxcheck: FILE: this build reads no capture files");
        // This one is JSON but lacks the snapshot's marks, so it is refused as a snapshot and not
        // as a capture.
        QTest::newRow("not a snapshot") << QByteArray("{\"levels\": 3}") << QStringList{"--sacn", "1"} << int(EXIT_OUTPUT_ERROR)
                                        << "dmxcheck: FILE: not a snapshot";
        const QByteArray snapshot = "{\"snapshot\":1,\"universes\":{\"2\":{\"levels\":[" + QByteArray("0,").repeated(CHANNELS - 1) + "0]}}}";
        // The file is good, and the combination with the output is the mistake, hence the status
        // of a usage error and a suggested map.
        QTest::newRow("no universe of the output") << snapshot << QStringList{"--sacn", "5"} << int(EXIT_USAGE)
                                                   << "dmxcheck: none of the universes of FILE (2) plays to universe 5: send one "
                                                      "there with --map, such as --map 2=5";
    }
    void files_not_played()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, output);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString file = dir.filePath("f");
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(bytes);
        written.close();
        QCOMPARE(run(QStringList{"play", file} + output), status);
        // The beginning is compared, since details may follow, as after "not a snapshot". FILE is
        // replaced by the path in the temporary directory.
        QVERIFY2(err.join('\n').startsWith(QString(said).replace("FILE", file)), qPrintable(err.join('\n')));
        // The file is read and judged before the output opens, so a bad one cannot disturb a rig.
        QVERIFY(nothing_opened());
    }

    // Every source gone: the universe has no source, said in order with the levels, and no level
    // of 0 that nobody sent; in JSON its levels are null.
    void a_universe_whose_sources_have_gone_has_no_levels_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void a_universe_whose_sources_have_gone_has_no_levels()
    {
        QFETCH(bool, json);
        SacnSource console;
        console.cid.fill(0xAB);
        console.name = "Console A";
        SacnPacket packet(console, 100);
        std::vector<std::uint8_t> levels(CHANNELS, 0);
        levels[0] = 200;
        int waited = 0;
        meanwhile = [&] {
            if (!listener->current || waited++ > 0)
                return;
            // The levels stay at 200 for the packet that ends the stream too, so a monitor that
            // took its levels would not be found out by a zero.
            const auto send = [&](std::uint8_t sequence, std::uint8_t options) {
                const auto& bytes = packet.encode(1, sequence, options, levels);
                listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            };
            // One frame makes the source known, and the next packet ends its stream, all within
            // the first wait.
            send(0, 0);
            send(1, SACN_STREAM_TERMINATED);
        };
        QStringList arguments{"monitor", "--sacn", "1", "--duration", "1"};
        if (json)
            arguments << "--json";
        QCOMPARE(run(arguments), EXIT_DONE);
        if (!json) {
            // The loss of the last source is a line about the universe on stdout, with no line
            // saying that channel 1 went to 0, for nobody sent that.
            QCOMPARE(out, (QStringList{"sACN source found: Console A (10.0.0.5) priority 100", "Channel 001 = 200",
                                       "Universe 1: no source (Console A stream terminated)"}));
            return;
        }
        const QJsonObject result = QJsonDocument::fromJson(out.first().toUtf8()).object();
        QVERIFY(result["levels"].isNull());
        QCOMPARE(result["sources"].toArray()[0].toObject()["lost"].toString(), QString("stream terminated"));
    }

    // Art-Net merges two sources: a third is listed as ignored, with the frames it sent.
    void monitor_lists_an_art_net_source_it_ignores()
    {
        meanwhile = [&] {
            if (!listener->current)
                return;
            // Each source sends the last octet of its own address as channel 1: 5, 6 and 7. The
            // level then shows whose frames were merged.
            for (const std::uint32_t sender : {0x0A000005u, 0x0A000006u, 0x0A000007u})
                listener->current->on_datagram(sender, encode_artdmx(1, std::vector<std::uint8_t>{std::uint8_t(sender & 0xFF), 0}));
        };
        QCOMPARE(run({"monitor", "--artnet", "1", "--duration", "1", "--json"}), EXIT_DONE);
        const QJsonArray sources = QJsonDocument::fromJson(out.first().toUtf8()).object()["sources"].toArray();
        QCOMPARE(sources.size(), 3);
        QVERIFY(!sources[0].toObject().contains("ignored"));
        QVERIFY(!sources[1].toObject().contains("ignored"));
        const QJsonObject third = sources[2].toObject();
        QCOMPARE(third["address"].toString(), QString("10.0.0.7"));
        // The first two sources take the places of the merge, and the third is marked and still
        // listed.
        QCOMPARE(third["ignored"].toBool(), true);
        QVERIFY(third["frames"].toInt() > 0);
        QCOMPARE(third["frames"].toInt(), sources[0].toObject()["frames"].toInt()); // counted as the merged ones are
        // The higher of 5 and 6 wins. A 7 here would mean that the third source had been merged as
        // well.
        QCOMPARE(QJsonDocument::fromJson(out.first().toUtf8()).object()["levels"].toArray()[0].toInt(), 6);
    }

    // An Enttec Pro's DMX input: its frames as text or as one object; the widget pulled out ends
    // the run with one line.
    void monitor_reads_an_enttec_pro_input_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("pulled");
        QTest::newRow("text") << false << false;
        QTest::newRow("json") << true << false;
        QTest::newRow("pulled out") << false << true;
    }
    void monitor_reads_an_enttec_pro_input()
    {
        QFETCH(bool, json);
        QFETCH(bool, pulled);
        // Unlike the recording fake, this one can hand bytes to the reader's thread and tell when
        // they were taken, which the test needs to keep both threads in step.
        auto wire = std::make_shared<Wire>();
        serial_ports = wire_serial_factory(wire);
        hand_over = true; // the frames are read on the input's own thread, and handed over through the event loop
        // Counts the waits: a frame in each of the first two, and in the third the widget is
        // pulled if the row says so.
        int fed = 0;
        // One frame before each wait, read and handed over before the wait begins (the reader is
        // back for more, or has let go of the port it found gone): the wait's event loop takes it,
        // however slow the machine.
        meanwhile = [&] {
            std::vector<std::uint8_t> data(2 + 3, 0);
            // The third byte is channel 1, after two bytes that belong to the message; it goes
            // from 200 to 10, so two changes are printed.
            data[2] = fed == 0 ? 200 : 10;
            if (fed < 2) {
                wire->feed(encode_enttec_pro_message(ENTTEC_PRO_RECEIVED_DMX, data));
                // Without this the wait could pass before the reader had seen the frame, and the
                // outcome would depend on the speed of the machine.
                QVERIFY(wire->wait_until_taken());
            } else if (pulled && fed == 2) {
                wire->pull();
                // The read must have failed and, in the next line, the port must have been given
                // up before the wait goes on, so that the loss is already posted when the events
                // are run.
                QVERIFY(wire->wait_for_failed_reads(1));
                QVERIFY(wire->wait_until_ports_gone());
            }
            ++fed;
        };
        // 1.5 s are three waits of 500 ms. With the widget pulled the time is set longer, so that
        // the end can only come from the loss.
        QStringList arguments{"monitor", "--port", "/dev/ttyUSB0", "--mode", "enttec-pro", "--duration", pulled ? "5" : "1.5"};
        if (json)
            arguments << "--json";
        // A widget pulled out while monitoring does not fail the run: frames were received, and
        // the loss is told on stderr.
        QCOMPARE(run(arguments), EXIT_DONE);
        QVERIFY(wire->opened_with().reads);
        // The first message to the widget asks for received frames, before anything is read from
        // it.
        QCOMPARE(wire->frames().front(), encode_enttec_pro_receive_mode(false));
        QVERIFY(wire->events().endsWith("close"));
        if (pulled) {
            QCOMPARE(waits.size(), 3); // ended with the wait that found the widget gone
            QCOMPARE(err, QStringList{"dmxcheck: " "Enttec DMX USB Pro disconnected from /dev/ttyUSB0"});
            // One failed read ends the input; the reader does not go on trying a port that is
            // gone.
            QCOMPARE(wire->failed_reads(), 1);
        }
        if (!json) {
            QCOMPARE(out, (QStringList{"DMX input found on /dev/ttyUSB0", "Channel 001 = 200", "Channel 001 = 10"}));
            return;
        }
        QCOMPARE(out.size(), 1);
        const QJsonObject result = QJsonDocument::fromJson(out.first().toUtf8()).object();
        QCOMPARE(result["protocol"].toString(), QString("enttec-pro"));
        QCOMPARE(result["port"].toString(), QString("/dev/ttyUSB0"));
        // A serial line has no universe number, so the key is left out rather than set to a
        // made-up value.
        QVERIFY(!result.contains("universe"));
        QCOMPARE(result["levels"].toArray().size(), CHANNELS);
        QCOMPARE(result["levels"].toArray()[0].toInt(), 10);
        const QJsonObject source = result["sources"].toArray()[0].toObject();
        QCOMPARE(source["port"].toString(), QString("/dev/ttyUSB0"));
        QCOMPARE(source["frames"].toInt(), 2);
        QCOMPARE(source["receive_errors"].toInt(), 0);
    }

    // Silence says so, with the next step: the universe (and those heard instead), the card, the
    // firewall.
    void monitor_that_hears_nothing_says_so_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Half a second is printed as typed, and the machine's address is offered since no --via
        // was given.
        QTest::newRow("Art-Net") << QStringList{"monitor", "--artnet", "5", "--duration", "0.5"}
                                 << "no Art-Net frame heard on universe 5 in 0.5 s: check the universe the console sends, "
                                    "the card it reaches (--via ADDRESS; this machine's: 10.0.0.2) and that the firewall lets "
                                    "UDP port 6454 in";
        // With --via the user has already chosen a card, so the text asks whether the frames reach
        // that one instead of advising the option.
        QTest::newRow("sACN, through a card") << QStringList{"monitor", "--sacn", "9", "--via", "10.0.0.2", "--duration", "2"}
                                              << "no sACN frame heard on universe 9 in 2 s: check the universe the console "
                                                 "sends, that it reaches the card 10.0.0.2 and that the firewall lets UDP port "
                                                 "5568 in";
    }
    void monitor_that_hears_nothing_says_so()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QCOMPARE(run(arguments), EXIT_OUTPUT_ERROR);
        QVERIFY(out.isEmpty());
        QCOMPARE(err, QStringList{"dmxcheck: " + error});
    }

    // Another universe heard while the one asked for is silent is named; one a single step off is
    // named with the Port-Address its sender shows (a node counting from 0 differs by one).
    void monitor_names_the_universes_heard_instead()
    {
        // Universe 2 is heard while 1 is monitored. The levels are all 0, which still counts as
        // being heard.
        meanwhile = [&] {
            if (listener->current)
                listener->current->on_datagram(0x0A000005, encode_artdmx(2, std::vector<std::uint8_t>(CHANNELS, 0)));
        };
        QCOMPARE(run({"monitor", "--artnet", "1", "--duration", "1", "--json"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err.size(), 1);
        // The advice after this part is the usual one and is not compared again.
        QVERIFY2(err.first().startsWith("dmxcheck: no Art-Net frame heard on universe 1 in 1 s; universes on the network: "
                                        "2 (10.0.0.5); 10.0.0.5 reports Port-Address 0:0:1, which is universe 2 here: "
                                        "check the universe"),
                 qPrintable(err.first()));
        // A sender on another universe is named in the message but is no source of the one asked
        // for.
        QCOMPARE(QJsonDocument::fromJson(out.first().toUtf8()).object()["sources"].toArray().size(), 0);
    }

    // The sources that announce their universes on the discovery group.
    void sources_that_announce_themselves()
    {
        SacnSource console;
        console.cid.fill(0xAB);
        console.name = "Console A";
        meanwhile = [&] {
            // The universes are announced as 5 and 1 and listed in ascending order.
            if (listener->current)
                listener->current->on_datagram(0x0A000005, encode_sacn_discovery(console, {5, 1})[0]);
        };
        QCOMPARE(run({"sources", "--wait", "1"}), EXIT_DONE);
        // One group only: announcements are listened to, not the data of the universes they name.
        QCOMPARE(listener->groups, std::vector<std::uint32_t>{0xEFFFFAD6});
        QCOMPARE(out, QStringList{"Console A\t10.0.0.5\tabababab-abab-abab-abab-abababababab\t1,5"});
        meanwhile = nullptr;
        out.clear();
        // The second run is judged by its one wait, so the wait of the first must go.
        waits.clear();
        // By default past one announcement interval (10 s), so that every live source is heard.
        QCOMPARE(run({"sources"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(waits, QList<std::chrono::milliseconds>{11s});
        QCOMPARE(err.last(), QString("dmxcheck: No sACN source announced itself in 11 s"));
    }

    // Over three seconds of the event loop running, one poll at the start and one 2.5 s later:
    // nothing else schedules polls behind the run's back.
    void nodes_polls_once_per_interval()
    {
        QCOMPARE(run({"nodes", "--wait", "3"}), EXIT_OUTPUT_ERROR); // nobody answers
        // Counts whatever was sent, not just polls, so any extra packet would fail here.
        QCOMPARE(int(listener->sent.size()), 2);
        // The second poll goes to the broadcast address of eth0's network on the Art-Net port.
        QCOMPARE(listener->sent[1].first, QString("10.0.0.255:6454"));
    }

    void nodes_where_another_program_holds_the_port()
    {
        // The port can be opened but is shared, so replies may reach the other program instead.
        // The run goes on and says so before it reports that no node answered.
        listener->port_shared = true;
        QCOMPARE(run({"nodes", "--wait", "1"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(err, (QStringList{"dmxcheck: " + QString(ARTNET_PORT_SHARED), "dmxcheck: No Art-Net node answered"}));
    }

    void devices_as_text_and_json()
    {
        // The second port has no description and no USB identity, so the list has to fall back on
        // words for an unknown port.
        ports->ports = {{"COM3", "USB Serial Port", "FTDI", "USB VID:PID=0403:6001"}, {"COM4", "", "", "n/a"}};
        usb->attached = 1;
        QCOMPARE(run({"devices"}), EXIT_DONE);
        // The fields are the label that --device takes, the port, the mode in words and the value
        // for --mode, with a dash where no mode applies.
        QCOMPARE(out, (QStringList{"[COM3] USB Serial Port (FTDI (Open DMX / Pro))\tCOM3\tOpen DMX (FTDI Direct BREAK 250k)\topen-dmx",
                                   "[COM4] Unknown Serial Port (Serial COM)\tCOM4\tOpen DMX (FTDI Direct BREAK 250k)\topen-dmx",
                                   "[USB] Anyma uDMX Controller (Native USB)\tuDMX\tuDMX (Anyma Native USB)\t-"}));
        out.clear();
        QCOMPARE(run({"devices", "--json"}), EXIT_DONE);
        QCOMPARE(out.size(), 1);
        const QJsonArray list = QJsonDocument::fromJson(out[0].toUtf8()).array();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[2].toObject()["type"].toString(), QString("UDMX"));
        QCOMPARE(list[0].toObject()["port"].toString(), QString("COM3"));
        QCOMPARE(list[0].toObject()["mode"].toString(), QString("open-dmx"));
        QCOMPARE(list[0].toObject()["identity"].toString(), QString("USB VID:PID=0403:6001"));
        // Without a USB identity the port's name serves as one, so the entry can still be told
        // from others.
        QCOMPARE(list[1].toObject()["identity"].toString(), QString("PORT COM4"));
        QVERIFY(list[2].toObject()["mode"].isNull());
        QVERIFY(serial->ports_made == 0 && usb->transfers.empty()); // listing opens nothing

        // From now on the listing of serial ports fails, and with no USB device attached the list
        // is empty.
        ports->fail_after = 0;
        usb->attached = 0;
        out.clear();
        err.clear();
        QCOMPARE(run({"devices"}), EXIT_OUTPUT_ERROR);
        // The scan's failure and the empty result are two lines: the second must not hide that the
        // ports could not be read.
        QCOMPARE(err, (QStringList{"dmxcheck: Error scanning COM ports: Access is denied", "dmxcheck: No USB DMX devices found"}));

        // JSON: the list and nothing else, errors aside.
        out.clear();
        err.clear();
        QCOMPARE(run({"devices", "--json"}), EXIT_OUTPUT_ERROR);
        QCOMPARE(out, QStringList{"[]"});
        QCOMPARE(err, QStringList{"dmxcheck: Error scanning COM ports: Access is denied"});
        // The listing works again but finds nothing. As JSON an empty list is a valid answer, so
        // the status is success, unlike the failed scan above.
        ports->fail_after.reset();
        ports->ports.clear();
        err.clear();
        out.clear();
        QCOMPARE(run({"devices", "--json"}), EXIT_DONE);
        QCOMPARE(out, QStringList{"[]"});
        QVERIFY(err.isEmpty());
    }

    // The look goes out, is repeated twice and is then switched off. The times add up to the hold:
    // 800 + 800 + 400 = 2000 ms.
    void hold_keeps_the_line_alive_then_switches_off_data()
    {
        QTest::addColumn<bool>("leave_on");
        QTest::addColumn<int>("interrupt");
        QTest::addColumn<QList<std::chrono::milliseconds>>("timed");
        QTest::addColumn<QList<int>>("levels"); // channel 1 in each frame
        QTest::addColumn<int>("status");
        // The look at 0 s, kept alive at 0.8 s and 1.6 s, then (unless left on) all off at 2 s.
        QTest::newRow("then all off") << false << 0 << QList{800ms, 800ms, 400ms} << QList{200, 200, 200, 0} << EXIT_DONE;
        // The waits are the same; just the last frame is missing, as nothing switches the look
        // off.
        QTest::newRow("left on") << true << 0 << QList{800ms, 800ms, 400ms} << QList{200, 200, 200} << EXIT_DONE;
        // Stopped early, a look is never left on.
        QTest::newRow("left on, interrupted") << true << 2 << QList{800ms, 800ms} << QList{200, 200, 0} << 130;
    }
    void hold_keeps_the_line_alive_then_switches_off()
    {
        QFETCH(bool, leave_on);
        QFETCH(int, interrupt);
        QFETCH(QList<std::chrono::milliseconds>, timed);
        QFETCH(QList<int>, levels);
        QFETCH(int, status);
        interrupt_at = interrupt;
        QStringList arguments{"set", "--port", "COM3", "--mode", "generic", "1@200", "--hold", "2"};
        if (leave_on)
            arguments << "--leave-on";
        QCOMPARE(run(arguments), status);
        // The last wait is shortened to the rest of the hold, so the end does not slip to the next
        // keep-alive at 2.4 s.
        QCOMPARE(waits, timed);
        QList<int> sent;
        // Byte 1 is channel 1, after the start code.
        for (const auto& frame : serial->writes)
            sent << frame[1];
        QCOMPARE(sent, levels);
        // Keep-alives print nothing, so for a look left on the last line is still the one of the
        // channel that was set.
        QCOMPARE(out.last(), levels.last() == 0 ? QString("ALL OFF executed") : QString("Channel 001 = 200"));
        // A line that needs breaks goes dark once nothing sends them: said when it is left on.
        QCOMPARE(err.size(), leave_on ? 1 : 0);
        if (leave_on)
            QCOMPARE(err[0], QString("dmxcheck: Note: no frame reaches the line once dmxcheck ends: fixtures keep this look only as "
                                     "long as their loss-of-signal setting says"));
    }

    // A set without a hold, where the output cannot keep the look once dmxcheck ends: one line on
    // stderr says what becomes of it, and the remedy; nothing where the interface keeps it.
    void a_look_that_cannot_stay_is_said_data()
    {
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("note");
        // The remedy that ends each note; the test for a look left on expects its note without it,
        // as that user has already given --hold.
        const QString hold = "; --hold SECONDS keeps it on that long";
        const QString line = "dmxcheck: Note: no frame reaches the line once dmxcheck ends: fixtures keep this look only as long as their "
                             "loss-of-signal setting says" + hold;
        QTest::newRow("sACN") << QStringList{"--sacn", "2", "--to", "127.0.0.1"}
                              << "dmxcheck: Note: sACN receivers let go of this look as dmxcheck ends (it terminates its stream)" + hold;
        QTest::newRow("Art-Net") << QStringList{"--artnet", "127.0.0.1"}
                                 << "dmxcheck: Note: Art-Net nodes keep this look only as their fail-safe setting says once frames stop "
                                    "(most hold the last frame, some go dark after a few seconds)" + hold;
        QTest::newRow("Open DMX") << QStringList{"--port", "COM3", "--mode", "open-dmx"} << line;
        QTest::newRow("generic RS-485") << QStringList{"--port", "COM3", "--mode", "generic"} << line;
        // An empty note means that stderr must be empty: the interface goes on sending the last
        // frame by itself.
        QTest::newRow("Enttec Pro") << QStringList{"--port", "COM3", "--mode", "enttec-pro"} << QString();
        QTest::newRow("uDMX") << QStringList{"--udmx"} << QString();
    }
    void a_look_that_cannot_stay_is_said()
    {
        QFETCH(QStringList, output);
        QFETCH(QString, note);
        // Attached for each row, though only --udmx needs it to open.
        usb->attached = 1;
        QCOMPARE(run(QStringList{"set"} + output + QStringList{"--all", "10"}), EXIT_DONE);
        QCOMPARE(out.last(), QString("ALL AT 10 executed"));
        QCOMPARE(err, note.isEmpty() ? QStringList{} : QStringList{note});
    }

    void a_look_left_on_an_interface_that_holds_it_says_nothing_more()
    {
        usb->attached = 1;
        // This output repeats the look by itself, so --leave-on needs no note and the hold no
        // keep-alives.
        QCOMPARE(run({"set", "--udmx", "--all", "9", "--hold", "5", "--leave-on"}), EXIT_DONE);
        QCOMPARE(waits, QList<std::chrono::milliseconds>{5000ms}); // one wait, no keep-alive
        QVERIFY(err.isEmpty());
        QCOMPARE(int(usb->transfers.size()), 1);
    }

    void art_net_hold_keeps_the_node_alive_every_4_seconds()
    {
        interrupt_at = 2; // the operator stops it during the second wait
        QCOMPARE(run({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "60"}), 130);
        // Only the first wait is compared. 4 s is the interval for Art-Net, against 900 ms for
        // sACN and 800 ms on a serial line.
        QCOMPARE(waits.first(), std::chrono::milliseconds(4000));
        QCOMPARE(out.last(), QString("ALL OFF executed")); // an interrupted hold still ends dark
        QCOMPARE(out[out.size() - 2], QString("ALL ON executed")); // into a pipe: no empty line
        QCOMPARE(int(sockets->datagrams.size()), 3);        // the look, one keep-alive, all off
        QCOMPARE(int(sockets->datagrams.back()[18]), 0);
    }

    // On a terminal, a long hold shows the time it has left, once a second, and a sweep where it
    // stands; the progress goes before the closing lines, and never into a pipe (see the others).
    void progress_on_a_terminal()
    {
        with_progress = true;
        usb->attached = 1;
        QCOMPARE(run({"set", "--udmx", "--all", "9", "--hold", "3"}), EXIT_DONE);
        // Without progress this output waits in one piece; the display is the reason for the
        // one-second steps.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{1000ms, 1000ms, 1000ms}));
        QCOMPARE(progress, (QStringList{"3 s left", "2 s left", "1 s left", ""}));

        progress.clear();
        waits.clear();
        // 2 channels × 2 passes × 2 s make 8 s, the figure in the first progress text.
        QCOMPARE(run({"sweep", "--udmx", "--channels", "1-2", "--passes", "2", "--delay", "2000"}), EXIT_DONE);
        QCOMPARE(progress.first(), QString("channel 1 of 2, pass 1 of 2, 8 s left"));
        // The last second of the last step: the time left is shown within a step too, not just at
        // its start.
        QVERIFY(progress.contains("channel 2 of 2, pass 2 of 2, 1 s left"));
        QCOMPARE(progress.last(), QString());
        // The time left is the whole sweep's all along, within a step too: it never goes up.
        int before = 9;
        // Leaves out the last entry, the empty one that clears the line, as it has no number to
        // read.
        for (const QString& shown : progress.mid(0, progress.size() - 1)) {
            // Takes the part after the last comma, such as "8 s left", and from it the first word,
            // 8.
            const int left = shown.section(", ", -1).section(' ', 0, 0).toInt();
            QVERIFY2(left >= 1 && left <= before, qPrintable(shown));
            before = left;
        }
    }

    // A sweep across a set in turn: each universe's channels one after the other, the universe
    // not being swept dark; together, each step lights the channel on every universe.
    void a_sweep_across_a_set_data()
    {
        QTest::addColumn<QString>("across");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("in turn") << "in-turn"
                                 << QStringList{"Art-Net enabled on 127.0.0.1 (Universes 1-2)", "Channel 001 = 255 on universe 1",
                                                "Channel 002 = 255 on universe 1", "Channel 001 = 255 on universe 2",
                                                "Channel 002 = 255 on universe 2", "ALL OFF executed on universes 1-2"};
        // Together, the lines name no universe, since a step is the same on both.
        QTest::newRow("together") << "together"
                                  << QStringList{"Art-Net enabled on 127.0.0.1 (Universes 1-2)", "Channel 001 = 255", "Channel 002 = 255",
                                                 "ALL OFF executed on universes 1-2"};
    }
    void a_sweep_across_a_set()
    {
        QFETCH(QString, across);
        QFETCH(QStringList, lines);
        with_progress = true;
        QCOMPARE(run({"sweep", "--artnet", "127.0.0.1", "--universe", "1-2", "--channels", "1-2", "--delay", "1000", "--across", across}),
                 EXIT_DONE);
        QCOMPARE(out, lines);
        // Each frame: a channel lit on the universe swept, the other universe's levels as the way says.
        std::vector<std::pair<int, int>> lit; // (universe, channel) of each ArtDmx with a level up
        // Counts the frames without a lit channel. In turn, that includes the frames of the
        // universe that is waiting.
        int dark = 0;
        for (const auto& datagram : sockets->datagrams)
            if (const auto dmx = parse_artdmx(datagram)) {
                // The place of the first 255 gives the channel; a frame whose levels hold none is
                // dark. A repeat of the same universe and channel is not listed twice.
                const auto up = std::find(dmx->levels.begin(), dmx->levels.end(), 255);
                if (up == dmx->levels.end())
                    ++dark;
                else if (lit.empty() || lit.back() != std::pair{dmx->port_address.universe(), int(up - dmx->levels.begin()) + 1})
                    lit.emplace_back(dmx->port_address.universe(), int(up - dmx->levels.begin()) + 1);
            }
        if (across == "in-turn") {
            QCOMPARE(lit, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
            // 4 steps of 1 s in all. As universe 2 begins, two of them are done, so 2 s are left.
            QVERIFY(progress.contains("universe 2 (2 of 2), channel 1 of 2, 2 s left"));
        } else {
            // Together, both universes get channel 1 before either gets channel 2, so the
            // universes alternate.
            QCOMPARE(lit, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
        }
        QVERIFY(dark >= 2); // the rig dark at the end, on both
    }

    // Ctrl+C on a terminal: the closing lines start on a line of their own, after the echoed "^C".
    void an_interrupt_on_a_terminal_ends_on_a_fresh_line()
    {
        terminal = true;
        interrupt_at = 1;
        // The empty line in the output below is there because the terminal has just shown ^C on
        // the current line. Without `terminal`, an earlier test finds no such line.
        QCOMPARE(run({"set", "--artnet", "127.0.0.1", "--all", "255", "--hold", "60"}), 130);
        QCOMPARE(out, (QStringList{"Art-Net enabled on 127.0.0.1 (Universe 1)", "ALL ON executed", "", "ALL OFF executed"}));
    }

    // A slow sweep on a line that needs breaks: the step's frame is repeated within each step.
    void a_slow_sweep_keeps_the_line_alive()
    {
        QCOMPARE(run({"sweep", "--port", "COM3", "--mode", "open-dmx", "--channels", "7-8", "--delay", "2000"}), EXIT_DONE);
        // Each step of 2 s is cut as a hold is: 800, 800 and the remaining 400 ms. The next step
        // starts the count anew.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{800ms, 800ms, 400ms, 800ms, 800ms, 400ms}));
        QCOMPARE(int(serial->writes.size()), 7); // two steps of three frames, then all off
        // Three frames for channel 7, then three for channel 8; the index in the frame is the
        // channel, as byte 0 is the start code.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(serial->writes[std::size_t(i)][7]), 255);
            QCOMPARE(int(serial->writes[std::size_t(3 + i)][8]), 255);
        }
        QCOMPARE(out.size(), 4); // the connected line, two steps, all off: keep-alives are quiet
    }

    void a_failed_keep_alive_ends_the_hold_with_its_error()
    {
        serial->write_error = "Input/output error";
        // The first write works and those from the second on fail, so the output has opened and
        // shown its look before the trouble starts.
        serial->write_error_from = 2; // the adapter is pulled after the first frame
        QCOMPARE(run({"set", "--port", "COM3", "--mode", "generic", "--all", "7", "--hold", "10"}), EXIT_OUTPUT_ERROR);
        // One wait only: the failed keep-alive ends the hold at once instead of after its 10 s.
        QCOMPARE(waits, QList<std::chrono::milliseconds>{800ms});
        QCOMPARE(out.last(), QString("ALL AT 7 executed"));
        // The look may still be on: the all-0 frame is tried, and its failure said too.
        QCOMPARE(err, (QStringList{"dmxcheck: Error sending DMX: Input/output error", "dmxcheck: Error: Input/output error"}));
        // Just the look was recorded; the keep-alive and the all-0 frame were tried but did not go
        // out.
        QCOMPARE(int(serial->writes.size()), 1);
    }

    void sweep_steps_then_switches_off()
    {
        QCOMPARE(run({"sweep", "--port", "COM3", "--mode", "open-dmx", "--channels", "5-6", "--passes", "2", "--delay", "40"}),
                 EXIT_DONE);
        QCOMPARE(out, (QStringList{"Open DMX FTDI connected on COM3", "pass 1 of 2", "Channel 005 = 255", "Channel 006 = 255",
                                   "pass 2 of 2", "Channel 005 = 255", "Channel 006 = 255", "ALL OFF executed"}));
        // Two channels in two passes make four steps. They are shorter than the keep-alive
        // interval, so no repeats are sent and a fifth frame, the dark one, completes the count
        // below.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>(4, std::chrono::milliseconds(40))));
        QCOMPARE(int(serial->writes.size()), 5);
        QCOMPARE(int(serial->writes[1][6]), 255); // channel 6 alone
        // Exactly one channel is lit, so channel 5 must have gone out as channel 6 came on.
        QCOMPARE(int(std::count(serial->writes[1].begin(), serial->writes[1].end(), 255)), 1);
        QVERIFY(std::all_of(serial->writes.back().begin(), serial->writes.back().end(), [](auto level) { return level == 0; }));
    }

    // Every way of ending early: the all-0 frame first, then the exit status a shell expects.
    void interrupted_sweep_still_ends_dark_data()
    {
        QTest::addColumn<Interruption>("why");
        // The statuses follow the shell's rule of 128 plus the signal's number: 2 for an interrupt
        // gives 130, 15 gives 143, 1 gives 129, and 13 for a closed pipe gives 141.
        QTest::addColumn<int>("status");
        QTest::newRow("Ctrl+C") << Interruption::Interrupt << 130;
        QTest::newRow("terminated") << Interruption::Terminate << 143;
        QTest::newRow("hung up") << Interruption::HangUp << 129;
        QTest::newRow("output closed") << Interruption::OutputClosed << 141;
    }
    void interrupted_sweep_still_ends_dark()
    {
        QFETCH(Interruption, why);
        QFETCH(int, status);
        // The third timed wait is ended, so three channels have been lit when the run stops.
        interrupt_at = 3;
        reason = why;
        usb->attached = 1;
        QCOMPARE(run({"sweep", "--udmx", "--delay", "5000"}), status);
        QCOMPARE(out.mid(1), (QStringList{"Channel 001 = 255", "Channel 002 = 255", "Channel 003 = 255", "ALL OFF executed"}));
        // Three steps and the dark frame. This output needs no keep-alives, even with steps of 5
        // s.
        QCOMPARE(int(usb->transfers.size()), 4);
        QCOMPARE(usb->transfers.back().data, std::vector<std::uint8_t>(512, 0));
    }

    // Ctrl+C while a step's frame is still on a slow line: the run goes on until that frame is out,
    // then puts the all-0 frame on the line, and ends only once that one is out as well.
    void interrupted_during_a_frame_on_the_line_ends_dark()
    {
        auto wire = std::make_shared<Wire>();
        // From here on a frame stays on the line until it is let go, which stands for a slow line
        // and lets the other thread act while the frame is still going out.
        wire->hold();
        serial_ports = wire_serial_factory(wire);
        std::atomic<bool> dark_frame_let_go{false};
        // Plays the operator and the line at once. It runs beside the command because run() does
        // not return until the frames have been let go.
        std::thread operator_and_line([&] {
            if (!wire->wait_for_frame_on_line(1))
                return;
            // Signalled before the frame is let go. The other way round the run could take its
            // next step before it noticed, and the order under test would be left to chance.
            signalled = true;
            wire->let_one_go();
            if (!wire->wait_for_frame_on_line(2))
                return;
            // Set before the dark frame is released: if run() returns while this is still false,
            // it did not wait for that frame.
            dark_frame_let_go = true;
            wire->let_one_go();
        });
        const int status = run({"sweep", "--port", "COM3", "--mode", "open-dmx", "--delay", "5000"});
        // Read before the line is opened below; after that the other thread could set it late, and
        // the check would prove nothing.
        const bool waited_for_the_dark_frame = dark_frame_let_go;
        // Releases whatever is still held, so that the thread cannot stay stuck if the run went
        // wrong.
        wire->let_go();
        // Joined before the first check: a failed check returns from the function, and destroying
        // a thread that is still joinable ends the program.
        operator_and_line.join();
        QCOMPARE(status, 130);
        QVERIFY(waited_for_the_dark_frame);
        QCOMPARE(out.mid(1), (QStringList{"Channel 001 = 255", "ALL OFF executed"}));
        const auto frames = wire->frames();
        QCOMPARE(int(frames.size()), 2);
        QCOMPARE(int(frames.front()[1]), 255);
        // Start code and 512 channels, all 0.
        QCOMPARE(frames.back(), std::vector<std::uint8_t>(CHANNELS + 1, 0));
    }

    // Ctrl+C while the output opens: the look never goes out. An open output still ends dark.
    void ended_before_the_first_frame_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("frames");
        // The output opens before the interruption is noticed, so the one frame that goes out is
        // the dark one and the look itself is never sent.
        QTest::newRow("open") << QStringList{"set", "--udmx", "--all", "255"}
                              << QStringList{"uDMX (Anyma) connected successfully via Native USB", "ALL OFF executed"} << 1;
        // The name is still being looked up, so there is no output to darken and nothing to print.
        QTest::newRow("name lookup") << QStringList{"set", "--artnet", "slow.example", "1@255"} << QStringList{} << 0;
    }
    void ended_before_the_first_frame()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, lines);
        QFETCH(int, frames);
        usb->attached = 1;
        ended_from_start = true;
        QCOMPARE(run(arguments), 130);
        QCOMPARE(out, lines);
        QVERIFY(err.isEmpty());
        QCOMPARE(int(usb->transfers.size() + sockets->datagrams.size()), frames);
        for (const UsbTransfer& transfer : usb->transfers)
            QCOMPARE(transfer.data, std::vector<std::uint8_t>(512, 0));
        // Nothing may still be waiting for the answer after the run, as a late one would reach
        // objects that are gone.
        QVERIFY(resolver->waiting() == 0); // a lookup in flight is given up
    }
};

// Starts a core application without a GUI, which is enough for the events and timers used here.
// The file included below holds the meta-object code for the class, needed because the class is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDmxCheck)
#include "test_dmxcheck.moc"
