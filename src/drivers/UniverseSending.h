#pragma once
// One frame to every universe of a set, as the network outputs send it: each universe is tried,
// whatever the one before it did; those that fail are said once, with their numbers ("Network is
// unreachable on universe 4"), and said again only when the failing ones change. Every universe
// failing alike is the output failing: its error as it is.

#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "core/UniverseSet.h"

class UniverseSending {
public:
    // Calls `send_one(universe)` for each of `universes`; throws DMXError as said above.
    template <typename SendOne>
    void send_each(const std::vector<int>& universes, const SendOne& send_one)
    {
        std::vector<int> failed;
        std::optional<DMXError> error;
        for (const int universe : universes) {
            try {
                send_one(universe);
            } catch (const DMXError& refused) {
                failed.push_back(universe);
                error = refused;
            }
        }
        if (universes.size() <= 1 || failed.size() == universes.size()) {
            failing_.clear();
            if (error)
                throw *error;
            return;
        }
        const bool news = failed != failing_;
        failing_ = failed;
        if (error && news)
            throw DMXError(QStringLiteral("%1 on %2").arg(error->message(), UniverseSet::of(failed).words()), error->kind());
    }
    void forget() { failing_.clear(); }

private:
    std::vector<int> failing_;
};
