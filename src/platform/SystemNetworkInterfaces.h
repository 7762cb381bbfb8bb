#pragma once
// The real NetworkInterfaces: the system's interface table (getifaddrs, or the adapter list on
// Windows).

#include "NetworkInterfaces.h"

class SystemNetworkInterfaces final : public NetworkInterfaces {
public:
    std::vector<Ipv4Interface> ipv4_interfaces() override;
#ifndef _WIN32
    // Read from /sys/class/net on Linux (the adapter list gives it with the table on Windows).
    std::optional<long long> link_speed(const Ipv4Interface& card) override;
#endif
};
