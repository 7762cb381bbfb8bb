#pragma once
// An Art-Net Port-Address: 15 bits, Net (7), Sub-Net (4) and Universe (4). The tester counts
// universes from 1 as the operator sees them, so universe 1 is Port-Address 0 and universe 32768
// is Port-Address 32767. Every Art-Net packet the tester writes or reads goes through this type.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

inline constexpr int ARTNET_MIN_UNIVERSE = 1;
inline constexpr int ARTNET_MAX_UNIVERSE = 32768;

class PortAddress {
public:
    // The Port-Address of `universe` as the tester counts it; nothing outside ARTNET_MIN_UNIVERSE
    // to ARTNET_MAX_UNIVERSE.
    static std::optional<PortAddress> of_universe(long long universe);
    // The same, held to the range: below it Port-Address 0, above it the highest.
    static PortAddress nearest(long long universe);
    // The 15 bits as a packet carries them (the top bit of the Net byte is not part of it).
    static constexpr PortAddress from_bits(unsigned bits) { return PortAddress(std::uint16_t(bits & 0x7FFF)); }
    // Net, Sub-Net and Universe as a poll reply gives them apart; each cut to its width.
    static constexpr PortAddress from_parts(unsigned net, unsigned sub_net, unsigned universe)
    {
        return from_bits((net & 0x7F) << 8 | (sub_net & 0x0F) << 4 | (universe & 0x0F));
    }

    constexpr std::uint16_t bits() const { return bits_; }
    // The universe as the tester counts it, from 1.
    constexpr int universe() const { return bits_ + 1; }
    constexpr std::uint8_t net() const { return std::uint8_t(bits_ >> 8); }
    constexpr std::uint8_t sub_net() const { return std::uint8_t((bits_ >> 4) & 0x0F); }
    // The low 4 bits: the Universe field of a port (SwIn, SwOut).
    constexpr std::uint8_t universe_bits() const { return std::uint8_t(bits_ & 0x0F); }
    // Sub-Net and Universe in one byte, as ArtDmx carries them.
    constexpr std::uint8_t sub_uni() const { return std::uint8_t(bits_ & 0xFF); }
    // The universe as console lines and lists show it ("5").
    QString text() const { return QString::number(universe()); }
    // Net, Sub-Net and Universe as nodes show them ("0:0:4" for universe 5), so that a node's own
    // numbering can be matched to the tester's.
    QString parts_text() const { return QStringLiteral("%1:%2:%3").arg(net()).arg(sub_net()).arg(universe_bits()); }

    friend constexpr auto operator<=>(const PortAddress&, const PortAddress&) = default;

private:
    constexpr explicit PortAddress(std::uint16_t bits) : bits_(bits) {}
    std::uint16_t bits_ = 0;
};
