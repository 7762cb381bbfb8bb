#pragma once
// Applies the Art-Net category: its settings as the window's fields hold them, how they read, the
// driver made from them, and the lines that say what became of it.

#include <QString>
#include <cstdint>
#include <optional>

#include "OutputOutcome.h"
#include "config/OutputModes.h"
#include "control/ChannelControl.h"
#include "platform/Platform.h"

// Art-Net as dmxcheck gives it, already read: a target (an address or a name) and a universe
// counted from 1.
struct ArtNetChoice {
    QString target;
    int universe = 1;
};

class ArtNetOutput {
public:
    ArtNetOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports);

    // The target entry and the universe box, as typed or chosen.
    QString target = QString::fromLatin1(DEFAULT_ARTNET_TARGET);
    QString universe = QStringLiteral("1");

    // The fields read. Throws DMXError in the operator's words.
    ArtNetChoice choice() const;
    // Makes the active output from the fields, opens it and says so; a target given by name says
    // so once the resolver has answered.
    void apply();
    void apply(const ArtNetChoice& choice);
    // The universe box was stepped: the live output takes the new number in place, without a line.
    void universe_stepped();
    // The card a target names by its own address or broadcast, for the monitor; none for any
    // other target (every card is listened to).
    std::optional<std::uint32_t> card_named() const;

private:
    ChannelControl& control_;
    const Platform& platform_;
    const OutputReports& reports_;
};
