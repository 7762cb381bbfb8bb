#pragma once
// Looks host names up without anyone waiting: the answer comes later, from the event loop of the
// thread that asked.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct HostLookupResult {
    std::optional<std::uint32_t> ipv4; // the resolver's first IPv4 address, host byte order
    QString error;                     // why there is none
};

// One lookup under way. Destroying it cancels it: its answer is then never delivered.
class HostLookup {
public:
    virtual ~HostLookup() = default;
};

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // `done` runs once, later, on the calling thread, unless the returned lookup is destroyed first.
    virtual std::unique_ptr<HostLookup> lookup(const QString& name, std::function<void(const HostLookupResult&)> done) = 0;
};
