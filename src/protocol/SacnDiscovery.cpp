/*
 * Writes a source's universe list as sACN discovery packets and reads such a packet back. The
 * writer sizes each packet first and then fills it from the root layer inwards, as the length
 * fields are taken from the packet's size. The reader takes one page at a time and keeps nothing
 * between calls, so joining the pages of a source is up to the caller.
 */
#include "SacnDiscovery.h"

#include <algorithm>

#include "ByteFields.h"

using namespace sacn_layout;

std::vector<std::vector<std::uint8_t>> encode_sacn_discovery(const SacnSource& source, std::vector<int> universes)
{
    std::sort(universes.begin(), universes.end());
    universes.erase(std::unique(universes.begin(), universes.end()), universes.end());
    // Rounds up, with at least one page, so a source without universes still announces an empty
    // list. 513 universes give (513 + 511) / 512 = 2 pages, the second holding one universe in 122
    // bytes.
    const std::size_t pages = std::max<std::size_t>(1, (universes.size() + SACN_UNIVERSES_PER_PAGE - 1) / SACN_UNIVERSES_PER_PAGE);
    std::vector<std::vector<std::uint8_t>> packets;
    for (std::size_t page = 0; page < pages; ++page) {
        const std::size_t first = page * SACN_UNIVERSES_PER_PAGE;
        const std::size_t count = std::min<std::size_t>(SACN_UNIVERSES_PER_PAGE, universes.size() - std::min(first, universes.size()));
        std::vector<std::uint8_t> packet(UNIVERSES_AT + 2 * count, 0);
        put_root_layer(packet, SACN_VECTOR_ROOT_EXTENDED, source.cid);
        put_layer_length(packet, FRAMING_AT);
        put_be32(packet, FRAMING_VECTOR_AT, VECTOR_EXTENDED_DISCOVERY);
        put_source_name(packet, source.name);
        put_layer_length(packet, DISCOVERY_AT);
        put_be32(packet, DISCOVERY_VECTOR_AT, VECTOR_UNIVERSE_LIST);
        packet[PAGE_AT] = static_cast<std::uint8_t>(page);
        packet[LAST_PAGE_AT] = static_cast<std::uint8_t>(pages - 1);
        for (std::size_t i = 0; i < count; ++i)
            put_be16(packet, UNIVERSES_AT + 2 * i, unsigned(universes[first + i]));
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::optional<SacnDiscoveryPage> parse_sacn_discovery(std::span<const std::uint8_t> datagram)
{
    SacnDiscoveryPage page;
    // The size check comes first because it covers every fixed offset used below.
    if (datagram.size() < UNIVERSES_AT || !read_root_layer(datagram, SACN_VECTOR_ROOT_EXTENDED, page.cid))
        return std::nullopt;
    const std::size_t listed = datagram.size() - UNIVERSES_AT;
    if (!layer_fits(datagram, FRAMING_AT) || get_be32(datagram, FRAMING_VECTOR_AT) != VECTOR_EXTENDED_DISCOVERY ||
        !layer_fits(datagram, DISCOVERY_AT) || get_be32(datagram, DISCOVERY_VECTOR_AT) != VECTOR_UNIVERSE_LIST ||
        listed % 2 != 0 || listed / 2 > SACN_UNIVERSES_PER_PAGE)
        return std::nullopt;
    page.page = datagram[PAGE_AT];
    page.last_page = datagram[LAST_PAGE_AT];
    if (page.page > page.last_page)
        return std::nullopt;
    page.source_name = read_source_name(datagram);
    for (std::size_t at = UNIVERSES_AT; at < datagram.size(); at += 2) {
        // A universe out of range is dropped on its own; the rest of the page still counts.
        const int universe = int(get_be16(datagram, at));
        if (universe >= SACN_MIN_UNIVERSE && universe <= SACN_MAX_UNIVERSE)
            page.universes.push_back(universe);
    }
    return page;
}
