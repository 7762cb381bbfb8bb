/*
 * Builds pcapng blocks as bytes: the section header, the interface description and the packets.
 * The small blocks are put together in a body that block() wraps, while append_pcapng_udp_packet()
 * lays a packet out directly at the end of the caller's buffer. Packets refer to interface 0, so a
 * file needs the section first, then the interface, then the packets.
 */
#include "Pcapng.h"

#include <algorithm>

namespace {

constexpr std::uint32_t SECTION_HEADER = 0x0A0D0D0A;
constexpr std::uint32_t INTERFACE_DESCRIPTION = 1;
constexpr std::uint32_t ENHANCED_PACKET = 6;
constexpr std::uint32_t BYTE_ORDER_MAGIC = 0x1A2B3C4D;
constexpr std::uint16_t OPT_END = 0;
constexpr std::uint16_t OPT_COMMENT = 1;
constexpr std::uint16_t SHB_USERAPPL = 4;
constexpr std::uint16_t IF_NAME = 2;
constexpr std::uint16_t IF_TSRESOL = 9;

// Blocks are written little-endian; the byte-order magic tells readers so.
void put16(QByteArray& out, std::uint16_t value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void put32(QByteArray& out, std::uint32_t value)
{
    put16(out, std::uint16_t(value & 0xFFFF));
    put16(out, std::uint16_t(value >> 16));
}

// Pads by the size of the whole buffer, so the buffer must itself begin on a 4-byte boundary of
// the block. A body does, as it follows 8 bytes of type and length.
void pad4(QByteArray& out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

void option(QByteArray& out, std::uint16_t code, const QByteArray& value)
{
    put16(out, code);
    // The length leaves out the padding: a 5-byte value is stored with length 5 and three NUL
    // bytes after it. The field has 16 bits, so a value must stay below 65,536 bytes.
    put16(out, std::uint16_t(value.size()));
    out.append(value);
    pad4(out);
}

void end_of_options(QByteArray& out)
{
    put16(out, OPT_END);
    put16(out, 0);
}

// A block of `type` around `body` (already padded): its length before and after.
QByteArray block(std::uint32_t type, const QByteArray& body)
{
    QByteArray out;
    // The 12 bytes are the type and the two copies of the length.
    const auto length = std::uint32_t(12 + body.size());
    out.reserve(int(length));
    put32(out, type);
    put32(out, length);
    out.append(body);
    put32(out, length);
    return out;
}

// `text` as UTF-8 of exactly `room` bytes: cut on a character's boundary, padded with NUL bytes
// (where readers end the text).
QByteArray fitted(const QString& text, int room)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > room) {
        int cut = room;
        // Bytes of the form 10xxxxxx continue a character. With room for 4, "abcé" takes 5 bytes
        // and the cut would fall inside the é; it steps back to 3, and one NUL fills the room.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes.leftJustified(room, '\0');
}

} // namespace

// The block's length depends on `application` and `comment_room` but not on the comment.
// CaptureWriter::close() relies on this to write a new comment over the old block without touching
// the one after it.
QByteArray pcapng_section(const QString& comment, const QString& application, int comment_room)
{
    QByteArray body;
    put32(body, BYTE_ORDER_MAGIC);
    put16(body, 1); // version 1.0
    put16(body, 0);
    put32(body, 0xFFFFFFFF); // section length unknown
    put32(body, 0xFFFFFFFF);
    option(body, OPT_COMMENT, fitted(comment, comment_room));
    option(body, SHB_USERAPPL, application.toUtf8());
    end_of_options(body);
    return block(SECTION_HEADER, body);
}

QByteArray pcapng_interface(const QString& name)
{
    QByteArray body;
    put16(body, PCAPNG_LINKTYPE_RAW);
    put16(body, 0);
    put32(body, CAPTURE_SNAPLEN);
    option(body, IF_NAME, name.toUtf8());
    // The packet times below are nanoseconds, so this option has to say so; without it readers
    // assume microseconds.
    option(body, IF_TSRESOL, QByteArray(1, char(9))); // 10^-9 s
    end_of_options(body);
    return block(INTERFACE_DESCRIPTION, body);
}

QByteArray pcapng_packet(std::int64_t nanoseconds, std::span<const std::uint8_t> packet)
{
    QByteArray body;
    body.reserve(int(20 + packet.size() + 4));
    // Times before 1970 become 0, since the field is unsigned. It is stored as two 32-bit halves,
    // the high one first.
    const auto time = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nanoseconds));
    put32(body, 0); // interface 0
    put32(body, std::uint32_t(time >> 32));
    put32(body, std::uint32_t(time & 0xFFFFFFFF));
    // Captured length, then original length: equal, as the packet is stored whole.
    put32(body, std::uint32_t(packet.size()));
    put32(body, std::uint32_t(packet.size()));
    body.append(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
    pad4(body);
    return block(ENHANCED_PACKET, body);
}

