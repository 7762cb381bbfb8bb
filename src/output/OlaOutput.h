#pragma once
// Applies the OLA category: the universe, the daemon it is sent through, the daemon's universes
// listed in the background, and the lines that say what became of them.

#include "core/UniverseSet.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "OutputOutcome.h"
#include "config/OlaUniverses.h"
#include "control/ChannelControl.h"
#include "drivers/OlaDriver.h"
#include "platform/Platform.h"

// OLA's settings.
struct OlaChoice {
    OlaServer server;
    // Nothing: the first universe the daemon lists.
    std::optional<int> universe;
    // Every universe each frame goes to, where it is more than `universe` alone (its first).
    UniverseSet set = {};
};

class OlaOutput {
public:
    OlaOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The settings as last given or applied: on the daemon of this machine unless told otherwise;
    // no universe: the daemon's first, and once the output has opened, the universe it took.
    OlaChoice settings;
    // Where the operator types the universe or a set (the window's field), read afresh at each
    // use; throws DMXError in the operator's words; nothing: the daemon's first. Unset: the
    // settings are given already read (dmxcheck).
    std::function<std::optional<UniverseSet>()> typed_universe;
    // A reader of a field whose text is typed, or is an entry of the daemon's list ("1 — Stage Left").
    static std::function<std::optional<UniverseSet>()> reading(std::function<QString()> universe);
    // The output took the daemon's first universe, for want of one given.
    std::function<void(int)> took_universe;

    // The settings as they stand now. Throws DMXError.
    OlaChoice choice() const;
    void apply();
    void apply(const OlaChoice& choice);

    // Asks the daemon for its universes, in the background; `report`: says how many it has, or
    // why it cannot say.
    void refresh_universes(bool report = true);
    // The daemon's universes as the last answer gave them, as list entries ("1 — Stage Left").
    QStringList entries() const;
    std::function<void()> universes_changed;
    // Nothing reports any more.
    void go_quiet();

private:
    ChannelControl& control_;
    const Platform& platform_;
    const OutputReports& reports_;
    OlaUniverses lister_;
    std::vector<OlaUniverse> universes_;
    bool report_ = false;
};
