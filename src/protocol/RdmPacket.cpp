#include "RdmPacket.h"

#include <QStringList>
#include <algorithm>
#include <cctype>

#include "ByteFields.h"

namespace {

constexpr std::uint16_t PID_QUEUED_MESSAGE = 0x0020;

void put_uid(std::vector<std::uint8_t>& bytes, std::size_t at, RdmUid uid)
{
    put_be16(bytes, at, uid.manufacturer);
    put_be32(bytes, at + 2, uid.device);
}

RdmUid get_uid(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return {std::uint16_t(get_be16(bytes, at)), get_be32(bytes, at + 2)};
}

// The sum of the bytes modulo 65536.
unsigned checksum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes)
        sum += byte;
    return sum & 0xFFFF;
}

// Header, PD and checksum, the fields as given.
std::vector<std::uint8_t> encode_message(RdmUid destination, RdmUid source, std::uint8_t transaction, std::uint8_t port_or_type,
                                         std::uint8_t message_count, std::uint16_t sub_device, std::uint8_t command_class,
                                         std::uint16_t pid, std::span<const std::uint8_t> data)
{
    // Data beyond RDM_MAX_PDL is dropped. The buffer size and both length bytes come from this
    // clamped value, so they agree with each other.
    const std::size_t pdl = std::min(data.size(), RDM_MAX_PDL);
    std::vector<std::uint8_t> bytes(RDM_HEADER_LENGTH + pdl + 2);
    bytes[0] = RDM_START_CODE;
    bytes[1] = RDM_SUB_START_CODE;
    bytes[2] = std::uint8_t(RDM_HEADER_LENGTH + pdl);
    put_uid(bytes, 3, destination);
    put_uid(bytes, 9, source);
    bytes[15] = transaction;
    bytes[16] = port_or_type;
    bytes[17] = message_count;
    put_be16(bytes, 18, sub_device);
    bytes[20] = command_class;
    put_be16(bytes, 21, pid);
    bytes[23] = std::uint8_t(pdl);
    std::copy_n(data.begin(), pdl, bytes.begin() + RDM_HEADER_LENGTH);
    // Written last, since it sums everything before it, from the start code to the end of the
    // data.
    put_be16(bytes, RDM_HEADER_LENGTH + pdl, checksum(std::span(bytes).first(RDM_HEADER_LENGTH + pdl)));
    return bytes;
}

} // namespace

QString RdmUid::text() const
{
    // Zero-padded hex digits: manufacturer 0x7A and device 1 read "007a:00000001".
    return QStringLiteral("%1:%2").arg(manufacturer, 4, 16, QLatin1Char('0')).arg(device, 8, 16, QLatin1Char('0'));
}

std::optional<RdmUid> parse_rdm_uid(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[0].size() > 4 || parts[1].isEmpty() || parts[1].size() > 8)
        return std::nullopt;
    const auto hex = [](const QString& part) {
        // Each character is checked because toUInt by itself would also take a sign or a 0x
        // prefix. isxdigit is defined only for small values, so anything outside ASCII is passed
        // as 0, which is no hex digit.
        return std::all_of(part.begin(), part.end(), [](QChar c) { return std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0); });
    };
    if (!hex(parts[0]) || !hex(parts[1]))
        return std::nullopt;
    return RdmUid{std::uint16_t(parts[0].toUInt(nullptr, 16)), std::uint32_t(parts[1].toULong(nullptr, 16))};
}

std::vector<std::uint8_t> encode_rdm_request(const RdmRequest& request)
{
    return encode_message(request.destination, request.source, request.transaction, request.port, 0, request.sub_device,
                          std::uint8_t(request.command_class), request.pid, request.data);
}

std::vector<std::uint8_t> encode_rdm_response(const RdmRequest& asked, RdmResponseType type, std::span<const std::uint8_t> data,
                                              std::uint8_t message_count)
{
    // The response mirrors the request: source and destination trade places, the type sits where
    // the request had its port, and the command class is one higher.
    return encode_message(asked.source, asked.destination, asked.transaction, std::uint8_t(type), message_count, asked.sub_device,
                          std::uint8_t(asked.command_class) + 1, asked.pid, data);
}

QString rdm_unknown_response_text(std::uint8_t type) { return QStringLiteral("a response of unknown type %1").arg(type); }

