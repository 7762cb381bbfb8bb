#pragma once
// Finding the interfaces that the USB / COM output can drive: every serial port the machine lists,
// each with a chip tag and a proposed driver mode, then at most one Anyma uDMX. Nothing is opened.

#include <QString>
#include <vector>

#include "DriverModes.h"
#include "core/LogSink.h"
#include "platform/PortLister.h"
#include "platform/UsbBus.h"

// What kind of interface a device is: one on a serial port, or the uDMX on the USB bus.
enum class DeviceKind { Serial, Udmx };
// "SERIAL", "UDMX": how dmxcheck's listing names the kind.
const char* device_kind_name(DeviceKind kind);
inline constexpr const char* UDMX_PORT = "uDMX";
inline constexpr const char* UDMX_LABEL = "[USB] Anyma uDMX Controller (Native USB)";
inline constexpr const char* UNKNOWN_SERIAL_PORT = "Unknown Serial Port";
inline constexpr const char* UDMX_IDENTITY = "USB VID:PID=16C0:05DC";

struct DetectedDevice {
    QString label;            // what the device list shows; "[COM3] USB Serial Port (FTDI (Open DMX / Pro))"
    DeviceKind type = DeviceKind::Serial;
    QString port;             // the serial port's device name, or UDMX_PORT
    DriverModeId suggested_driver = DriverModeId::OpenDmx;
    // The interface itself, whatever name its port has today: "USB VID:PID=0403:6001 SER=A6008isP";
    // without a serial number, "USB VID:PID=1A86:7523 AT 1-1.2" (where it is plugged in); a port
    // without USB identity by its name, "PORT /dev/ttyS1"; UDMX_IDENTITY for the uDMX.
    QString identity = {};
    // Another port of the same listing has the same identity (twin adapters without serial numbers
    // where the system gives no USB location): only the port's name tells them apart.
    bool twin = false;

    friend bool operator==(const DetectedDevice&, const DetectedDevice&) = default;
};

struct PortClass {
    QString chip_tag;
    DriverModeId suggested_driver;
};

// The chip tag and driver mode for a port, by the first test that its description, manufacturer or
// hardware id passes, case never mattering: FTDI, CH340, CP210x, Enttec/Pro, else plain serial.
PortClass classify_port(const SerialPortInfo& port);
DetectedDevice serial_device(const SerialPortInfo& port);
QString port_identity(const SerialPortInfo& port);

// The serial ports in the listing's order, then the uDMX if one is attached. `ports` and `usb` may
// be empty (facility missing): that half is skipped without a word. An error while listing ports
// gives one line "Error scanning COM ports: {message}" and keeps the ports read before it; any
// error of the uDMX search is passed over. Ports that share an identity are marked `twin`. Never
// throws.
std::vector<DetectedDevice> scan_usb_dmx_devices(PortLister* ports, UsbBus* usb, const LogSink& log);
