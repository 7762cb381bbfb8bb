#pragma once
// What every sACN (ANSI E1.31-2016) packet shares, for the tester's writers and readers alike: the
// root layer, each layer's flags and length, and the framing layer's source name; and where the
// fields of data packets and of universe discovery pages lie. Readers check the datagram's size
// before they use an offset.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t SACN_PORT = 5568;

// The ACN packet identifier at byte 4 of every sACN packet.
inline constexpr std::uint8_t SACN_ACN_ID[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
// Root-layer vectors: a data packet, and an extended packet (universe discovery among them).
inline constexpr std::uint32_t SACN_VECTOR_ROOT_DATA = 0x00000004;
inline constexpr std::uint32_t SACN_VECTOR_ROOT_EXTENDED = 0x00000008;
// The source name's field in the framing layer of data and discovery packets alike.
inline constexpr int SACN_SOURCE_NAME_AT = 44;
inline constexpr int SACN_SOURCE_NAME_SIZE = 64;

using SacnCid = std::array<std::uint8_t, 16>;
// A CID as a UUID: "6fa1c2d0-…".
QString cid_text(const SacnCid& cid);

namespace sacn_layout {

// Root layer
inline constexpr std::size_t ROOT_AT = 16, ROOT_VECTOR_AT = 18, CID_AT = 22;
// Framing layer, in data packets and discovery pages alike
inline constexpr std::size_t FRAMING_AT = 38, FRAMING_VECTOR_AT = 40;
// Data packets: the rest of the framing layer, then the DMP layer
inline constexpr std::uint32_t VECTOR_DATA_PACKET = 0x00000002;
inline constexpr std::size_t PRIORITY_AT = 108, SYNC_ADDRESS_AT = 109, SEQUENCE_AT = 111, OPTIONS_AT = 112, UNIVERSE_AT = 113;
inline constexpr std::size_t DMP_AT = 115, DMP_VECTOR_AT = 117, ADDRESS_TYPE_AT = 118, FIRST_ADDRESS_AT = 119,
                             ADDRESS_INCREMENT_AT = 121, VALUE_COUNT_AT = 123, START_CODE_AT = 125, LEVELS_AT = 126;
inline constexpr std::uint8_t VECTOR_DMP_SET_PROPERTY = 0x02;
inline constexpr std::uint8_t ADDRESS_AND_DATA_TYPE = 0xA1;
// Discovery pages: the universe discovery layer after the framing layer
inline constexpr std::uint32_t VECTOR_EXTENDED_DISCOVERY = 0x00000002;
inline constexpr std::uint32_t VECTOR_UNIVERSE_LIST = 0x00000001;
inline constexpr std::size_t DISCOVERY_AT = 112, DISCOVERY_VECTOR_AT = 114, PAGE_AT = 118, LAST_PAGE_AT = 119, UNIVERSES_AT = 120;

// A layer's flags (0x7) and its length, from `at` to the end of `packet`.
void put_layer_length(std::span<std::uint8_t> packet, std::size_t at);
// The same read back: the flags, and a length that runs exactly to the end of `datagram`.
bool layer_fits(std::span<const std::uint8_t> datagram, std::size_t at);

// The root layer of `packet`: preamble, identifier, flags and length, `vector` and the CID.
void put_root_layer(std::span<std::uint8_t> packet, std::uint32_t vector, const SacnCid& cid);
// Whether `datagram` opens with a root layer of `vector` that runs to its end (and holds at least
// the framing layer's flags and vector); its CID into `cid`.
bool read_root_layer(std::span<const std::uint8_t> datagram, std::uint32_t vector, SacnCid& cid);

// The source name, cut to 63 bytes of UTF-8 on a character's boundary and padded with NUL.
void put_source_name(std::span<std::uint8_t> packet, const QString& name);
// The source name read back: UTF-8 up to its NUL (or the field's end), control characters left
// out. The datagram holds the whole field.
QString read_source_name(std::span<const std::uint8_t> datagram);

} // namespace sacn_layout
