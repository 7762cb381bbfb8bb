#pragma once
// Applies the OLA category: the universe as typed or chosen, the daemon it is sent through, the
// daemon's universes listed in the background, and the lines that say what became of them.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "OutputOutcome.h"
#include "config/OlaUniverses.h"
#include "control/ChannelControl.h"
#include "drivers/OlaDriver.h"
#include "platform/Platform.h"

// OLA as dmxcheck gives it, already read.
struct OlaChoice {
    OlaServer server;
    // Nothing: the first universe the daemon lists.
    std::optional<int> universe;
};

class OlaOutput {
public:
    OlaOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The universe as typed or chosen, on the daemon of this machine unless told otherwise.
    // Empty: the daemon's first universe; once the output has opened, the universe it took.
    QString universe;
    OlaServer server;

    // The fields read. Throws DMXError in the operator's words.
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
