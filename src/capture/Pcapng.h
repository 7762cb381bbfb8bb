#pragma once
// The pcapng capture format as the tester writes it, block by block: one section header (with the
// file's comment), one interface of raw IPv4 packets with nanosecond times, and an enhanced packet
// block per datagram. Wireshark, tshark, tcpdump and libpcap read it as it is.
//
// The datagram a monitor reads comes without its IP and UDP headers; they are made again here from
// what is known (the sender's address, the protocol's port, the group or broadcast it went to), and
// the payload is the datagram byte for byte.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

// LINKTYPE_RAW: each packet is an IPv4 (or IPv6) packet with no link layer before it.
inline constexpr std::uint16_t PCAPNG_LINKTYPE_RAW = 101;
// The largest packet a reader takes (libpcap's own limit for raw IP).
inline constexpr std::uint32_t CAPTURE_SNAPLEN = 262144;
// A UDP payload that fits an IPv4 packet.
inline constexpr std::size_t CAPTURE_MAX_PAYLOAD = 65507;

// The section header block, its comment padded with NUL bytes to `comment_room` bytes (UTF-8; a
// longer one is cut on a character's boundary), so that it can be written again in place with a
// comment of the same room once the recording is done.
QByteArray pcapng_section(const QString& comment, const QString& application, int comment_room);
// The one interface: raw IPv4, nanosecond times, its name.
QByteArray pcapng_interface(const QString& name);
// One packet on interface 0 at `nanoseconds` since 1970 (UTC).
QByteArray pcapng_packet(std::int64_t nanoseconds, std::span<const std::uint8_t> packet);

// The same block as pcapng_packet(nanoseconds, ipv4_udp_packet(…)), appended to `out` in place:
// what a recording does for each datagram, with no copy but the payload's.
void append_pcapng_udp_packet(QByteArray& out, std::int64_t nanoseconds, std::uint32_t source, std::uint16_t source_port,
                              std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> payload,
                              std::uint16_t id);

// An IPv4 packet carrying `payload` in UDP from `source`:`source_port` to `destination`:`port`
// (addresses in host byte order), its header checksum filled in, UDP's left at 0 (none, as IPv4
// allows). `id` is the IP identification.
QByteArray ipv4_udp_packet(std::uint32_t source, std::uint16_t source_port, std::uint32_t destination, std::uint16_t port,
                           std::span<const std::uint8_t> payload, std::uint16_t id);
