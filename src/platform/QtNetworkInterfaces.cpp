#include "QtNetworkInterfaces.h"

#include <QNetworkInterface>

std::vector<Ipv4Interface> QtNetworkInterfaces::ipv4_interfaces()
{
    std::vector<Ipv4Interface> table;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            table.push_back({interface.humanReadableName(), entry.ip().toIPv4Address(), entry.netmask().toIPv4Address(),
                             interface.flags().testFlag(QNetworkInterface::IsLoopBack)});
        }
    }
    return table;
}
