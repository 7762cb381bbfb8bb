#pragma once
// The real HostInfo, through Qt's resolver.

#include "HostInfo.h"

class QtHostInfo final : public HostInfo {
public:
    QString host_name() override;
    QStringList ipv4_addresses(const QString& host_name) override;
};