std::variant<RdmResponse, QString> decode_rdm_response(std::span<const std::uint8_t> bytes, const RdmRequest& asked)
{
    if (bytes.size() < RDM_HEADER_LENGTH + 2)
        return QStringLiteral("a response cut short (%1 bytes)").arg(bytes.size());
    if (bytes[0] != RDM_START_CODE || bytes[1] != RDM_SUB_START_CODE)
        return QStringLiteral("no RDM response (start code %1)").arg(QString::number(bytes[0], 16).rightJustified(2, QLatin1Char('0')).toUpper());
    const std::size_t length = bytes[2];
    const std::size_t pdl = bytes[23];
    if (length < RDM_HEADER_LENGTH || length != RDM_HEADER_LENGTH + pdl)
        return QStringLiteral("a response whose length (%1) does not match its data (%2 bytes)").arg(length).arg(pdl);
    if (bytes.size() < length + 2)
        return QStringLiteral("a response cut short (%1 of %2 bytes)").arg(bytes.size()).arg(length + 2);
    if (checksum(bytes.first(length)) != get_be16(bytes, length))
        return QStringLiteral("a response with a wrong checksum");
    const RdmUid to = get_uid(bytes, 3), from = get_uid(bytes, 9);
    if (from != asked.destination)
        return QStringLiteral("a response from %1, not %2").arg(from.text(), asked.destination.text());
    if (to != asked.source)
        return QStringLiteral("a response to %1, not to this controller").arg(to.text());
    if (bytes[15] != asked.transaction)
        return QStringLiteral("a response to transaction %1, not %2").arg(bytes[15]).arg(asked.transaction);
    // A queued message may be the answer to a SET asked before.
    const bool queued_set = asked.pid == PID_QUEUED_MESSAGE && bytes[20] == std::uint8_t(RdmCommandClass::SetResponse);
    if (bytes[20] != std::uint8_t(asked.command_class) + 1 && !queued_set)
        return QStringLiteral("a response of command class %1 to command class %2")
            .arg(bytes[20], 2, 16, QLatin1Char('0'))
            .arg(std::uint8_t(asked.command_class), 2, 16, QLatin1Char('0'));
    if (bytes[16] > std::uint8_t(RdmResponseType::AckOverflow))
        return rdm_unknown_response_text(bytes[16]);
    RdmResponse response;
    response.type = RdmResponseType(bytes[16]);
    response.message_count = bytes[17];
    response.pid = std::uint16_t(get_be16(bytes, 21));
    // A queued message answers with the PID (and sub-device) of the message it carries.
    if (asked.pid != PID_QUEUED_MESSAGE) {
        if (response.pid != asked.pid)
            return QStringLiteral("a response for PID 0x%1, not 0x%2")
                .arg(response.pid, 4, 16, QLatin1Char('0'))
                .arg(asked.pid, 4, 16, QLatin1Char('0'));
        if (get_be16(bytes, 18) != asked.sub_device)
            return QStringLiteral("a response from sub-device %1, not %2").arg(get_be16(bytes, 18)).arg(asked.sub_device);
    }
    const auto data = bytes.subspan(RDM_HEADER_LENGTH, pdl);
    if ((response.type == RdmResponseType::AckTimer || response.type == RdmResponseType::NackReason) && pdl != 2)
        return QStringLiteral("a response whose %1 holds %2 bytes, not 2")
            .arg(response.type == RdmResponseType::AckTimer ? QStringLiteral("ACK_TIMER") : QStringLiteral("NACK"))
            .arg(pdl);
    response.data.assign(data.begin(), data.end());
    return response;
}

RdmBranchAnswer decode_rdm_branch_answer(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    // Up to seven preamble bytes are skipped; fewer, or none, will do as long as the 0xAA
    // separator follows.
    while (at < bytes.size() && at < 7 && bytes[at] == 0xFE)
        ++at;
    // Behind the separator come 16 bytes: 12 for the UID and 4 for the checksum, each value byte
    // taking two.
    if (at >= bytes.size() || bytes[at] != 0xAA || bytes.size() - at - 1 < 16)
        return {};
    const auto encoded = bytes.subspan(at + 1, 16);
    std::uint8_t decoded[8];
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t high = encoded[2 * i], low = encoded[2 * i + 1];
        // Each byte goes twice, with every other bit set: a second responder's bits show there.
        if ((high & 0xAA) != 0xAA || (low & 0x55) != 0x55)
            return {};
        // Each copy has the bits the other one masks, so AND restores the byte: 0x12 is sent as
        // 0xBA and 0x57, and 0xBA & 0x57 is 0x12.
        decoded[i] = high & low;
    }
    // The sum runs over the 12 bytes as sent, not over the 6 decoded ones.
    const unsigned sum = checksum(encoded.first(12));
    if (((unsigned(decoded[6]) << 8) | decoded[7]) != sum)
        return {};
    return {get_uid(std::span<const std::uint8_t>(decoded, 6), 0)};
}

std::vector<std::uint8_t> encode_rdm_branch_answer(RdmUid uid)
{
    std::vector<std::uint8_t> raw(6);
    put_uid(raw, 0, uid);
    std::vector<std::uint8_t> bytes(7, 0xFE);
    bytes.push_back(0xAA);
    for (const std::uint8_t byte : raw) {
        bytes.push_back(byte | 0xAA);
        bytes.push_back(byte | 0x55);
    }
    // Skips the 7 preamble bytes and the separator, which the checksum leaves out. It has to be
    // taken before the loop below appends to `bytes`; the finished answer is 24 bytes.
    const unsigned sum = checksum(std::span(bytes).subspan(8, 12));
    for (const std::uint8_t byte : {std::uint8_t(sum >> 8), std::uint8_t(sum & 0xFF)}) {
        bytes.push_back(byte | 0xAA);
        bytes.push_back(byte | 0x55);
    }
    return bytes;
}

// The bounds of a discovery branch as request data, the lower UID first, 6 bytes each.
std::vector<std::uint8_t> rdm_branch_data(RdmUid lower, RdmUid upper)
{
    std::vector<std::uint8_t> data(12);
    put_uid(data, 0, lower);
    put_uid(data, 6, upper);
    return data;
}
