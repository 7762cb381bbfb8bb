/*
 * Turns typed text or a list of numbers into inclusive ranges, and those back into text, lists and
 * counts. read() and of() both pass their ranges through merged(), which leaves them ascending and
 * with a gap between neighbours; size(), universes() and text() rely on that to name no universe
 * twice. A separate function estimates the network load of a number of universes and compares it
 * with the card's speed.
 */
#include "UniverseSet.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/DMXError.h"

namespace {

// A whole number as typed; nothing for anything else.
std::optional<long long> number_of(const QString& text)
{
    bool ok = false;
    // Read as long long so that a number too large for int, such as 5000000000, still reaches the
    // range check and its message. Empty text and numbers beyond long long clear ok.
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// Ascending ranges, those that overlap or touch made one.
std::vector<std::pair<int, int>> merged(std::vector<std::pair<int, int>> ranges)
{
    // Sorted by lower end, a range can only join the last one in joined, so one pass is enough.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& range : ranges) {
        // The + 1 joins neighbours as well as overlaps: 1-4 and 5-7 become 1-7, while 1-4 and 6-7
        // stay apart. The larger upper end is kept because a range may lie inside the one before:
        // 1-10 and 2-3 stay 1-10.
        if (!joined.empty() && range.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, range.second);
        else
            joined.push_back(range);
    }
    return joined;
}

} // namespace

bool UniverseSet::names_a_set(const QString& text)
{
    // A sign in front of a number is its own, not a range.
    const QString typed = text.trimmed();
    // The search starts at index 1, so "-5" is one number, while "1-4" has its dash at index 1 and
    // is a set.
    return typed.contains(QLatin1Char(',')) || typed.indexOf(QLatin1Char('-'), 1) > 0;
}

UniverseSet UniverseSet::read(const QString& typed, int lowest, int highest, const QString& what)
{
    const QString text = typed.trimmed();
    // One universe, as it always read.
    if (!names_a_set(text)) {
        const std::optional<long long> one = number_of(text);
        // The limits are checked before the cast to int, which therefore loses nothing.
        if (!one || *one < lowest || *one > highest)
            throw DMXError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(what).arg(lowest).arg(highest).arg(typed));
        return UniverseSet(int(*one));
    }
    std::vector<std::pair<int, int>> ranges;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            throw DMXError(QStringLiteral("%1 \"%2\" has an empty part: separate universes with one comma, such as 1-4,10").arg(what, text));
        // Skips a leading sign here too: "-2-5" splits into -2 and 5. A part without a dash gets
        // the same number for both ends, so 10 becomes the range 10 to 10. In "5-" the text after
        // the dash is empty, number_of() gives nothing and the part is refused.
        const qsizetype dash = part.indexOf(QLatin1Char('-'), 1);
        const std::optional<long long> from = number_of(dash < 0 ? part : part.left(dash));
        const std::optional<long long> to = dash < 0 ? from : number_of(part.mid(dash + 1));
        if (!from || !to)
            throw DMXError(QStringLiteral("%1 takes a universe or a set such as 1-4,10,20-22, not \"%2\"").arg(what, part));
        // Tested before the limits, so "7-3" is answered with the suggestion 3-7 whether or not
        // its ends are in range.
        if (*to < *from)
            throw DMXError(QStringLiteral("%1 \"%2\" runs downwards: write the lower universe first, %3-%4")
                               .arg(what, part)
                               .arg(*to)
                               .arg(*from));
        for (const long long end : {*from, *to})
            if (end < lowest || end > highest)
                throw DMXError(QStringLiteral("%1 takes universes from %2 to %3, not %4 (in \"%5\")")
                                   .arg(what)
                                   .arg(lowest)
                                   .arg(highest)
                                   .arg(end)
                                   .arg(text));
        ranges.emplace_back(int(*from), int(*to));
    }
    UniverseSet set;
    set.ranges_ = merged(std::move(ranges));
    return set;
}

UniverseSet UniverseSet::of(const std::vector<int>& universes)
{
    std::vector<std::pair<int, int>> ranges;
    for (const int universe : universes)
        ranges.emplace_back(universe, universe);
    UniverseSet set;
    // Each number came in as a range of its own; merging drops repeats and joins neighbours, so 3,
    // 1, 2, 3 becomes 1-3.
    set.ranges_ = merged(std::move(ranges));
    return set;
}

std::vector<int> UniverseSet::universes() const
{
    std::vector<int> all;
    for (const auto& [from, to] : ranges_)
        for (int universe = from; universe <= to; ++universe)
            all.push_back(universe);
    return all;
}

long long UniverseSet::size() const
{
    long long count = 0;
    // Both ends belong to a range, hence the + 1: 1-4, 10 and 20-22 give 4 + 1 + 3 = 8.
    for (const auto& [from, to] : ranges_)
        count += to - from + 1;
    return count;
}

bool UniverseSet::contains(int universe) const
{
    return std::any_of(ranges_.begin(), ranges_.end(), [universe](const auto& range) { return universe >= range.first && universe <= range.second; });
}

// With the default dash, read() accepts the result of a set that is not empty, since it trims the
// blank after each comma. It does not take an en dash as a range.
QString UniverseSet::text(QChar dash) const
{
    QStringList parts;
    for (const auto& [from, to] : ranges_)
        parts << (from == to ? QString::number(from) : QStringLiteral("%1%2%3").arg(from).arg(dash).arg(to));
    return parts.join(QStringLiteral(", "));
}

QString UniverseSet::words() const { return (single() ? QStringLiteral("universe ") : QStringLiteral("universes ")) + text(); }

UniverseSetLoad universe_set_load(long long universes, int datagram_bytes, std::optional<long long> card_mbits)
{
    // UDP 8, IPv4 20, Ethernet 14 and its check 4, preamble 8 and the gap between frames 12.
    constexpr int FRAMING_BYTES = 8 + 20 + 14 + 4 + 8 + 12;
    constexpr int FULL_RATE = 44;
    // The conversion to double comes first, so the product cannot overflow an integer. The framing
    // adds 66 bytes: 64 universes with datagrams of 638 bytes give 64 * 44 * 704 * 8 = 15,859,712
    // bits a second, shown as 16 Mbit/s.
    const double bits = double(universes) * FULL_RATE * (datagram_bytes + FRAMING_BYTES) * 8;
    const double mbit = bits / 1e6;
    UniverseSetLoad load{QStringLiteral("%1 universes at %2 fps: %3 Mbit/s")
                             .arg(universes)
                             .arg(FULL_RATE)
                             .arg(mbit < 10 ? QString::number(mbit, 'f', 1) : QString::number(std::lround(mbit)))};
    if (card_mbits) {
        // Compares the unrounded load, so a load slightly above 100 counts as beyond a card of 100
        // Mbit/s although the text shows 100. Without a card speed the flag stays false.
        load.beyond_card = mbit > double(*card_mbits);
        load.text += QStringLiteral("; this card is %1 Mbit/s").arg(*card_mbits);
        if (load.beyond_card)
            load.text += QStringLiteral(", too slow for them all: frames will be lost");
    }
    return load;
}
