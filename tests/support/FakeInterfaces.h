#pragma once
// An interface table that holds what the test puts in it.

#include <vector>

#include "platform/NetworkInterfaces.h"

class FakeInterfaces final : public NetworkInterfaces {
public:
    std::vector<Ipv4Interface> table;
    std::vector<Ipv4Interface> ipv4_interfaces() override { return table; }
};
