/*
 * Writes and reads the parts that data and discovery packets share, in place in the caller's byte
 * span at fixed offsets. Each layer's length is counted from its offset to the end of the span, so
 * a writer must be given a span already cut to the packet's final size. On the way in,
 * read_root_layer comes first: it admits datagrams from 44 bytes, so a caller must still check for
 * 108 before read_source_name.
 */
#include "SacnLayout.h"

#include <QByteArray>
#include <algorithm>

#include "ByteFields.h"
#include "core/PlainText.h"

namespace sacn_layout {

namespace {

// At most `limit` bytes of UTF-8, never half a character.
QByteArray utf8_cut(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    // With a limit of 63, a two-byte character at bytes 62 and 63 makes bytes[63] a continuation
    // byte; `end` steps back to 62 and the character is dropped whole.
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end; // bytes[end] continues a character that starts before the cut
    return bytes.left(end);
}

} // namespace

// A 638-byte packet has 622 (0x26E) bytes from offset 16, written as 0x726E. Lengths above 0x0FFF
// would run into the flag bits.
void put_layer_length(std::span<std::uint8_t> packet, std::size_t at) { put_be16(packet, at, 0x7000u | unsigned(packet.size() - at)); }

bool layer_fits(std::span<const std::uint8_t> datagram, std::size_t at)
{
    const unsigned field = get_be16(datagram, at);
    return (field >> 12) == 0x7 && (field & 0x0FFF) == datagram.size() - at;
}

void put_root_layer(std::span<std::uint8_t> packet, std::uint32_t vector, const SacnCid& cid)
{
    put_be16(packet, 0, 0x0010); // preamble size
    put_be16(packet, 2, 0x0000); // post-amble size
    std::copy(std::begin(SACN_ACN_ID), std::end(SACN_ACN_ID), packet.begin() + 4);
    put_layer_length(packet, ROOT_AT);
    put_be32(packet, ROOT_VECTOR_AT, vector);
    std::copy(cid.begin(), cid.end(), packet.begin() + CID_AT);
}

bool read_root_layer(std::span<const std::uint8_t> datagram, std::uint32_t vector, SacnCid& cid)
{
    // The size test stands first because the reads after it rely on those 44 bytes.
    if (datagram.size() < FRAMING_VECTOR_AT + 4 || get_be16(datagram, 0) != 0x0010 || get_be16(datagram, 2) != 0 ||
        !std::equal(std::begin(SACN_ACN_ID), std::end(SACN_ACN_ID), datagram.begin() + 4) || !layer_fits(datagram, ROOT_AT) ||
        get_be32(datagram, ROOT_VECTOR_AT) != vector)
        return false;
    // Reached only when every check has passed, so `cid` keeps its old value on false.
    std::copy_n(datagram.begin() + CID_AT, cid.size(), cid.begin());
    return true;
}

void put_source_name(std::span<std::uint8_t> packet, const QString& name)
{
    const QByteArray bytes = utf8_cut(name, SACN_SOURCE_NAME_SIZE - 1);
    // Clearing the whole field first removes the tail of a longer name from an earlier use of the
    // packet; the 63-byte cut leaves at least one NUL.
    std::fill_n(packet.begin() + SACN_SOURCE_NAME_AT, SACN_SOURCE_NAME_SIZE, 0);
    std::copy(bytes.begin(), bytes.end(), packet.begin() + SACN_SOURCE_NAME_AT);
}

QString read_source_name(std::span<const std::uint8_t> datagram)
{
    const auto field = datagram.subspan(SACN_SOURCE_NAME_AT, SACN_SOURCE_NAME_SIZE);
    const auto end = std::find(field.begin(), field.end(), 0);
    return plain_name(QString::fromUtf8(reinterpret_cast<const char*>(field.data()), end - field.begin()));
}

} // namespace sacn_layout

QString cid_text(const SacnCid& cid)
{
    QString text;
    for (std::size_t i = 0; i < cid.size(); ++i) {
        // Dashes before these bytes give the 8-4-4-4-12 digit groups.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(cid[i], 2, 16, QLatin1Char('0'));
    }
    return text;
}
