/*
 * Turns received sACN datagrams into values, and builds the discovery pages a source sends. Both
 * parsers work from the outside in: the size first, then root_layer(), then the framing layer and
 * the one inside it. A failed check returns nullopt, so a caller gets a whole result or none. The
 * size test has to come first because the reads after it use fixed offsets.
 * encode_sacn_discovery() writes the layout parse_sacn_discovery() reads, from the same offsets.
 */
#include "SacnReceive.h"

#include <algorithm>

#include "ByteFields.h"
#include "core/Dmx.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t ROOT_AT = 16, FRAMING_AT = 38, CID_AT = 22;
// Data packets
constexpr std::size_t PRIORITY_AT = 108, SEQUENCE_AT = 111, OPTIONS_AT = 112, UNIVERSE_AT = 113, DMP_AT = 115;
// The levels start one byte later, at 126, so 512 of them end at 638, which is SACN_PACKET_SIZE.
constexpr std::size_t START_CODE_AT = 125;
// Discovery pages
constexpr std::size_t DISCOVERY_AT = 112, PAGE_AT = 118, LAST_PAGE_AT = 119, UNIVERSES_AT = 120;
// The framing vectors of data and discovery packets are both 2, so the root vector alone tells the
// two apart; each parser passes its own to root_layer().
constexpr std::uint32_t VECTOR_DATA_PACKET = 0x00000002;
constexpr std::uint32_t VECTOR_EXTENDED_DISCOVERY = 0x00000002;
constexpr std::uint32_t VECTOR_UNIVERSE_LIST = 0x00000001;

// A layer's flags (0x7) and a length that runs exactly to the end of the datagram.
bool layer_fits(Bytes datagram, std::size_t at)
{
    // The top four bits are the flags, the lower twelve the length counted from `at` itself. In a
    // 638-byte packet the root layer has 638 - 16 = 622 = 0x26E bytes, so the field reads 0x726E.
    // A datagram cut short or with bytes added at its end does not match.
    const unsigned field = get_be16(datagram, at);
    return (field >> 12) == 0x7 && (field & 0x0FFF) == datagram.size() - at;
}

// The root layer of a packet with `vector`, and its CID.
bool root_layer(Bytes datagram, std::uint32_t vector, std::array<std::uint8_t, 16>& cid)
{
    if (datagram.size() < FRAMING_AT + 6 || get_be16(datagram, 0) != 0x0010 || get_be16(datagram, 2) != 0 ||
        !std::equal(std::begin(SACN_ACN_ID), std::end(SACN_ACN_ID), datagram.begin() + 4) ||
        !layer_fits(datagram, ROOT_AT) || get_be32(datagram, 18) != vector)
        return false;
    std::copy_n(datagram.begin() + CID_AT, cid.size(), cid.begin());
    return true;
}

// The source name: UTF-8 up to its NUL (or the field's end), control characters left out.
QString source_name(Bytes datagram)
{
    const auto field = datagram.subspan(SACN_SOURCE_NAME_AT, SACN_SOURCE_NAME_SIZE);
    const auto end = std::find(field.begin(), field.end(), 0);
    // Decoded before filtering, so whole characters are judged and not single bytes. The loop
    // below sees UTF-16 units: the halves of a surrogate pair are not Other_Control, so characters
    // that need two units stay intact.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(field.data()), end - field.begin());
    QString name;
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            name += c;
    return name.trimmed();
}

} // namespace

std::optional<SacnData> parse_sacn_data(std::span<const std::uint8_t> datagram)
{
    SacnData data;
    // The smallest size accepted, 126 bytes, is a start code without levels.
    if (datagram.size() < START_CODE_AT + 1 || datagram.size() > SACN_PACKET_SIZE ||
        !root_layer(datagram, SACN_VECTOR_ROOT_DATA, data.cid))
        return std::nullopt;
    if (!layer_fits(datagram, FRAMING_AT) || get_be32(datagram, 40) != VECTOR_DATA_PACKET)
        return std::nullopt;
    // The count at 123 includes the start code: with 512 levels it is 638 - 125 = 513. As it must
    // match the bytes present, the levels can be taken below as everything up to the datagram's
    // end.
    if (!layer_fits(datagram, DMP_AT) || datagram[117] != 0x02 || datagram[118] != 0xA1 || get_be16(datagram, 119) != 0 ||
        get_be16(datagram, 121) != 1 || get_be16(datagram, 123) != datagram.size() - START_CODE_AT)
        return std::nullopt;
    data.priority = datagram[PRIORITY_AT];
    data.universe = int(get_be16(datagram, UNIVERSE_AT));
    if (data.priority > SACN_MAX_PRIORITY || data.universe < SACN_MIN_UNIVERSE || data.universe > SACN_MAX_UNIVERSE)
        return std::nullopt;
    data.source_name = source_name(datagram);
    data.sequence = datagram[SEQUENCE_AT];
    data.options = datagram[OPTIONS_AT];
    // Passed on untested, as are the options: a packet whose start code is not 0 is returned too,
    // and the caller tells them apart by this field.
    data.start_code = datagram[START_CODE_AT];
    data.levels.assign(datagram.begin() + START_CODE_AT + 1, datagram.end());
    return data;
}

