/*
 * Builds sACN data packets in a buffer that is reused, and parses received ones. The constructor
 * writes everything that stays the same for a source, and each encode call then changes only the
 * sequence, options, universe and levels. That works because the packet keeps its full size, so
 * the layer lengths written once stay right.
 */
#include "SacnPacket.h"

#include <algorithm>

#include "ByteFields.h"
#include "core/Dmx.h"

using namespace sacn_layout;

std::uint32_t sacn_multicast_group(int universe)
{
    return (239u << 24) | (255u << 16) | (static_cast<std::uint32_t>(universe) & 0xFFFF);
}

SacnPacket::SacnPacket(const SacnSource& source, int priority)
{
    put_root_layer(bytes_, SACN_VECTOR_ROOT_DATA, source.cid);
    put_layer_length(bytes_, FRAMING_AT);
    put_be32(bytes_, FRAMING_VECTOR_AT, VECTOR_DATA_PACKET);
    put_source_name(bytes_, source.name);
    bytes_[PRIORITY_AT] = static_cast<std::uint8_t>(std::clamp(priority, 0, SACN_MAX_PRIORITY));
    put_be16(bytes_, SYNC_ADDRESS_AT, 0); // none
    put_layer_length(bytes_, DMP_AT);
    bytes_[DMP_VECTOR_AT] = VECTOR_DMP_SET_PROPERTY;
    bytes_[ADDRESS_TYPE_AT] = ADDRESS_AND_DATA_TYPE;
    put_be16(bytes_, FIRST_ADDRESS_AT, 0);
    put_be16(bytes_, ADDRESS_INCREMENT_AT, 1);
    // The count includes the start code, hence one more than the channels.
    put_be16(bytes_, VALUE_COUNT_AT, CHANNELS + 1);
    bytes_[START_CODE_AT] = 0; // DMX
}

// The result refers to the packet's own buffer, so the next call overwrites it; send or copy it
// before then.
const SacnPacket::Bytes& SacnPacket::encode(int universe, std::uint8_t sequence, std::uint8_t options,
                                            std::span<const std::uint8_t> levels)
{
    bytes_[SEQUENCE_AT] = sequence;
    bytes_[OPTIONS_AT] = options;
    put_be16(bytes_, UNIVERSE_AT, static_cast<unsigned>(universe));
    const std::size_t count = std::min<std::size_t>(levels.size(), CHANNELS);
    std::copy_n(levels.begin(), count, bytes_.begin() + LEVELS_AT);
    // Zeroes the channels not given, which would otherwise keep the levels of the previous call.
    std::fill(bytes_.begin() + LEVELS_AT + std::ptrdiff_t(count), bytes_.end(), 0);
    return bytes_;
}

std::optional<SacnData> parse_sacn_data(std::span<const std::uint8_t> datagram)
{
    SacnData data;
    if (datagram.size() < START_CODE_AT + 1 || datagram.size() > SACN_PACKET_SIZE ||
        !read_root_layer(datagram, SACN_VECTOR_ROOT_DATA, data.cid))
        return std::nullopt;
    if (!layer_fits(datagram, FRAMING_AT) || get_be32(datagram, FRAMING_VECTOR_AT) != VECTOR_DATA_PACKET)
        return std::nullopt;
    // The value count must agree with the datagram's size: 24 levels make 150 bytes and a count of
    // 25.
    if (!layer_fits(datagram, DMP_AT) || datagram[DMP_VECTOR_AT] != VECTOR_DMP_SET_PROPERTY ||
        datagram[ADDRESS_TYPE_AT] != ADDRESS_AND_DATA_TYPE || get_be16(datagram, FIRST_ADDRESS_AT) != 0 ||
        get_be16(datagram, ADDRESS_INCREMENT_AT) != 1 || get_be16(datagram, VALUE_COUNT_AT) != datagram.size() - START_CODE_AT)
        return std::nullopt;
    data.priority = datagram[PRIORITY_AT];
    data.universe = int(get_be16(datagram, UNIVERSE_AT));
    if (data.priority > SACN_MAX_PRIORITY || data.universe < SACN_MIN_UNIVERSE || data.universe > SACN_MAX_UNIVERSE)
        return std::nullopt;
    data.source_name = read_source_name(datagram);
    data.sequence = datagram[SEQUENCE_AT];
    data.options = datagram[OPTIONS_AT];
    // Start codes other than 0 are passed on, so a caller must look at this before taking the
    // levels as DMX.
    data.start_code = datagram[START_CODE_AT];
    data.levels.assign(datagram.begin() + START_CODE_AT + 1, datagram.end());
    return data;
}
