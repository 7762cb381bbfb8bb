#pragma once
// IPv4 addresses as the tester handles them: a number in host byte order, written in dotted form.

#include <QString>
#include <array>
#include <QStringList>
#include <cstdint>
#include <optional>

// Text made of digits and dots only is meant as an address, never as a name to look up.
inline bool looks_dotted(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    return true;
}

// "192.168.1.255": four decimal parts from 0 to 255, nothing else.
inline std::optional<std::uint32_t> parse_dotted_ipv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        unsigned value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c.unicode() - '0');
        }
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

inline QString dotted_ipv4(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(address & 0xFF);
}

// How every line and list names a source or a node heard on the network: "Console A (10.0.0.5)",
// the address alone for one without a name.
inline QString named_address(const QString& name, std::uint32_t address)
{
    return name.isEmpty() ? dotted_ipv4(address) : QStringLiteral("%1 (%2)").arg(name, dotted_ipv4(address));
}

// "a0:a1:a2:a3:a4:a5"
inline QString mac_text(const std::array<std::uint8_t, 6>& mac)
{
    QString text;
    for (const std::uint8_t byte : mac)
        text += (text.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return text;
}
