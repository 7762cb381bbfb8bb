#pragma once
// Applies the Art-Net category: its settings, the driver made from them, and the lines that say
// what became of it.

#include "core/UniverseSet.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "OutputOutcome.h"
#include "config/OutputModes.h"
#include "control/ChannelControl.h"
#include "platform/Platform.h"

// Art-Net's settings: a target (an address or a name) and a universe counted from 1.
struct ArtNetChoice {
    QString target = QString::fromLatin1(DEFAULT_ARTNET_TARGET);
    int universe = 1;
    // Every universe each frame goes to, where it is more than `universe` alone (its first).
    UniverseSet set = {};
};

// Past this many universes, Art-Net 4 asks a controller to send to its nodes, not to broadcast.
inline constexpr long long ARTNET_BROADCAST_UNIVERSES = 40;

class ArtNetOutput {
public:
    ArtNetOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The settings as last given or applied.
    ArtNetChoice settings;
    // The nodes known, by the universes their outputs take (a set's frames go to them); may be
    // empty.
    std::function<NodeRoutes()> known_nodes;
    // Where the operator types them (the window's fields), each read afresh at each use; a reader
    // throws DMXError in the operator's words. Unset: the settings are given already read (dmxcheck).
    struct Typed {
        std::function<QString()> target;
        std::function<UniverseSet()> universe; // one universe, or a set
    };
    Typed typed;
    // Readers of fields whose text is typed: a target list's entry or an address, and a universe.
    static Typed reading(std::function<QString()> target, std::function<QString()> universe);

    // The settings as they stand now: as typed, or as given. Throws DMXError.
    ArtNetChoice choice() const;
    // Makes the active output from the settings, opens it and says so; a target given by name says
    // so once the resolver has answered.
    void apply();
    void apply(const ArtNetChoice& choice);
    // The universe box was stepped: the live output takes the new number in place, without a line.
    void universe_stepped();
    // The card a target names by its own address or broadcast, for the monitor; none for any
    // other target (every card is listened to).
    std::optional<std::uint32_t> card_named() const;

private:
    // A large set says its load, and a broadcast past 40 universes says so.
    void say_set_load(const ArtNetChoice& chosen, const NodeRoutes& routes) const;
    ChannelControl& control_;
    const Platform& platform_;
    const OutputReports& reports_;
};