namespace {

constexpr std::size_t IP_UDP_HEADERS = 20 + 8;
constexpr std::size_t PACKET_BLOCK_HEAD = 8 + 20; // type, length; interface, time, lengths

// The IPv4 and UDP headers of a datagram of `size` payload bytes, at `p`.
void put_ip_udp_headers(std::uint8_t* p, std::uint32_t source, std::uint16_t source_port, std::uint32_t destination,
                        std::uint16_t port, std::size_t size, std::uint16_t id)
{
    const auto be16 = [](std::uint8_t* at, unsigned value) {
        at[0] = std::uint8_t(value >> 8);
        at[1] = std::uint8_t(value & 0xFF);
    };
    // The IP checksum field must be 0 while the header is summed. The UDP checksum stays 0, which
    // over IPv4 means that none was made.
    std::fill(p, p + IP_UDP_HEADERS, std::uint8_t(0));
    p[0] = 0x45; // version 4, 5 words of header
    // A 16-bit field; both callers cut the payload to CAPTURE_MAX_PAYLOAD before they come here.
    be16(p + 2, unsigned(IP_UDP_HEADERS + size));
    be16(p + 4, id);
    p[6] = 0x40; // don't fragment
    p[8] = 64;   // time to live
    p[9] = 17;   // UDP
    be16(p + 12, source >> 16);
    be16(p + 14, source & 0xFFFF);
    be16(p + 16, destination >> 16);
    be16(p + 18, destination & 0xFFFF);
    std::uint32_t sum = 0;
    for (int at = 0; at < 20; at += 2)
        sum += (unsigned(p[at]) << 8) | p[at + 1];
    // Carries are added back in until none is left, which can take two rounds: 0x1FFFF becomes
    // 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    be16(p + 10, ~sum & 0xFFFF);
    be16(p + 20, source_port);
    be16(p + 22, port);
    be16(p + 24, unsigned(8 + size));
}

// Written byte by byte, so neither the machine's byte order nor the alignment of `at` matters.
void put_le32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t((value >> (8 * i)) & 0xFF);
}

} // namespace

// Gives the same block as pcapng_packet() around ipv4_udp_packet(), but without temporary arrays
// for each packet.
void append_pcapng_udp_packet(QByteArray& out, std::int64_t nanoseconds, std::uint32_t source, std::uint16_t source_port,
                              std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> payload,
                              std::uint16_t id)
{
    const std::size_t size = std::min(payload.size(), CAPTURE_MAX_PAYLOAD);
    const std::size_t packet = IP_UDP_HEADERS + size;
    // Rounds up to a multiple of 4. A payload of 638 bytes makes a packet of 666, padded to 668,
    // and a block of 28 + 668 + 4 = 700.
    const std::size_t padded = (packet + 3) & ~std::size_t(3);
    const auto length = std::uint32_t(PACKET_BLOCK_HEAD + padded + 4);
    const qsizetype at = out.size();
    out.resize(at + qsizetype(length));
    // Taken after the resize, which may move the buffer.
    auto* p = reinterpret_cast<std::uint8_t*>(out.data()) + at;
    const auto time = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nanoseconds));
    put_le32(p, ENHANCED_PACKET);
    put_le32(p + 4, length);
    put_le32(p + 8, 0); // interface 0
    put_le32(p + 12, std::uint32_t(time >> 32));
    put_le32(p + 16, std::uint32_t(time & 0xFFFFFFFF));
    // The lengths leave out the padding, so readers know where the packet ends.
    put_le32(p + 20, std::uint32_t(packet));
    put_le32(p + 24, std::uint32_t(packet));
    put_ip_udp_headers(p + PACKET_BLOCK_HEAD, source, source_port, destination, port, size, id);
    std::copy_n(payload.data(), size, p + PACKET_BLOCK_HEAD + IP_UDP_HEADERS);
    // The padding is cleared explicitly, because resize() leaves the new bytes unset.
    std::fill(p + PACKET_BLOCK_HEAD + packet, p + PACKET_BLOCK_HEAD + padded, std::uint8_t(0));
    put_le32(p + length - 4, length);
}

QByteArray ipv4_udp_packet(std::uint32_t source, std::uint16_t source_port, std::uint32_t destination, std::uint16_t port,
                           std::span<const std::uint8_t> payload, std::uint16_t id)
{
    // The same limit as in append_pcapng_udp_packet(): a longer payload is cut, and the lengths in
    // the headers describe what was kept.
    const std::size_t size = std::min(payload.size(), CAPTURE_MAX_PAYLOAD);
    QByteArray out(qsizetype(IP_UDP_HEADERS + size), '\0');
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    put_ip_udp_headers(p, source, source_port, destination, port, size, id);
    std::copy_n(payload.data(), size, p + IP_UDP_HEADERS);
    return out;
}