std::optional<SacnDiscoveryPage> parse_sacn_discovery(std::span<const std::uint8_t> datagram)
{
    SacnDiscoveryPage page;
    if (datagram.size() < UNIVERSES_AT || !root_layer(datagram, SACN_VECTOR_ROOT_EXTENDED, page.cid))
        return std::nullopt;
    // The size test above keeps this unsigned subtraction from wrapping. A page of exactly 120
    // bytes lists no universe and is still a page.
    const std::size_t listed = datagram.size() - UNIVERSES_AT;
    if (!layer_fits(datagram, FRAMING_AT) || get_be32(datagram, 40) != VECTOR_EXTENDED_DISCOVERY ||
        !layer_fits(datagram, DISCOVERY_AT) || get_be32(datagram, 114) != VECTOR_UNIVERSE_LIST || listed % 2 != 0 ||
        listed / 2 > SACN_UNIVERSES_PER_PAGE)
        return std::nullopt;
    page.page = datagram[PAGE_AT];
    page.last_page = datagram[LAST_PAGE_AT];
    if (page.page > page.last_page)
        return std::nullopt;
    page.source_name = source_name(datagram);
    for (std::size_t at = UNIVERSES_AT; at < datagram.size(); at += 2) {
        // A number out of range is left out without rejecting the page, so `universes` can hold
        // fewer than `listed / 2` entries.
        const int universe = int(get_be16(datagram, at));
        if (universe >= SACN_MIN_UNIVERSE && universe <= SACN_MAX_UNIVERSE)
            page.universes.push_back(universe);
    }
    return page;
}

std::vector<std::vector<std::uint8_t>> encode_sacn_discovery(const SacnSource& source, std::vector<int> universes)
{
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(universes.begin(), universes.end());
    universes.erase(std::unique(universes.begin(), universes.end()), universes.end());
    // Rounds up: 513 universes give (513 + 511) / 512 = 2 pages. An empty list still gives one
    // page, with no universes in it.
    const std::size_t pages = std::max<std::size_t>(1, (universes.size() + SACN_UNIVERSES_PER_PAGE - 1) / SACN_UNIVERSES_PER_PAGE);
    std::vector<std::vector<std::uint8_t>> packets;
    for (std::size_t page = 0; page < pages; ++page) {
        const std::size_t first = page * SACN_UNIVERSES_PER_PAGE;
        const std::size_t count = std::min<std::size_t>(SACN_UNIVERSES_PER_PAGE, universes.size() - std::min(first, universes.size()));
        // Given its final size before any layer is written, because the layer lengths come from
        // packet.size(). For 513 universes the second page holds one: 120 + 2 = 122 bytes.
        std::vector<std::uint8_t> packet(UNIVERSES_AT + 2 * count, 0);
        put_sacn_root_layer(packet, SACN_VECTOR_ROOT_EXTENDED, source.cid);
        put_be16(packet, FRAMING_AT, 0x7000u | unsigned(packet.size() - FRAMING_AT));
        put_be32(packet, 40, VECTOR_EXTENDED_DISCOVERY);
        put_sacn_source_name(packet, source.name);
        put_be16(packet, DISCOVERY_AT, 0x7000u | unsigned(packet.size() - DISCOVERY_AT));
        put_be32(packet, 114, VECTOR_UNIVERSE_LIST);
        packet[PAGE_AT] = static_cast<std::uint8_t>(page);
        packet[LAST_PAGE_AT] = static_cast<std::uint8_t>(pages - 1);
        for (std::size_t i = 0; i < count; ++i)
            put_be16(packet, UNIVERSES_AT + 2 * i, unsigned(universes[first + i]));
        packets.push_back(std::move(packet));
    }
    return packets;
}
