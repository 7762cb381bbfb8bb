#pragma once
// A set of universes as a technician writes it: "7", "1-4", "1-4,10,20-22", in any order, ranges
// that overlap and repeats merged. One universe alone reads as it always has, with the same words
// for a mistake; a set's mistakes are named in words (an empty part, a range written downwards, a
// universe outside the protocol's range, text).

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class UniverseSet {
public:
    UniverseSet() = default;
    explicit UniverseSet(int universe) : ranges_{{universe, universe}} {}
    // The set of `universes`, in any order.
    static UniverseSet of(const std::vector<int>& universes);
    // The text names a set ("1-4", "3,5"), not one universe.
    static bool names_a_set(const QString& text);

    // Reads `text` for universes from `lowest` to `highest`; `what` names the field or option in
    // the words of a mistake ("--sacn"). Throws DMXError.
    static UniverseSet read(const QString& text, int lowest, int highest, const QString& what);

    // Ascending, apart and merged: [1, 4], [10, 10], [20, 22].
    const std::vector<std::pair<int, int>>& ranges() const { return ranges_; }
    std::vector<int> universes() const;
    long long size() const;
    bool empty() const { return ranges_.empty(); }
    bool single() const { return size() == 1; }
    int first() const { return ranges_.front().first; }
    bool contains(int universe) const;
    // "1-4, 10, 20-22"; "7" for one. Lines in words may join a range with an en dash.
    QString text(QChar dash = QLatin1Char('-')) const;
    // "universe 7", "universes 1-4, 10"
    QString words() const;

    friend bool operator==(const UniverseSet&, const UniverseSet&) = default;

private:
    std::vector<std::pair<int, int>> ranges_;
};

// What a set of universes asks of the network at DMX's full rate (44 frames a second), each frame
// a datagram of `datagram_bytes` with its UDP, IP and Ethernet framing: "64 universes at 44 fps:
// 16 Mbit/s". Said before a large set starts, so that a slow link or a busy switch is no surprise.
// Where the card the frames go out of says its speed, "; this card is 100 Mbit/s" follows, and
// where the load is more than it carries, that frames will be lost (`beyond_card`).
struct UniverseSetLoad {
    QString text;
    bool beyond_card = false;
};
UniverseSetLoad universe_set_load(long long universes, int datagram_bytes, std::optional<long long> card_mbits = std::nullopt);
// From how many universes a set's load is said.
inline constexpr long long LARGE_UNIVERSE_SET = 32;
