#include "UniverseText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/DMXError.h"
#include "protocol/ArtNetPacket.h"
#include "drivers/OlaDriver.h"
#include "protocol/SacnPacket.h"

namespace {

constexpr long long WHOLE_LIMIT = 1LL << 62;

} // namespace

std::optional<long long> whole_number(const QString& text)
{
    // Leading zeros stay out of the second group, so they do not count towards the length test
    // below; "000" still matches, because the last zero is given back as the digit.
    static const QRegularExpression integer(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const auto match = integer.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QLatin1String("-");
    const QString digits = match.captured(2);
    if (digits.size() > 18) // beyond the limit whatever the digits
        return negative ? -WHOLE_LIMIT : WHOLE_LIMIT;
    // At most 18 digits are left here, which a long long holds, so the conversion cannot overflow.
    const long long value = digits.toLongLong();
    return std::clamp(negative ? -value : value, -WHOLE_LIMIT, WHOLE_LIMIT);
}

long long universe_whole(const QString& text)
{
    // Whole numbers are taken first because a double would round long ones, from 2^53 on.
    if (const std::optional<long long> whole = whole_number(text))
        return *whole;
    const QString trimmed = text.trimmed();
    bool is_number = false;
    const double number = trimmed.toDouble(&is_number);
    if (!is_number || std::isnan(number))
        throw DMXError(QStringLiteral("expected floating-point number but got \"%1\"").arg(text));
    if (std::isinf(number))
        throw DMXError(QStringLiteral("cannot convert float infinity to integer"));
    // Clamped before the cast, since casting a value out of range is undefined: "1e30" gives 2^62,
    // and "-0.5" truncates to 0.
    return static_cast<long long>(std::clamp<long double>(std::trunc(static_cast<long double>(number)), -WHOLE_LIMIT, WHOLE_LIMIT));
}

int read_artnet_universe(const QString& text)
{
    const long long universe = universe_whole(text);
    if (!PortAddress::of_universe(universe))
        throw DMXError(QStringLiteral("Art-Net universe must be a whole number from %1 to %2, not \"%3\"")
                           .arg(ARTNET_MIN_UNIVERSE)
                           .arg(ARTNET_MAX_UNIVERSE)
                           .arg(text.trimmed()));
    return static_cast<int>(universe);
}

int read_sacn_universe(const QString& text)
{
    // No fallback to decimals: "2.5" is refused here, where Art-Net would read 2.
    const std::optional<long long> universe = whole_number(text);
    if (!universe || *universe < SACN_MIN_UNIVERSE || *universe > SACN_MAX_UNIVERSE)
        throw DMXError(QStringLiteral("sACN universe must be a whole number from %1 to %2, not \"%3\"")
                           .arg(SACN_MIN_UNIVERSE)
                           .arg(SACN_MAX_UNIVERSE)
                           .arg(text));
    return int(*universe);
}

UniverseSet read_artnet_universes(const QString& text)
{
    if (!UniverseSet::names_a_set(text))
        return UniverseSet(read_artnet_universe(text));
    return UniverseSet::read(text, ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE, QStringLiteral("Art-Net's universe box"));
}

UniverseSet read_sacn_universes(const QString& text)
{
    if (!UniverseSet::names_a_set(text))
        return UniverseSet(read_sacn_universe(text));
    return UniverseSet::read(text, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, QStringLiteral("sACN's universe box"));
}

std::optional<int> read_ola_universe(const QString& text)
{
    // Keeps what precedes the first em dash, so "1 — Stage Left" gives "1"; text without a dash is
    // kept whole.
    const QString number = text.section(QChar(0x2014), 0, 0).trimmed();
    if (number.isEmpty())
        return std::nullopt;
    bool ok = false;
    const long long universe = number.toLongLong(&ok);
    if (!ok || universe < 0 || universe > OLA_MAX_UNIVERSE)
        throw DMXError(QStringLiteral("OLA universe must be a whole number from 0, not \"%1\"").arg(text));
    return int(universe);
}

std::optional<UniverseSet> read_ola_universes(const QString& text)
{
    const QString number = text.section(QChar(0x2014), 0, 0).trimmed();
    if (!UniverseSet::names_a_set(number)) {
        const std::optional<int> one = read_ola_universe(text);
        return one ? std::optional<UniverseSet>(UniverseSet(*one)) : std::nullopt;
    }
    return UniverseSet::read(number, 0, OLA_MAX_UNIVERSE, QStringLiteral("OLA's universe field"));
}

namespace {

std::optional<long long> artnet_number(const QString& text)
{
    // Stepping needs an absent value, not an exception, for text such as "abc".
    try {
        return universe_whole(text);
    } catch (const DMXError&) {
        return std::nullopt;
    }
}

} // namespace

const UniverseRule ARTNET_UNIVERSES{ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE, artnet_number};
const UniverseRule SACN_UNIVERSES{SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, whole_number};
