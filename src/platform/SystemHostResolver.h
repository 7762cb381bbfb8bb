#pragma once
// The real HostResolver: the system's resolver (getaddrinfo) on a thread of its own per lookup,
// the answer queued back to the asking thread's event loop.

#include "HostResolver.h"

class SystemHostResolver final : public HostResolver {
public:
    std::unique_ptr<HostLookup> lookup(const QString& name, std::function<void(const HostLookupResult&)> done) override;
};
