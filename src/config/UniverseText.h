#pragma once
// The universe boxes' text as numbers: one reader per kind of output, and the rule each universe
// box steps by. The ranges are the protocols' own (PortAddress, SACN_MIN_UNIVERSE...).

#include <QString>
#include <optional>

#include "core/UniverseSet.h"

// The whole part of a universe as typed ("3.7" is 3, "+007" is 7), held within +-2^62 so that
// steps never overflow. Throws DMXError when the text holds no number.
long long universe_whole(const QString& text);
// A whole number as typed ("+007" is 7, blanks around it dropped), held within +-2^62; nothing for
// any other text ("2.5", "abc").
std::optional<long long> whole_number(const QString& text);
// An Art-Net universe as typed: 1 to ARTNET_MAX_UNIVERSE. Throws DMXError otherwise.
int read_artnet_universe(const QString& text);
// An sACN universe as typed: a whole number from 1 to 63999. Throws DMXError otherwise.
int read_sacn_universe(const QString& text);
// A universe or a set of them as typed in a universe box ("7", "1-4,10"): one universe reads as
// above, in the same words for a mistake; a set as core/UniverseSet reads it. Throws DMXError.
UniverseSet read_artnet_universes(const QString& text);
UniverseSet read_sacn_universes(const QString& text);
// An OLA universe as typed or as its list entry shows it ("1 — Stage Left"): a whole number
// from 0 up; nothing for a field left empty (the daemon's first universe). Throws DMXError
// otherwise.
std::optional<int> read_ola_universe(const QString& text);
// OLA's field as typed: one universe (or an entry of the daemon's list) as above, or a set such
// as "1-4,10". Nothing: the daemon's first.
std::optional<UniverseSet> read_ola_universes(const QString& text);

// How a universe box of one kind reads its text when it is stepped: the range it steps within,
// and the number its reader sees in the text (in the range or not; nothing where it sees none).
struct UniverseRule {
    int lowest;
    int highest;
    std::optional<long long> (*number)(const QString& text);
};
// Art-Net reads the whole part of any number; sACN whole numbers alone.
extern const UniverseRule ARTNET_UNIVERSES;
extern const UniverseRule SACN_UNIVERSES;
