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
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

} // namespace

UniverseSet UniverseSet::read(const QString& typed, int lowest, int highest, const QString& what)
{
    const QString text = typed.trimmed();
    const auto out_of_range = [&](long long universe) {
        return DMXError(QStringLiteral("%1 takes universes from %2 to %3, not %4%5")
                            .arg(what)
                            .arg(lowest)
                            .arg(highest)
                            .arg(universe)
                            .arg(text.contains(QLatin1Char(',')) || text.indexOf(QLatin1Char('-'), 1) > 0
                                     ? QStringLiteral(" (in \"%1\")").arg(text)
                                     : QString()));
    };
    // One universe, as it always read (a sign in front of it is its own, not a range).
    if (!text.contains(QLatin1Char(',')) && text.indexOf(QLatin1Char('-'), 1) < 0) {
        const std::optional<long long> one = number_of(text);
        if (!one || *one < lowest || *one > highest)
            throw DMXError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(what).arg(lowest).arg(highest).arg(typed));
        return UniverseSet(int(*one));
    }
    std::vector<std::pair<int, int>> ranges;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            throw DMXError(QStringLiteral("%1 \"%2\" has an empty part: separate universes with one comma, such as 1-4,10").arg(what, text));
        const qsizetype dash = part.indexOf(QLatin1Char('-'), 1);
        const std::optional<long long> from = number_of(dash < 0 ? part : part.left(dash));
        const std::optional<long long> to = dash < 0 ? from : number_of(part.mid(dash + 1));
        if (!from || !to)
            throw DMXError(QStringLiteral("%1 takes a universe or a set such as 1-4,10,20-22, not \"%2\"").arg(what, part));
        if (*to < *from)
            throw DMXError(QStringLiteral("%1 \"%2\" runs downwards: write the lower universe first, %3-%4")
                               .arg(what, part)
                               .arg(*to)
                               .arg(*from));
        for (const long long end : {*from, *to})
            if (end < lowest || end > highest)
                throw out_of_range(end);
        ranges.emplace_back(int(*from), int(*to));
    }
    std::sort(ranges.begin(), ranges.end());
    UniverseSet set;
    for (const auto& range : ranges) {
        // Overlapping or touching ranges are one.
        if (!set.ranges_.empty() && range.first <= set.ranges_.back().second + 1)
            set.ranges_.back().second = std::max(set.ranges_.back().second, range.second);
        else
            set.ranges_.push_back(range);
    }
    return set;
}

UniverseSet UniverseSet::of(std::vector<int> universes)
{
    std::sort(universes.begin(), universes.end());
    UniverseSet set;
    for (const int universe : universes) {
        if (!set.ranges_.empty() && universe <= set.ranges_.back().second + 1)
            set.ranges_.back().second = std::max(set.ranges_.back().second, universe);
        else
            set.ranges_.emplace_back(universe, universe);
    }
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
    for (const auto& [from, to] : ranges_)
        count += to - from + 1;
    return count;
}

bool UniverseSet::contains(int universe) const
{
    return std::any_of(ranges_.begin(), ranges_.end(), [universe](const auto& range) { return universe >= range.first && universe <= range.second; });
}

QString UniverseSet::text() const
{
    QStringList parts;
    for (const auto& [from, to] : ranges_)
        parts << (from == to ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(to));
    return parts.join(QStringLiteral(", "));
}

QString UniverseSet::words() const { return (single() ? QStringLiteral("universe ") : QStringLiteral("universes ")) + text(); }

QString universe_set_load_text(long long universes, int datagram_bytes)
{
    // UDP 8, IPv4 20, Ethernet 14 and its check 4, preamble 8 and the gap between frames 12.
    constexpr int FRAMING_BYTES = 8 + 20 + 14 + 4 + 8 + 12;
    constexpr int FULL_RATE = 44;
    const double bits = double(universes) * FULL_RATE * (datagram_bytes + FRAMING_BYTES) * 8;
    const double mbit = bits / 1e6;
    return QStringLiteral("%1 universes at %2 fps: %3 Mbit/s")
        .arg(universes)
        .arg(FULL_RATE)
        .arg(mbit < 10 ? QString::number(mbit, 'f', 1) : QString::number(std::lround(mbit)));
}
