#pragma once
// Applies the sACN category: its settings, the driver made from them, and the lines that say what
// became of it.

#include "core/UniverseSet.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "OutputOutcome.h"
#include "config/OutputModes.h"
#include "control/ChannelControl.h"
#include "drivers/SacnDriver.h"
#include "platform/Platform.h"

// sACN's settings: where it sends (the group unless told otherwise), the universe, the priority.
struct SacnChoice {
    SacnDestination destination;
    int universe = 1;
    int priority = SACN_DEFAULT_PRIORITY;
    // Every universe each frame goes to, where it is more than `universe` alone (its first).
    UniverseSet set = {};
};

class SacnOutput {
public:
    SacnOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The settings as last given or applied.
    SacnChoice settings;
    // Where the operator types them (the window's fields), each read afresh at each use; a reader
    // throws DMXError in the operator's words. Unset: the settings are given already read (dmxcheck).
    struct Typed {
        std::function<SacnDestination()> target;
        std::function<UniverseSet()> universe; // one universe, or a set
    };
    Typed typed;
    // Readers of fields whose text is typed: a target ("Multicast", "Multicast via 10.0.0.2", a
    // receiver's address; a card this machine has when it is read) and a universe.
    Typed reading(std::function<QString()> target, std::function<QString()> universe) const;

    // The settings as they stand now: as typed, or as given. Throws DMXError.
    SacnChoice choice() const;
    void apply();
    void apply(const SacnChoice& choice);
    // The universe box was stepped: a live output leaves its universe, says where it sends now,
    // and sends the current levels on the new one at once.
    void universe_stepped();
    // The targets to offer: the group, then the group through each card. Never fails.
    QStringList targets() const;
    // The card a "Multicast via" target names, for the monitor.
    std::optional<std::uint32_t> card_named() const;

private:
    // "sACN enabled on multicast 239.255.0.1 via 10.0.0.2 (Universe 1)", "sACN enabled on 10.0.0.5 (Universe 1)"
    static QString enabled_line(const SacnChoice& choice);

    ChannelControl& control_;
    const Platform& platform_;
    const OutputReports& reports_;
};
