#pragma once
// The universe boxes' text as numbers: its whole part, and the universes each protocol allows.

#include <QString>

// The whole part of a universe as typed ("3.7" is 3, "+007" is 7), held within +-2^62 so that
// steps never overflow. Throws DMXError when the text holds no number.
long long universe_whole(const QString& text);
// An Art-Net universe as typed: 1 to ARTNET_MAX_UNIVERSE. Throws DMXError otherwise.
int read_artnet_universe(const QString& text);
// An sACN universe as typed: a whole number from 1 to 63999. Throws DMXError otherwise.
int read_sacn_universe(const QString& text);
// An OLA universe as typed or as its list entry shows it ("1 — Stage Left"): a whole number
// from 0 up. Throws DMXError otherwise.
int read_ola_universe(const QString& text);
