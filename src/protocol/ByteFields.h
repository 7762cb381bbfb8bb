#pragma once
// Big-endian fields of the network protocols, read and written at a byte offset. Readers check the
// bounds first; these helpers assume they have.

#include <cstdint>
#include <span>

inline unsigned get_be16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (unsigned(bytes[at]) << 8) | bytes[at + 1];
}

inline std::uint32_t get_be32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t(get_be16(bytes, at)) << 16) | get_be16(bytes, at + 2);
}

inline void put_be16(std::span<std::uint8_t> bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

inline void put_be32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    put_be16(bytes, at, value >> 16);
    put_be16(bytes, at + 2, value & 0xFFFF);
}
