/*
 * Walks the serial ports Qt finds and hands each one to the caller's visitor at once, with its
 * names, hardware id and USB location. The two text helpers work on plain values and touch no
 * port; the lister feeds them what Qt and, on Linux, sysfs report. No list is kept between calls,
 * so each call asks Qt afresh.
 */
#include "QtPortLister.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

QString serial_hardware_id(bool has_ids, quint16 vendor_id, quint16 product_id, const QString& serial_number)
{
    if (!has_ids)
        return QStringLiteral("n/a");
    // Pads to four digits, so 0x403 becomes "0403".
    const auto hex = [](quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper(); };
    QString id = QStringLiteral("USB VID:PID=%1:%2").arg(hex(vendor_id), hex(product_id));
    if (!serial_number.isEmpty())
        id += QStringLiteral(" SER=") + serial_number;
    return id;
}

QString usb_location_of_sysfs_path(const QString& device_path)
{
    // ".../usb1/1-1/1-1.2/1-1.2:1.0/ttyUSB0": the interface "1-1.2:1.0" names the port path "1-1.2".
    static const QRegularExpression usb_interface(QStringLiteral("^(\\d+-[\\d.]+):\\d+\\.\\d+$"));
    const QStringList parts = device_path.split(QLatin1Char('/'));
    // Searched from the end, so the interface nearest the tty wins: "ttyUSB0" fails the pattern,
    // then "1-1.2:1.0" matches.
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (const auto match = usb_interface.match(*part); match.hasMatch())
            return match.captured(1);
    return {};
}

namespace {

// Where the port's USB device is plugged in; empty where the system does not say.
QString usb_location(const QSerialPortInfo& port)
{
#ifdef Q_OS_LINUX
    // The sysfs entry is a symbolic link, and only its resolved path holds the USB parts; a
    // missing entry resolves to an empty string and so to an empty location.
    return usb_location_of_sysfs_path(QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(port.portName())).canonicalFilePath());
#else
    (void)port;
    return {};
#endif
}

class QtPortLister final : public PortLister {
public:
    void list_ports(const Visit& visit) override
    {
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
            const QString device = port.portName(); // "COM3", which is also what opens it
#else
            const QString device = port.systemLocation(); // "/dev/ttyUSB0"
#endif
            visit({device, port.description(), port.manufacturer(),
                   serial_hardware_id(port.hasVendorIdentifier(), port.vendorIdentifier(), port.productIdentifier(),
                                      port.serialNumber()),
                   usb_location(port)});
        }
    }
};

} // namespace

std::shared_ptr<PortLister> make_qt_port_lister() { return std::make_shared<QtPortLister>(); }
