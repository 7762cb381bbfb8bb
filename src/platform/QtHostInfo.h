#pragma once
// The real HostInfo, through Qt.

#include "HostInfo.h"

class QtHostInfo final : public HostInfo {
public:
    QString host_name() override;
};
