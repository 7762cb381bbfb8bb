#include "QtHostInfo.h"

#include "core/DMXError.h"

#include <QHostAddress>
#include <QHostInfo>

QString QtHostInfo::host_name()
{
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty())
        throw DMXError("the host has no name");
    return name;
}

QStringList QtHostInfo::ipv4_addresses(const QString& host_name)
{
    const QHostInfo info = QHostInfo::fromName(host_name);
    if (info.error() != QHostInfo::NoError)
        throw DMXError(info.errorString());
    QStringList addresses;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << address.toString();
    }
    return addresses;
}
