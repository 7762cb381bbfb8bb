// The USB / COM row as the operator uses it: what the start-up scan opens, choices in the device
// and driver-mode lists, "↻ Refresh", interfaces that come, go or refuse, and the console lines
// each sequence must produce. Every interface is a fake: nothing touches the machine's ports.

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeClock.h"
#include "support/FakeMachine.h"
#include "output/OutputConfig.h"
#include "drivers/BreakFramedDriver.h"
#include "support/FakeDevices.h"
#include "support/FakeSerial.h"
#include "ui/ConfigPanel.h"
#include "ui/Palette.h"

namespace {

// Four fields joined by '|', in the order plug() splits them: device, description, manufacturer,
// hwid. The SER= part of the hwid is what lets the rows tell this adapter back under another name
// from another of its model.
const QString FTDI_PORT = "/dev/ttyUSB0|FT232R USB UART|FTDI|USB VID:PID=0403:6001 SER=A6008isP";
// No SER= part here, and the mode proposed for it is the generic serial one, so rows can tell a
// proposal made for this adapter from the FTDI's.
const QString CH340_PORT = "/dev/ttyUSB1|USB-SERIAL CH340|wch.cn|USB VID:PID=1A86:7523";
// The same FTDI adapter back under the next name, and another adapter of the same model.
const QString FTDI_ON_1 = "/dev/ttyUSB1|FT232R USB UART|FTDI|USB VID:PID=0403:6001 SER=A6008isP";
// Has the same port name and VID:PID as FTDI_PORT and differs in SER= alone, so its list entry
// reads exactly like FTDI.
const QString OTHER_FTDI = "/dev/ttyUSB0|FT232R USB UART|FTDI|USB VID:PID=0403:6001 SER=B9990001";
// The entry text as the device list shows it: port name in brackets, description, then the kind of
// adapter. The rows compare it whole.
const QString FTDI = "[/dev/ttyUSB0] FT232R USB UART (FTDI (Open DMX / Pro))";
const QString FTDI_1 = "[/dev/ttyUSB1] FT232R USB UART (FTDI (Open DMX / Pro))";
// An adapter that is chosen but away keeps its entry, with this suffix after the usual text.
const QString FTDI_MISSING = FTDI + " (missing)";
const QString CH340 = "[/dev/ttyUSB1] USB-SERIAL CH340 (CH340 (Serial RS485))";
const QString UDMX = "[USB] Anyma uDMX Controller (Native USB)";
// Twin adapters without serial numbers, where the system gives no USB location (Windows, macOS).
const QString TWIN_3_PORT = "COM3|USB Serial Port|FTDI|USB VID:PID=0403:6001";
// Differs from its twin in the port name alone, so the name is all there is to tell the two apart.
const QString TWIN_4_PORT = "COM4|USB Serial Port|FTDI|USB VID:PID=0403:6001";
const QString TWIN_3 = "[COM3] USB Serial Port (FTDI (Open DMX / Pro))";
const QString TWIN_4 = "[COM4] USB Serial Port (FTDI (Open DMX / Pro))";
// The placeholder is an entry like the others: it has index 0 when nothing is attached, and
// "device:0" can choose it.
const QString NONE = "[No USB DMX device found]";

// Short names for the driver-mode texts. UDMX_MODE is the mode, UDMX above the device entry; a row
// with the uDMX chosen needs both.
const QString OPEN_DMX = DRIVER_OPENDMX, PRO = DRIVER_ENTTEC_PRO, GENERIC = DRIVER_SERIAL_GENERIC, UDMX_MODE = DRIVER_UDMX;

// Console lines are compared with their colour's name in front, so a message in the wrong colour
// fails a row just as a wrong text does.
QString green(const QString& line) { return "green: " + line; }
QString red(const QString& line) { return "red: " + line; }

} // namespace

