#pragma once
// Applies the sACN category: its settings as the window's fields hold them, how they read, the
// driver made from them, and the lines that say what became of it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "OutputOutcome.h"
#include "config/OutputModes.h"
#include "control/ChannelControl.h"
#include "drivers/SacnDriver.h"
#include "platform/Platform.h"

// sACN as dmxcheck gives it, already read.
struct SacnChoice {
    SacnDestination destination;
    int universe = 1;
    int priority = SACN_DEFAULT_PRIORITY;
};

class SacnOutput {
public:
    SacnOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The target entry, the universe box and the priority, as typed or chosen.
    QString target = QString::fromLatin1(SACN_MULTICAST);
    QString universe = QStringLiteral("1");
    int priority = SACN_DEFAULT_PRIORITY;

    // The fields read. Throws DMXError in the operator's words.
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
    SacnChoice live_; // what the active output was made from
};
