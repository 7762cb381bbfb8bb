#include "QtPortLister.h"

#include <QSerialPortInfo>

QString serial_hardware_id(bool has_ids, quint16 vendor_id, quint16 product_id, const QString& serial_number)
{
    if (!has_ids)
        return QStringLiteral("n/a");
    const auto hex = [](quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper(); };
    QString id = QStringLiteral("USB VID:PID=%1:%2").arg(hex(vendor_id), hex(product_id));
    if (!serial_number.isEmpty())
        id += QStringLiteral(" SER=") + serial_number;
    return id;
}

namespace {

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
                                      port.serialNumber())});
        }
    }
};

} // namespace

std::shared_ptr<PortLister> make_qt_port_lister() { return std::make_shared<QtPortLister>(); }
