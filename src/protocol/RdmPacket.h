#pragma once
// RDM (ANSI E1.20) on the wire: UIDs, requests built byte for byte, responses checked field by
// field before any of their data is believed, and the discovery (DISC_UNIQUE_BRANCH) answer that
// comes without a frame of its own. A response that fails any check yields the reason, never a
// value: a cut packet, a wrong checksum, another responder's UID, another transaction.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

inline constexpr std::uint8_t RDM_START_CODE = 0xCC;
inline constexpr std::uint8_t RDM_SUB_START_CODE = 0x01;
inline constexpr std::size_t RDM_HEADER_LENGTH = 24; // start code to PDL, the checksum not counted
inline constexpr std::size_t RDM_MAX_PDL = 231;

// A responder's unique ID: a 16-bit manufacturer and a 32-bit device.
struct RdmUid {
    std::uint16_t manufacturer = 0;
    std::uint32_t device = 0;

    std::uint64_t value() const { return (std::uint64_t(manufacturer) << 32) | device; }
    static RdmUid from_value(std::uint64_t value)
    {
        return {std::uint16_t((value >> 32) & 0xFFFF), std::uint32_t(value & 0xFFFFFFFF)};
    }
    // "7a70:ffffff00"
    QString text() const;
    bool broadcast() const { return device == 0xFFFFFFFF; }
    friend bool operator==(const RdmUid&, const RdmUid&) = default;
    friend auto operator<=>(const RdmUid& a, const RdmUid& b) { return a.value() <=> b.value(); }
};
inline constexpr RdmUid RDM_ALL_DEVICES{0xFFFF, 0xFFFFFFFF};
// "7a70:ffffff00" (hexadecimal, either case); nothing for anything else.
std::optional<RdmUid> parse_rdm_uid(const QString& text);

enum class RdmCommandClass : std::uint8_t {
    Discovery = 0x10,
    DiscoveryResponse = 0x11,
    Get = 0x20,
    GetResponse = 0x21,
    Set = 0x30,
    SetResponse = 0x31,
};

enum class RdmResponseType : std::uint8_t { Ack = 0x00, AckTimer = 0x01, NackReason = 0x02, AckOverflow = 0x03 };
// Why an answer of another response type is not believed: "a response of unknown type 7".
QString rdm_unknown_response_text(std::uint8_t type);

struct RdmRequest {
    RdmUid destination;
    RdmUid source;
    std::uint8_t transaction = 0;
    std::uint8_t port = 1;
    std::uint16_t sub_device = 0;
    RdmCommandClass command_class = RdmCommandClass::Get;
    std::uint16_t pid = 0;
    std::vector<std::uint8_t> data;
};

// The request as sent after the break: start code 0xCC first, the checksum last.
std::vector<std::uint8_t> encode_rdm_request(const RdmRequest& request);

struct RdmResponse {
    RdmResponseType type = RdmResponseType::Ack;
    std::uint8_t message_count = 0;
    std::uint16_t pid = 0;
    std::vector<std::uint8_t> data;
};

// Decodes `bytes` (start code 0xCC first) as the answer to `asked`. Every field is checked: the
// start codes, the message length against the bytes there are and the PDL, the checksum, that it
// comes from the UID asked and to the asker, the transaction number, the command class (the one
// asked plus one), the sub-device and the PID (where it is an ACK), and the response type. The
// reason, in words, otherwise.
std::variant<RdmResponse, QString> decode_rdm_response(std::span<const std::uint8_t> bytes, const RdmRequest& asked);

// What an answer to DISC_UNIQUE_BRANCH says: one responder's UID, intact; or that more than one
// answered (or noise), the bytes garbled. Nothing at all is a separate case for the caller.
struct RdmBranchAnswer {
    std::optional<RdmUid> uid; // empty: a collision, or bytes that do not decode
};
// Up to seven 0xFE, 0xAA, twelve bytes of the UID each sent twice (ORed with 0xAA, then 0x55) and
// four of its checksum likewise.
RdmBranchAnswer decode_rdm_branch_answer(std::span<const std::uint8_t> bytes);
// A responder's answer to DISC_UNIQUE_BRANCH, as a fake responder of the tests sends it.
std::vector<std::uint8_t> encode_rdm_branch_answer(RdmUid uid);

// The PD of DISC_UNIQUE_BRANCH: the lower and the upper UID of the branch.
std::vector<std::uint8_t> rdm_branch_data(RdmUid lower, RdmUid upper);

// A response's bytes, as a responder sends them: for the tests' fake responders and the checks
// of the codec.
std::vector<std::uint8_t> encode_rdm_response(const RdmRequest& asked, RdmResponseType type, std::span<const std::uint8_t> data,
                                              std::uint8_t message_count = 0);
