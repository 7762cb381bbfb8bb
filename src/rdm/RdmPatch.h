#pragma once
// The patch a line really has: each fixture's slots from its start address and footprint (each
// sub-device's as a fixture of its own), the fixtures whose slots overlap, and those that take none
// (no footprint, or no address).

#include <QString>
#include <QStringList>
#include <vector>

#include "rdm/RdmSession.h"

struct RdmPatchEntry {
    RdmUid uid;
    std::uint16_t sub_device = 0; // 0: the root device
    QString name;
    int first = 0, last = 0; // channels, from 1; both 0 for a fixture that takes none
    bool takes_slots() const { return first > 0; }
    // "Dummy Moving Light (1–17)"
    QString text() const;
};

struct RdmOverlap {
    RdmPatchEntry a, b;
    int first = 0, last = 0;
    // "Dummy Device (1–5) overlaps Dummy Moving Light (1–17) on 1–5"
    QString text() const;
};

struct RdmPatch {
    std::vector<RdmPatchEntry> placed;   // by start address, then UID and sub-device
    std::vector<RdmPatchEntry> unplaced; // by UID and sub-device
    std::vector<RdmOverlap> overlaps;    // each pair once, in the order of `placed`
};

// The slots run to the end of the universe at most: a footprint that overruns 512 is cut there.
RdmPatch rdm_patch(const std::vector<RdmFixture>& fixtures);
// "1–5", or "7" for one channel.
QString channel_span_text(int first, int last);
