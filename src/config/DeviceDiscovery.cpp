/*
 * Turns the machine's serial ports and an attached uDMX into entries for the device list. Each
 * port passes through serial_device(), which takes its chip tag and proposed driver from
 * classify_port() and its lasting identity from port_identity(). scan_usb_dmx_devices() collects
 * the entries, marks those that share an identity, and adds the uDMX last.
 */
#include "DeviceDiscovery.h"

#include <algorithm>

#include "config/OutputModes.h"
#include "drivers/UDMXDriver.h"
#include "core/DMXError.h"
#include "core/PlainText.h"

namespace {

// The name a device gives itself (its USB product string) is outside input: shown plain.
QString shown_description(const SerialPortInfo& port)
{
    const QString description = plain_name(port.description);
    return description.isEmpty() ? QString::fromLatin1(UNKNOWN_SERIAL_PORT) : description;
}

} // namespace

PortClass classify_port(const SerialPortInfo& port)
{
    const QString du = shown_description(port).toUpper();
    const QString mu = port.manufacturer.toUpper();
    const QString hu = port.hwid.toUpper();
    const auto has = [](const QString& text, const char* part) { return text.contains(QLatin1String(part)); };

    // The order of the tests matters: a port described as "DMX USB PRO" whose hardware id holds
    // 0403 is tagged FTDI here and never reaches the Enttec test below.
    if (has(du, "FTDI") || has(du, "FT232") || has(hu, "0403") || has(mu, "FTDI"))
        return {QStringLiteral("FTDI (Open DMX / Pro)"), DriverModeId::OpenDmx};
    if (has(du, "CH340") || has(hu, "1A86"))
        return {QStringLiteral("CH340 (Serial RS485)"), DriverModeId::GenericSerial};
    if (has(du, "CP210") || has(hu, "10C4"))
        return {QStringLiteral("CP210x (Serial RS485)"), DriverModeId::GenericSerial};
    if (has(du, "PRO") || has(du, "ENTTEC"))
        return {QStringLiteral("Enttec Pro / Compatible"), DriverModeId::EnttecPro};
    return {QStringLiteral("Serial COM"), DriverModeId::OpenDmx};
}

QString port_identity(const SerialPortInfo& port)
{
    if (!port.hwid.startsWith(QLatin1String("USB"), Qt::CaseInsensitive))
        return QStringLiteral("PORT ") + port.device;
    // A serial number identifies the adapter in whatever socket it sits, so the location is added
    // only when there is none.
    if (port.hwid.contains(QLatin1String(" SER=")) || port.location.isEmpty())
        return port.hwid;
    return port.hwid + QStringLiteral(" AT ") + port.location;
}

DetectedDevice serial_device(const SerialPortInfo& port)
{
    const PortClass found = classify_port(port);
    return {QStringLiteral("[%1] %2 (%3)").arg(port.device, shown_description(port), found.chip_tag), DeviceKind::Serial, port.device,
            found.suggested_driver, port_identity(port)};
}

std::vector<DetectedDevice> scan_usb_dmx_devices(PortLister* ports, UsbBus* usb, const LogSink& log)
{
    std::vector<DetectedDevice> devices;
    if (ports) {
        try {
            // Each port is stored as it is reported, which is how those read before an error stay
            // in the list.
            ports->list_ports([&](const SerialPortInfo& port) { devices.push_back(serial_device(port)); });
        } catch (const std::exception& error) {
            log("Error scanning COM ports: " + error_message(error), true);
        } catch (...) {
            log(QStringLiteral("Error scanning COM ports: "), true);
        }
    }
    // The count includes the device itself, so above 1 means another one shares the identity. Two
    // adapters that both give "USB VID:PID=1A86:7523" and no location count 2 and are both marked.
    // This needs the full list of ports, hence a second pass.
    for (DetectedDevice& device : devices)
        device.twin = std::count_if(devices.begin(), devices.end(), [&](const DetectedDevice& d) { return d.identity == device.identity; }) > 1;
    if (usb && usb->available()) {
        try {
            // Only the first match is asked for, so several attached uDMX still give one entry.
            if (usb->find_first(UDMX_VENDOR_ID, UDMX_PRODUCT_ID))
                devices.push_back({UDMX_LABEL, DeviceKind::Udmx, UDMX_PORT, DriverModeId::Udmx, UDMX_IDENTITY});
        } catch (...) {
            // No USB back end, or a bus that cannot be read: the uDMX is simply not offered.
        }
    }
    return devices;
}

const char* device_kind_name(DeviceKind kind) { return kind == DeviceKind::Udmx ? "UDMX" : "SERIAL"; }
