#pragma once
// This machine's host name and the IPv4 addresses that the resolver gives for it.

#include <QString>
#include <QStringList>

class HostInfo {
public:
    virtual ~HostInfo() = default;
    // Both throw DMXError on failure.
    virtual QString host_name() = 0;
    virtual QStringList ipv4_addresses(const QString& host_name) = 0;
};