// The fakes are held both here and by the machine the window runs on, so a test can change the
// machine under an open window and afterwards read what reached the interfaces.
class TestUsbRow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    // The serial ports a scan will list, in this order; the first one is what the start-up scan
    // opens.
    std::shared_ptr<FakePortLister> ports;
    // Records opens, closes and writes, and carries the faults to play: open_error for a port that
    // refuses, gone for one pulled out while in use. Both hold for the log as a whole, not for one
    // port.
    std::shared_ptr<SerialLog> serial;
    // attached is a number of uDMX controllers, not a flag: one row sets it to 2 and still expects
    // a single entry.
    std::shared_ptr<UsbLog> usb;
    // Stands for the system's device notices. Nothing is announced until a test calls fire(), so a
    // row can also leave the change for the periodic scan to find.
    std::shared_ptr<FakeDeviceWatcher> watcher;
    // Becomes null when the window is deleted, which lets a test wait for a close to complete and
    // lets cleanup() run after it.
    QPointer<DMXTester> window;

    // With `clock`, the window's time is the test's to step; else the machine's.
    void open_window(std::shared_ptr<FakeClock> clock = nullptr)
    {
        // The test's own fakes replace those of the new FakeMachine, so ports and faults set
        // beforehand are already there when the window's start-up scan runs.
        FakeMachine machine;
        machine.ports = ports;
        machine.serial = serial;
        machine.usb = usb;
        machine.watcher = watcher;
        machine.clock = clock;
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
    }

    // Replaces the whole listing, where plug() adds to it. Called before open_window(), it decides
    // what the start-up scan finds.
    void attach_ports(const QStringList& listed)
    {
        ports->ports.clear();
        for (const QString& port : listed)
            plug(port);
    }

    // Adds the port at the end of the listing, so an adapter that comes back is listed last: with
    // COM3 pulled and plugged again the entries run COM4, COM3.
    void plug(const QString& port)
    {
        // All four fields must be there, as each is read by index; a field may be empty but its
        // '|' may not be left out.
        const QStringList parts = port.split('|');
        ports->ports.push_back({parts[0], parts[1], parts[2], parts[3]});
    }

    // Runs one step written "what:argument" against the open window. Steps that are not the
    // operator's or the watcher's fall through to change_machine(), which fails the test on a word
    // it does not know.
    void act(const QString& step)
    {
        ConfigPanel* panel = window->widgets().config_panel;
        const QString what = step.section(':', 0, 0);
        // Everything after the first colon, not just the next section: "plug:/dev/ttyUSB1|...|USB
        // VID:PID=0403:6001 SER=..." has colons of its own in the hwid, which must arrive whole.
        const QString arg = step.section(':', 1);
        if (what == "device")
            choose_entry(panel->usb_device_combo, arg.toInt());
        else if (what == "mode")
            choose_entry(panel->usb_driver_combo, arg.toInt());
        else if (what == "refresh")
            QTest::mouseClick(panel->refresh_btn, Qt::LeftButton);
        else if (what == "all-on")
            QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        else if (what == "notice") // the system's word that something came or went
            watcher->fire();
        else if (what == "until") // the console line that the keep-alive or the periodic scan writes
            QTRY_VERIFY_WITH_TIMEOUT(console_lines(*window).join('\n').contains(arg), 30000);
        else
            change_machine(what, arg);
    }

    // What happens to the machine, before or after the window opens.
    void change_machine(const QString& what, const QString& arg)
    {
        // The uDMX cases have to come before the general ones of the same name: "plug:udmx"
        // reaching plug() would give one field where four are read.
        if (what == "unplug" && arg == "udmx")
            usb->attached = 0;
        else if (what == "pull" && arg == "udmx") { // in use: its transfers find it gone
            // Both flags are needed: attached takes the controller out of the next scan, gone
            // makes transfers on the handle already open fail. Plain "unplug" changes the scan
            // alone.
            usb->attached = 0;
            usb->gone = true;
        } else if (what == "plug" && arg == "udmx") {
            usb->attached = 1;
            usb->gone = false;
        } else if (what == "pull") { // the port in use goes with it
            // Takes the port out of the listing as "unplug" does, and then also makes the open
            // port fail. Use "unplug" for an adapter that is not in use or whose loss a refresh is
            // to find.
            std::erase_if(ports->ports, [&](const SerialPortInfo& port) { return port.device == arg; });
            serial->gone = true;
        } else if (what == "plug") {
            // Any adapter plugged in ends the fault, whichever was pulled, since gone is one flag
            // for all serial ports.
            plug(arg);
            serial->gone = false;
        } else if (what == "usb-open-fails")
            usb->open_error = arg;
        else if (what == "unplug")
            std::erase_if(ports->ports, [&](const SerialPortInfo& port) { return port.device == arg; });
        else if (what == "open-fails")
            serial->open_error = arg;
        else if (what == "release")
            serial->open_error.reset();
        else if (what == "usb-transfer-fails")
            usb->transfer_error = arg;
        else if (what == "usb-backend-fails")
            usb->backend_error = arg;
        else if (what == "listing-fails-after")
            ports->fail_after = arg.toInt();
        else
            QFAIL(qPrintable("unknown step " + what));
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no log, fault or port
    // carries over from one row to the next.
    void init()
    {
        ports = std::make_shared<FakePortLister>();
        serial = std::make_shared<SerialLog>();
        usb = std::make_shared<UsbLog>();
        watcher = std::make_shared<FakeDeviceWatcher>();
    }
    // After a test that closed the window itself the pointer is null, and deleting null does
    // nothing.
    void cleanup() { delete window.data(); }

    // Numbers in steps are list positions: "device:1" is the second device entry, and "mode:1" is
    // Enttec Pro, as the modes run Open DMX, Pro, generic. Values must follow the columns in order
    // and type.
    void operator_sequences_data()
    {
        QTest::addColumn<QStringList>("attached");   // serial ports, "device|description|manufacturer|hwid"
        QTest::addColumn<int>("udmx");               // uDMX plugged in
        QTest::addColumn<QStringList>("steps");      // steps before "start" happen before the window opens
        QTest::addColumn<QStringList>("lines");      // the whole console afterwards
        QTest::addColumn<QStringList>("entries");    // the device list
        QTest::addColumn<QString>("device");         // shown in the device list
        QTest::addColumn<QString>("mode");           // shown in the driver-mode list
        QTest::addColumn<bool>("mode_enabled");
        QTest::addColumn<int>("frames");             // serial frames and USB transfers that went out

        const QString opendmx_on_0 = green("Open DMX FTDI connected on /dev/ttyUSB0");
        // Says the uDMX was found rather than that it could be opened: the row whose opening is
        // refused expects this line and then the error.
        const QString udmx_connected = green("uDMX (Anyma) connected successfully via Native USB");
        const QString nothing_selected = green("No USB DMX device selected");
        const QString all_on = green("ALL ON executed");

        // ALL ON reports itself done with no output to send to, hence the line with 0 frames.
        QTest::newRow("nothing attached")
            << QStringList{} << 0 << QStringList{"all-on"} << QStringList{nothing_selected, all_on}
            << QStringList{NONE} << NONE << OPEN_DMX << true << 0;
        QTest::newRow("FTDI and uDMX: the adapter listed first is opened")
            << QStringList{FTDI_PORT} << 1 << QStringList{} << QStringList{opendmx_on_0}
            << QStringList{FTDI, UDMX} << FTDI << OPEN_DMX << true << 0;
        QTest::newRow("only a uDMX: the list is locked on its mode")
            << QStringList{} << 1 << QStringList{"all-on"} << QStringList{udmx_connected, all_on}
            << QStringList{UDMX} << UDMX << UDMX_MODE << false << 1;
        QTest::newRow("choosing the uDMX locks the mode list")
            << QStringList{FTDI_PORT} << 1 << QStringList{"device:1"} << QStringList{opendmx_on_0, udmx_connected}
            << QStringList{FTDI, UDMX} << UDMX << UDMX_MODE << false << 0;
        QTest::newRow("choosing the adapter again unlocks it")
            << QStringList{FTDI_PORT} << 1 << QStringList{"device:1", "device:0"}
            << QStringList{opendmx_on_0, udmx_connected, opendmx_on_0} << QStringList{FTDI, UDMX} << FTDI << OPEN_DMX << true << 0;
        // The refresh opens the driver again, so the Pro line comes twice, and the count of 2
        // takes in the uDMX beside the serial port.
        QTest::newRow("a mode chosen by hand lasts through a refresh")
            << QStringList{FTDI_PORT} << 1 << QStringList{"mode:1", "refresh"}
            << QStringList{opendmx_on_0, green("Enttec DMX USB Pro connected on /dev/ttyUSB0"),
                           green("Enttec DMX USB Pro connected on /dev/ttyUSB0"), green("Devices refreshed: 2 device(s) found")}
            << QStringList{FTDI, UDMX} << FTDI << PRO << true << 0;
        // The opposite of a refresh: picking an entry, even the one already shown, drops the mode
        // chosen by hand for the one proposed for the device.
        QTest::newRow("choosing the same device again brings back its proposal")
            << QStringList{FTDI_PORT} << 0 << QStringList{"mode:1", "device:0"}
            << QStringList{opendmx_on_0, green("Enttec DMX USB Pro connected on /dev/ttyUSB0"), opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        QTest::newRow("a refresh with nothing changed opens the driver again")
            << QStringList{FTDI_PORT} << 0 << QStringList{"refresh"}
            << QStringList{opendmx_on_0, opendmx_on_0, green("Devices refreshed: 1 device(s) found")}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        // The loss is first met by the refresh itself, so the choice moves on to what is left, and
        // the Pro mode set for the CH340 does not go with it to the FTDI.
        QTest::newRow("the chosen adapter unplugged: the first remaining one and its proposal")
            << QStringList{FTDI_PORT, CH340_PORT} << 0 << QStringList{"device:1", "mode:1", "unplug:/dev/ttyUSB1", "refresh"}
            << QStringList{opendmx_on_0, green("Generic Serial COM connected on /dev/ttyUSB1"),
                           green("Enttec DMX USB Pro connected on /dev/ttyUSB1"), opendmx_on_0,
                           green("Devices refreshed: 1 device(s) found")}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        // The mode list keeps what the uDMX left it with, locked on its mode, unlike a start with
        // nothing attached, where it is enabled on Open DMX.
        QTest::newRow("refresh with nothing attached: a locked list stays locked")
            << QStringList{} << 1 << QStringList{"unplug:udmx", "refresh"}
            << QStringList{udmx_connected, nothing_selected,
                           green("No USB DMX devices found. Connect hardware and click \u21BB Refresh")}
            << QStringList{NONE} << NONE << UDMX_MODE << false << 0;
        QTest::newRow("choosing the placeholder")
            << QStringList{} << 0 << QStringList{"device:0"} << QStringList{nothing_selected, nothing_selected}
            << QStringList{NONE} << NONE << OPEN_DMX << true << 0;
        // The first ALL ON fails and the second, after "release", gets through: 1 frame. The port
        // is tried again at the next level without a new "connected" line.
        QTest::newRow("a port held by another program, then let go")
            << QStringList{FTDI_PORT} << 0
            << QStringList{"open-fails:Permission error while locking the device", "start", "all-on", "release", "all-on"}
            << QStringList{red("Error initializing controller: Permission error while locking the device"),
                           red("Error: Permission error while locking the device"), all_on, all_on}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 1;
        // With no "start" among the steps the fault comes after the window has opened the FTDI, so
        // it hits the CH340 alone. The entry and its proposed mode stay shown although the opening
        // failed.
        QTest::newRow("a port that vanished between scan and choice")
            << QStringList{FTDI_PORT, CH340_PORT} << 0 << QStringList{"open-fails:No such file or directory", "device:1"}
            << QStringList{opendmx_on_0, red("Error initializing controller: No such file or directory")}
            << QStringList{FTDI, CH340} << CH340 << GENERIC << true << 0;
        QTest::newRow("a uDMX gone between scan and choice")
            << QStringList{FTDI_PORT} << 1 << QStringList{"unplug:udmx", "device:1"}
            << QStringList{opendmx_on_0, red("Error initializing controller: uDMX device (0x16c0:0x05dc) not detected")}
            << QStringList{FTDI, UDMX} << UDMX << UDMX_MODE << false << 0;
        // One row per fault text. Failed transfers are not counted as frames, and the controller,
        // still attached, is not marked missing.
        for (const char* fault : {"Access denied (insufficient permissions)", "Operation timed out", "Pipe error",
                                  "No such device (it may have been disconnected)"}) {
            QTest::addRow("uDMX transfer: %s", fault)
                << QStringList{} << 1 << QStringList{QString("usb-transfer-fails:") + fault, "all-on"}
                << QStringList{udmx_connected, red(QString("Error: ") + fault), all_on}
                << QStringList{UDMX} << UDMX << UDMX_MODE << false << 0;
        }
        QTest::newRow("libusb cannot start: no uDMX offered, no line")
            << QStringList{FTDI_PORT} << 1 << QStringList{"usb-backend-fails:Other error", "start"} << QStringList{opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        QTest::newRow("two uDMX: one entry")
            << QStringList{} << 2 << QStringList{} << QStringList{udmx_connected}
            << QStringList{UDMX} << UDMX << UDMX_MODE << false << 0;
        // Interfaces pulled out and plugged back, the window untouched.
        const QString disconnected_0 = red("Open DMX FTDI disconnected from /dev/ttyUSB0");
        // Two notices give one line. The refresh counts 0 because an entry kept as missing is not
        // a device found.
        QTest::newRow("pulled while idle: said once, kept chosen")
            << QStringList{FTDI_PORT} << 0 << QStringList{"pull:/dev/ttyUSB0", "notice", "notice", "refresh"}
            << QStringList{opendmx_on_0, disconnected_0, green("Devices refreshed: 0 device(s) found")}
            << QStringList{FTDI_MISSING} << FTDI_MISSING << OPEN_DMX << true << 0;
        // The failed send has already told of the loss, so neither the next ALL ON nor the notice
        // adds a red line. The 1 frame is the ALL ON before the pull.
        QTest::newRow("pulled, then levels: one error line, then quiet")
            << QStringList{FTDI_PORT} << 0 << QStringList{"all-on", "pull:/dev/ttyUSB0", "all-on", "all-on", "notice"}
            << QStringList{opendmx_on_0, all_on, red("Error: Input/output error"), all_on, all_on}
            << QStringList{FTDI_MISSING} << FTDI_MISSING << OPEN_DMX << true << 1;
        // Nobody touches a level after the pull; the output's own repeat of the last frame runs
        // into the fault, and its line reads "Error sending DMX" instead of "Error".
        QTest::newRow("pulled while idle: the keep-alive finds it gone")
            << QStringList{FTDI_PORT} << 0 << QStringList{"all-on", "pull:/dev/ttyUSB0", "until:Error sending DMX"}
            << QStringList{opendmx_on_0, all_on, red("Error sending DMX: Input/output error")}
            << QStringList{FTDI_MISSING} << FTDI_MISSING << OPEN_DMX << true << 1;
        // 2 frames: the ALL ON, then the present levels sent again on reconnecting without the
        // operator doing anything.
        QTest::newRow("plugged back under the same name")
            << QStringList{FTDI_PORT} << 0 << QStringList{"all-on", "pull:/dev/ttyUSB0", "notice", "plug:" + FTDI_PORT, "notice"}
            << QStringList{opendmx_on_0, all_on, disconnected_0, green("Open DMX FTDI reconnected on /dev/ttyUSB0")}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 2;
        // The 1 frame is sent by the reconnection alone, as no level was changed in this row.
        QTest::newRow("plugged back under a new name, in the mode chosen by hand")
            << QStringList{FTDI_PORT} << 0 << QStringList{"mode:1", "pull:/dev/ttyUSB0", "notice", "plug:" + FTDI_ON_1, "notice"}
            << QStringList{opendmx_on_0, green("Enttec DMX USB Pro connected on /dev/ttyUSB0"),
                           red("Enttec DMX USB Pro disconnected from /dev/ttyUSB0"),
                           green("Enttec DMX USB Pro reconnected on /dev/ttyUSB1")}
            << QStringList{FTDI_1} << FTDI_1 << PRO << true << 1;
        // A single notice has to yield both lines: the old name is missing from the listing, and
        // the same serial number is there under another.
        QTest::newRow("back before anyone noticed, under a new name")
            << QStringList{FTDI_PORT} << 0 << QStringList{"pull:/dev/ttyUSB0", "plug:" + FTDI_ON_1, "notice"}
            << QStringList{opendmx_on_0, disconnected_0, green("Open DMX FTDI reconnected on /dev/ttyUSB1")}
            << QStringList{FTDI_1} << FTDI_1 << OPEN_DMX << true << 1;
        // Both entries name /dev/ttyUSB0, one marked missing. Taking an adapter by its port name
        // alone would open the wrong one here.
        QTest::newRow("another adapter of the same model is not the chosen one")
            << QStringList{FTDI_PORT} << 0 << QStringList{"pull:/dev/ttyUSB0", "notice", "plug:" + OTHER_FTDI, "notice"}
            << QStringList{opendmx_on_0, disconnected_0}
            << QStringList{FTDI_MISSING, FTDI} << FTDI_MISSING << OPEN_DMX << true << 0;
        // Port names are all the refresh has to go by; matching on VID:PID would fall back to
        // COM3, the first of the two.
        QTest::newRow("twins: a refresh keeps the one chosen")
            << QStringList{TWIN_3_PORT, TWIN_4_PORT} << 0 << QStringList{"device:1", "mode:1", "refresh"}
            << QStringList{green("Open DMX FTDI connected on COM3"), green("Open DMX FTDI connected on COM4"),
                           green("Enttec DMX USB Pro connected on COM4"), green("Enttec DMX USB Pro connected on COM4"),
                           green("Devices refreshed: 2 device(s) found")}
            << QStringList{TWIN_3, TWIN_4} << TWIN_4 << PRO << true << 0;
        QTest::newRow("twins: the chosen one pulled, the other is not taken")
            << QStringList{TWIN_3_PORT, TWIN_4_PORT} << 0 << QStringList{"pull:COM3", "notice", "refresh"}
            << QStringList{green("Open DMX FTDI connected on COM3"), red("Open DMX FTDI disconnected from COM3"),
                           green("Devices refreshed: 1 device(s) found")}
            << QStringList{TWIN_3 + " (missing)", TWIN_4} << TWIN_3 + " (missing)" << OPEN_DMX << true << 0;
        // COM3 comes back at the end of the listing, so the entries change places while the choice
        // stays with COM3.
        QTest::newRow("twins: the chosen one back under its name")
            << QStringList{TWIN_3_PORT, TWIN_4_PORT} << 0 << QStringList{"all-on", "pull:COM3", "notice", "plug:" + TWIN_3_PORT, "notice"}
            << QStringList{green("Open DMX FTDI connected on COM3"), all_on, red("Open DMX FTDI disconnected from COM3"),
                           green("Open DMX FTDI reconnected on COM3")}
            << QStringList{TWIN_4, TWIN_3} << TWIN_3 << OPEN_DMX << true << 2;
        // The second ALL ON meets the fault, and no notice follows the replug, so "until" waits
        // for the periodic scan to reconnect. Frames: one before the pull, one on reconnecting.
        QTest::newRow("found again by the periodic scan, without word from the system")
            << QStringList{FTDI_PORT} << 0 << QStringList{"all-on", "pull:/dev/ttyUSB0", "all-on", "plug:" + FTDI_ON_1, "until:reconnected"}
            << QStringList{opendmx_on_0, all_on, red("Error: Input/output error"), all_on,
                           green("Open DMX FTDI reconnected on /dev/ttyUSB1")}
            << QStringList{FTDI_1} << FTDI_1 << OPEN_DMX << true << 2;
        // A first connection, not a return: the line says "connected" and nothing is sent, where a
        // reconnection sends the levels at once.
        QTest::newRow("the first adapter plugged in while none was there")
            << QStringList{} << 0 << QStringList{"plug:" + FTDI_PORT, "notice"} << QStringList{nothing_selected, opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        QTest::newRow("... or found by the periodic scan")
            << QStringList{} << 0 << QStringList{"plug:" + FTDI_PORT, "until:connected on"} << QStringList{nothing_selected, opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        // Both ALL ON frames go out through the FTDI; the newcomer changes the list and writes no
        // line.
        QTest::newRow("a new adapter while another works: only listed")
            << QStringList{FTDI_PORT} << 0 << QStringList{"all-on", "plug:" + CH340_PORT, "notice", "all-on"}
            << QStringList{opendmx_on_0, all_on, all_on} << QStringList{FTDI, CH340} << FTDI << OPEN_DMX << true << 2;
        QTest::newRow("an adapter not in use leaves the list")
            << QStringList{FTDI_PORT, CH340_PORT} << 0 << QStringList{"unplug:/dev/ttyUSB1", "notice"} << QStringList{opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
        // The refresh recognises the adapter by its serial number under the new name. No loss was
        // noticed before it, so the line says "connected" and no frame is sent.
        QTest::newRow("refresh after a rename keeps the mode chosen by hand")
            << QStringList{FTDI_PORT} << 0 << QStringList{"mode:1", "unplug:/dev/ttyUSB0", "plug:" + FTDI_ON_1, "refresh"}
            << QStringList{opendmx_on_0, green("Enttec DMX USB Pro connected on /dev/ttyUSB0"),
                           green("Enttec DMX USB Pro connected on /dev/ttyUSB1"), green("Devices refreshed: 1 device(s) found")}
            << QStringList{FTDI_1} << FTDI_1 << PRO << true << 0;
        // The transfer that fails is not counted: 2 is the first ALL ON and the levels sent again
        // once the controller is back.
        QTest::newRow("the uDMX pulled and plugged back")
            << QStringList{} << 1 << QStringList{"all-on", "pull:udmx", "all-on", "plug:udmx", "notice"}
            << QStringList{udmx_connected, all_on, red("Error: No such device (it may have been disconnected)"), all_on,
                           green("uDMX (Anyma) reconnected via Native USB")}
            << QStringList{UDMX} << UDMX << UDMX_MODE << false << 2;
        QTest::newRow("a uDMX that cannot be opened says so at once")
            << QStringList{} << 1 << QStringList{"usb-open-fails:Access denied (insufficient permissions)", "start"}
            << QStringList{udmx_connected, red("Error initializing controller: Access denied (insufficient permissions)")}
            << QStringList{UDMX} << UDMX << UDMX_MODE << false << 0;
        // What was listed before the failure is still used: the error is written, then the FTDI is
        // opened, and the CH340 never appears.
        QTest::newRow("the listing fails after one port")
            << QStringList{FTDI_PORT, CH340_PORT} << 0 << QStringList{"listing-fails-after:1", "start"}
            << QStringList{red("Error scanning COM ports: Access is denied"), opendmx_on_0}
            << QStringList{FTDI} << FTDI << OPEN_DMX << true << 0;
    }
    // Plays one row: machine set up, window opened, steps run, then console, both lists and frame
    // count compared as a whole.
    void operator_sequences()
    {
        QFETCH(QStringList, attached);
        QFETCH(int, udmx);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, entries);
        QFETCH(QString, device);
        QFETCH(QString, mode);
        QFETCH(bool, mode_enabled);
        QFETCH(int, frames);

        attach_ports(attached);
        usb->attached = udmx;
        // Gives -1 when there is no "start": the first loop then runs nothing and the second
        // begins at step 0. With "start" at index 1, step 0 runs before the window opens and the
        // rest from step 2.
        const qsizetype start = steps.indexOf("start");
        // There is no window yet, so these steps may change the machine but not click anything;
        // act() would need the panel.
        for (qsizetype i = 0; i < start; ++i)
            change_machine(steps[i].section(':', 0, 0), steps[i].section(':', 1));
        open_window();
        // A failed check inside open_window() or act() returns from that function alone, so the
        // loop has to look for the failure itself before going on.
        for (qsizetype i = start + 1; i < steps.size() && !QTest::currentTestFailed(); ++i)
            act(steps[i]);
        if (QTest::currentTestFailed())
            return;

        const ConfigPanel* panel = window->widgets().config_panel;
        // The complete console is compared, so a line too many, such as a loss told twice, fails
        // the row too.
        QCOMPARE(console_lines(*window), lines);
        QStringList shown_entries;
        for (int i = 0; i < panel->usb_device_combo->count(); ++i)
            shown_entries << panel->usb_device_combo->itemText(i);
        QCOMPARE(shown_entries, entries);
        QCOMPARE(panel->usb_device_combo->currentText(), device);
        QCOMPARE(panel->usb_driver_combo->currentText(), mode);
        QCOMPARE(panel->usb_driver_combo->isEnabled(), mode_enabled);
        // Serial writes and USB transfers are added up, so a frame sent to the interface not
        // chosen would show in the number as well.
        QCOMPARE(int(serial->writes.size() + usb->transfers.size()), frames);
    }

    // A sweep rides through a pull and a replug: one error line, its steps go on, frames follow the
    // interface back.
    void a_sweep_rides_through_a_replug()
    {
        attach_ports({FTDI_PORT});
        open_window();
        window->widgets().scan_delay_entry->setText("10");
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        // Waits until the sweep is really sending, so that the pull falls between its steps and
        // not before the first.
        QTRY_VERIFY(serial->writes.size() >= 3);
        change_machine("pull", "/dev/ttyUSB0");
        // It is a step of the sweep that finds the port gone, before any notice from the system.
        QTRY_VERIFY(console_lines(*window).contains(red("Error sending DMX: Input/output error")));
        act("notice");
        plug(FTDI_ON_1);
        serial->gone = false;
        act("notice");
        // Counted after the replug, so the frames sent before the pull cannot satisfy the wait
        // below.
        const std::size_t back = serial->writes.size();
        QTRY_VERIFY(serial->writes.size() >= back + 3);
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTRY_VERIFY(console_lines(*window).last() == green("ALL OFF executed"));
        // Steps went on failing while the adapter was away, yet the outage is told once.
        QCOMPARE(console_lines(*window).filter("red: ").size(), 1);
        QCOMPARE(console_lines(*window).filter("reconnected").size(), 1);
        // The port under its new name is opened once and kept, not opened again for each step.
        QCOMPARE(serial->events.filter("open /dev/ttyUSB1").size(), 1);
    }

    // Closed while its interface is away: nothing is opened afterwards.
    void a_window_closed_while_an_interface_is_missing_opens_nothing()
    {
        // On a fake clock the window's timers run when the test advances it, and those still
        // waiting can be counted.
        auto clock = std::make_shared<FakeClock>();
        attach_ports({FTDI_PORT});
        open_window(clock);
        change_machine("pull", "/dev/ttyUSB0");
        act("notice");
        // Makes sure the window is really looking for its adapter; otherwise finding nothing
        // opened later would prove nothing.
        QVERIFY(window->config().usb().waiting_for_device());
        // The interface is looked for at each poll meanwhile (beside the look at the output's state;
        // no keep-alive for an output gone).
        QCOMPARE(clock->pending(), 2);
        window->close();
        // The deletion may come after close() returns, so the event loop is run until the pointer
        // turns null.
        QTRY_VERIFY(!window);
        QCOMPARE(clock->pending(), 0);
        // Taken before the adapter returns. The opening at start-up is already in it, so the
        // comparison is with this number and not with 0.
        const int opens = serial->count("open");
        plug(FTDI_PORT);
        serial->gone = false;
        watcher->fire();
        // Long enough for three polls, so one left behind by the window would have found the
        // adapter and opened it.
        clock->advance(DEVICE_POLL_INTERVAL * 3);
        QCOMPARE(serial->count("open"), opens);
        // The test still holds the watcher after the window is gone, so the window must have
        // withdrawn its own listening.
        QVERIFY(!watcher->listening());
    }

    void row_before_and_after_the_start_up_scan()
    {
        attach_ports({FTDI_PORT});
        open_window();
        const ConfigPanel* panel = window->widgets().config_panel;
        QStringList modes;
        for (int i = 0; i < panel->usb_driver_combo->count(); ++i)
            modes << panel->usb_driver_combo->itemText(i);
        QCOMPARE(modes, (QStringList{OPEN_DMX, PRO, GENERIC})); // the uDMX mode is never an entry
        QVERIFY(!panel->usb_device_combo->isEditable() && !panel->usb_driver_combo->isEditable());
        QCOMPARE(panel->refresh_btn->text(), QString("\u21BB Refresh"));
        QCOMPARE(serial->events, QStringList{"open /dev/ttyUSB0 250000 8N2"}); // opened, nothing sent
        // The driver's type is checked as well as the port settings, since the mode shown in the
        // list does not prove which driver was made.
        QVERIFY(dynamic_cast<BreakFramedDriver*>(window->driver()));

        // A stray wheel turn over either list chooses nothing.
        const int lines = int(console_lines(*window).size());
        // -120 is one notch of a wheel turned towards the user, which on a plain combo box would
        // move to the next entry.
        for (QComboBox* list : {panel->usb_device_combo, panel->usb_driver_combo})
            wheel_at(*window, point_in(list, list->rect().center(), window), -120);
        // A choice made by the wheel would open a driver and write a line, so an unchanged count
        // shows that nothing was chosen, even the same entry again.
        QCOMPARE(int(console_lines(*window).size()), lines);
        QCOMPARE(panel->usb_driver_combo->currentText(), OPEN_DMX);
    }

    void lists_show_their_field_dark_while_idle()
    {
        open_window();
        ConfigPanel* panel = window->widgets().config_panel;
        for (QComboBox* list : {panel->usb_device_combo, panel->usb_driver_combo, panel->artnet_combo}) {
            // The list is painted into an image and single pixels are read from it, so the sample
            // points must keep clear of text and outline.
            const QImage image = list->grab().toImage();
            QCOMPARE(image.pixelColor(list->width() / 2, 2), color(CONSOLE_BG)); // above the text, inside the outline
            QCOMPARE(image.pixelColor(list->width() - 4, list->height() / 2 + 6), color(BTN_BG)); // the arrow button
        }
    }

    void a_level_change_reaches_the_chosen_interface()
    {
        attach_ports({FTDI_PORT});
        usb->attached = 1;
        open_window();
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QCOMPARE(serial->writes.size(), std::size_t(1));
        // 513 bytes: the start code and 512 channel levels.
        QCOMPARE(serial->writes[0].size(), std::size_t(513));
        choose_entry(window->widgets().config_panel->usb_device_combo, 1);
        QCOMPARE(serial->events.last(), QString("close")); // the adapter's port let go
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        // The one transfer is ALL OFF's; choosing the uDMX sent nothing by itself.
        QCOMPARE(usb->transfers.size(), std::size_t(1));
        // A uDMX transfer carries the levels alone, without the start code that makes the serial
        // frame one byte longer.
        QCOMPARE(usb->transfers[0].data, std::vector<std::uint8_t>(CHANNELS, 0));
    }
};

// Constructed before main() runs, which is how the class gets among those main() goes through
// without being named there.
static RegisterUiTest<TestUsbRow> register_usb_row;
#include "test_usb_row.moc"
