#pragma once
// The real HostResolver: Qt's resolver threads, answers queued back to the asking thread.

#include "HostResolver.h"

class QtHostResolver final : public HostResolver {
public:
    std::unique_ptr<HostLookup> lookup(const QString& name, std::function<void(const HostLookupResult&)> done) override;
};
