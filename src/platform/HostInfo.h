#pragma once
// This machine's host name (its network cards are in NetworkInterfaces).

#include <QString>

class HostInfo {
public:
    virtual ~HostInfo() = default;
    // Throws DMXError on failure.
    virtual QString host_name() = 0;
};
