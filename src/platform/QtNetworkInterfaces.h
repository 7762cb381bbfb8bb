#pragma once
// The real NetworkInterfaces, through Qt's interface table.

#include "NetworkInterfaces.h"

class QtNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<Ipv4Interface> ipv4_interfaces() override;
};
