#pragma once
// The real NetworkInterfaces: the system's interface table (getifaddrs, or the adapter list on
// Windows).

#include "NetworkInterfaces.h"

class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<Ipv4Interface> ipv4_interfaces() override;
};
