#pragma once
// A snapshot: the look of every universe of a set at one moment, with who sent it, kept as a small
// JSON file and compared with another or with what is live:
//
//   {"snapshot": 1, "tester": "0.9.0", "taken": "2027-01-03T04:30:00.000Z", "protocol": "sacn",
//    "universes": {"1": {"levels": [512 numbers], "sources": [{"name": "Console A",
//    "address": "10.0.0.5", "cid": "…", "priority": 100}]}, "2": {"levels": null, "sources": []}}}
//
// A universe that nobody sent has no levels. A file is believed only once every field has been
// checked: anything else is refused in words, and nothing of it is used.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/Dmx.h"

class Monitor;

// Larger files are no snapshot (64,000 universes of 512 levels fit in far less).
inline constexpr qint64 SNAPSHOT_MAX_BYTES = 256LL * 1024 * 1024;

struct SnapshotSource {
    QString name;
    QString address;
    QString cid;                 // sACN
    std::optional<int> priority; // sACN
    friend bool operator==(const SnapshotSource&, const SnapshotSource&) = default;
};

struct UniverseLook {
    std::optional<std::array<std::uint8_t, CHANNELS>> levels; // none: nobody sent it
    std::vector<SnapshotSource> sources = {};
    friend bool operator==(const UniverseLook&, const UniverseLook&) = default;
};

struct Snapshot {
    QDateTime taken;  // UTC
    QString protocol; // "sacn", "artnet", or "output" (the tester's own look)
    std::map<int, UniverseLook> universes;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;

    // How many of its universes were sent (have levels).
    std::size_t sent() const;
    // The snapshot on those of its universes that `other` has too.
    Snapshot on_universes_of(const Snapshot& other) const;
};

// What `monitor` holds now on every universe it listens to.
Snapshot snapshot_of(const Monitor& monitor, const QDateTime& taken);
// What the tester's own output sends now: on each of `universes`, the look it holds where it
// holds one of its own (`held`), else `levels`; its source is `source`.
Snapshot snapshot_of_output(const std::vector<int>& universes, const std::array<std::uint8_t, CHANNELS>& levels,
                            const std::map<int, std::array<std::uint8_t, CHANNELS>>& held, const SnapshotSource& source,
                            const QDateTime& taken);
QByteArray snapshot_json(const Snapshot& snapshot);
// The snapshot a file holds. Throws DMXError in words ("not a snapshot: …") for anything else:
// empty, not JSON, another kind of JSON, a universe out of range, levels that are not 512 numbers
// from 0 to 255.
Snapshot read_snapshot(const QByteArray& bytes);
// The snapshot file at `path`, as read_snapshot() reads it. Throws DMXError "PATH: why".
Snapshot read_snapshot_file(const QString& path);
// Writes `snapshot` to `path` whole, beside it first and then in its place, or leaves the file as
// it was. Throws DMXError "PATH: why" (a full disk, a folder that cannot be written).
void write_snapshot_file(const Snapshot& snapshot, const QString& path);

// Where `a` and `b` differ, a line each, channels that differ alike taken together: "Universe 3:
// channels 17–20 differ (255 live, 0 in the snapshot)", "Universe 5: channel 1 differs (10 live, 0
// in the snapshot)", "Universe 4: sent in the snapshot only". `a_is` and `b_is` say where each
// side's levels are ("live", "in the snapshot", "in a.json"). Empty when they match.
QStringList snapshot_differences(const Snapshot& a, const Snapshot& b, const QString& a_is, const QString& b_is);
// What is live against a snapshot kept, on the universes live: "… (255 live, 0 in the snapshot)".
QStringList differences_from_live(const Snapshot& live, const Snapshot& kept);

// How one universe live stands against a snapshot: as kept, changed, or not in the snapshot.
enum class SnapshotMark { None, Matches, Differs, NotInIt };
SnapshotMark snapshot_mark(const Monitor& monitor, const Snapshot& snapshot, int universe);
// "matches", "differs", "not in it"; empty for none.
QString snapshot_mark_text(SnapshotMark mark);
// The channels of `universe` whose live level is not the snapshot's.
std::array<bool, CHANNELS> channels_differing(const Monitor& monitor, const Snapshot& snapshot, int universe);
