/*
 * Wraps another port lister and forwards its ports to the visitor, dropping those whose file name
 * the console list holds.
 */
#include "ConsolePortFilter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

ConsolePortFilter::ConsolePortFilter(std::shared_ptr<PortLister> inner, QString console_list)
    : inner_(std::move(inner)), console_list_(std::move(console_list))
{
}

QStringList ConsolePortFilter::console_ports() const
{
    QFile list(console_list_);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The list ends in a newline, so skipping empty parts keeps an empty name out.
    return QString::fromLocal8Bit(list.read(4096)).split(blanks, Qt::SkipEmptyParts);
}

void ConsolePortFilter::list_ports(const Visit& visit)
{
    const QStringList consoles = console_ports();
    inner_->list_ports([&](const SerialPortInfo& port) {
        // The list holds bare names, so "/dev/ttyS0" is compared as "ttyS0".
        if (!consoles.contains(QFileInfo(port.device).fileName()))
            visit(port);
    });
}
