#pragma once
// The real HostInfo: the name the system gives this machine.

#include "HostInfo.h"

class SystemHostInfo final : public HostInfo {
public:
    QString host_name() override;
};
