#pragma once
// One frame to every universe of a set, as the network outputs send it: each universe is tried,
// whatever the one before it did; those that fail are said once, with their numbers ("Network is
// unreachable on universe 4"), and said again only when the failing ones change. Every universe
// failing alike is the output failing: its error as it is.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "core/Dmx.h"
#include "core/UniverseSet.h"
#include "protocol/UniverseIdPattern.h"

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

// The universes a network output sends to, and what each one's frame carries: the levels, each
// universe's own ID pattern, or (one universe lit alone) levels at 0 on the others.
class UniverseTargets {
public:
    explicit UniverseTargets(int universe) : set_(universe), all_{universe} {}

    // Whether the set changed (the output then leaves the universes it had).
    bool set(const UniverseSet& universes)
    {
        if (universes.empty() || universes == set_)
            return false;
        set_ = universes;
        all_ = universes.universes();
        sending_.forget();
        return true;
    }
    const UniverseSet& universes() const { return set_; }
    const std::vector<int>& all() const { return all_; }
    int first() const { return all_.front(); }
    // "universes 1-4, 10"; empty for one universe.
    QString words() const { return all_.size() > 1 ? set_.words() : QString(); }
    // Every universe where there are more than one; empty for one.
    std::vector<int> many() const { return all_.size() > 1 ? all_ : std::vector<int>{}; }

    bool ids = false;        // each universe's ID pattern in place of the levels
    std::optional<int> lit;  // the one universe lit; the others' levels at 0

    // `universe` holds `channels` as its own look, whatever the others are sent, until
    // drop_own_looks() (a capture played, universe by universe).
    void hold_own_look(int universe, DMXFrame channels)
    {
        auto& own = own_[universe];
        const std::size_t count = std::min<std::size_t>(channels.size(), CHANNELS);
        std::copy_n(channels.begin(), count, own.begin());
        std::fill(own.begin() + std::ptrdiff_t(count), own.end(), 0);
    }
    void drop_own_looks() { own_.clear(); }

    // What goes to `universe` for the look `channels` (valid until the next call).
    DMXFrame frame_for(int universe, DMXFrame channels)
    {
        if (ids) {
            buffer_ = universe_id_levels(universe);
            return buffer_;
        }
        if (const auto own = own_.find(universe); own != own_.end())
            return own->second;
        if (lit && universe != *lit) {
            buffer_.fill(0);
            return buffer_;
        }
        return channels;
    }
    // Calls `send_one(universe)` for each universe, as UniverseSending says; within send_held(),
    // for the one held alone.
    template <typename SendOne>
    void send_each(const SendOne& send_one)
    {
        if (only_)
            return send_one(*only_);
        sending_.send_each(all_, send_one);
    }
    // The universes the frame under way goes to.
    const std::vector<int>& sending() const { return only_ ? one_ : all_; }
    // `universe` (one of the set; any other is passed over) holds `channels` as its own look, and
    // `send(channels)` sends the frame to it alone.
    template <typename Send>
    void send_held(int universe, DMXFrame channels, const Send& send)
    {
        if (std::find(all_.begin(), all_.end(), universe) == all_.end())
            return;
        hold_own_look(universe, channels);
        only_ = universe;
        one_ = {universe};
        try {
            send(channels);
        } catch (...) {
            only_.reset();
            throw;
        }
        only_.reset();
    }

private:
    UniverseSet set_;
    std::vector<int> all_;
    UniverseSending sending_;
    std::array<std::uint8_t, CHANNELS> buffer_{};
    std::map<int, std::array<std::uint8_t, CHANNELS>> own_;
    std::optional<int> only_;
    std::vector<int> one_;
};
