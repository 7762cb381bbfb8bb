/*
 * Flattens Qt's interface table into one row per IPv4 address, so a card with two such addresses
 * gives two rows and a card with none gives no row.
 */
#include "QtNetworkInterfaces.h"

#include <QNetworkInterface>

std::vector<Ipv4Interface> QtNetworkInterfaces::ipv4_interfaces()
{
    std::vector<Ipv4Interface> table;
    for (const QNetworkInterface& card : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : card.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            table.push_back({card.humanReadableName(), entry.ip().toIPv4Address(), entry.netmask().toIPv4Address(),
                             card.flags().testFlag(QNetworkInterface::IsLoopBack), card.flags().testFlag(QNetworkInterface::IsUp),
                             card.index()});
        }
    }
    return table;
}
