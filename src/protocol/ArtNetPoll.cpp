/*
 * Builds and reads the packets that Art-Net nodes are found with, and turns a parsed reply into
 * universe numbers and status words. A received datagram passes a size and header check once, is
 * copied into an ArtNode, and from then on the universe and status functions work from that struct
 * alone. Replies are built the other way round: a zeroed buffer of fixed size is filled at the
 * offsets the parser reads, and replies for several ports are made by repeating the reply for one
 * port. Nothing is kept between calls.
 */
#include "ArtNetPoll.h"

#include <algorithm>

#include "ArtNetPacket.h"

namespace {

// Byte offsets from the start of the datagram. Parsing and encoding share them, so changing one
// moves the field in both directions.
constexpr int SHORT_NAME_AT = 26, SHORT_NAME_SIZE = 18;
constexpr int LONG_NAME_AT = 44, LONG_NAME_SIZE = 64;
constexpr int REPORT_AT = 108, REPORT_SIZE = 64;
constexpr int NUM_PORTS_AT = 172, PORT_TYPES_AT = 174, GOOD_INPUT_AT = 178, GOOD_OUTPUT_AT = 182, SW_IN_AT = 186,
              SW_OUT_AT = 190, STYLE_AT = 200, MAC_AT = 201, BIND_IP_AT = 207, BIND_INDEX_AT = 211;
constexpr std::uint8_t PORT_CAN_OUTPUT = 0x80;
constexpr std::uint8_t PORT_CAN_INPUT = 0x40;
constexpr std::uint8_t INPUT_DISABLED = 0x08; // GoodInput bit 3
constexpr int STATUS1_AT = 23;

// The universes of the ports `chosen` picks, at the Port-Address `field` gives; each once (nodes
// report unpatched ports on the same Port-Address as a patched one: OLA does).
template <typename Chosen, typename Field>
QList<int> port_universes(const ArtNode& node, Chosen chosen, Field field)
{
    QList<int> universes;
    for (const ArtPort& port : node.ports) {
        if (!chosen(port))
            continue;
        // Net and Sub-Net belong to the whole node and only the low 4 bits to the port: net 1,
        // sub-net 2 and field 3 give 256 + 32 + 3 = 291, which is universe 292.
        const int universe = PortAddress::from_parts(node.net, node.sub_net, field(port)).universe();
        if (!universes.contains(universe))
            universes << universe;
    }
    return universes;
}

// A fixed-size text field: up to its first NUL (or its end), control characters left out.
QString text_field(std::span<const std::uint8_t> datagram, int at, int size)
{
    QString text;
    // There is no bounds check here: the caller must have made sure that the datagram reaches at +
    // size.
    for (int i = at; i < at + size; ++i) {
        const std::uint8_t c = datagram[std::size_t(i)];
        if (c == 0)
            break;
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
            text += QChar(c); // Latin-1
    }
    // A field of nothing but blanks ends up empty, which lets node_name fall back to the long
    // name.
    return text.trimmed();
}

void put_text(std::vector<std::uint8_t>& packet, int at, int size, const char* text)
{
    // Stops one byte short of the field, so the last byte keeps the zero the packet was filled
    // with and ends the text: an 18-byte field takes 17 characters.
    for (int i = 0; text[i] && i < size - 1; ++i)
        packet[std::size_t(at + i)] = static_cast<std::uint8_t>(text[i]);
}

} // namespace

std::vector<std::uint8_t> encode_artpoll()
{
    std::vector<std::uint8_t> packet = artnet_header(ARTNET_OP_POLL);
    packet.push_back(0);  // flags: replies only when polled
    packet.push_back(0);  // diagnostics priority: none asked for
    return packet;
}

bool is_artpoll(std::span<const std::uint8_t> datagram) { return datagram.size() >= 12 && has_artnet_header(datagram, ARTNET_OP_POLL); }

std::optional<ArtNode> parse_artpollreply(std::span<const std::uint8_t> datagram)
{
    // The minimum of 207 bytes is what makes the fixed indexes below valid: the furthest read is
    // the MAC address, bytes 201 to 206. A field read beyond it would need its own length check.
    if (datagram.size() < ARTPOLLREPLY_MIN_SIZE || datagram.size() > ARTPOLLREPLY_MAX_SIZE ||
        !has_artnet_header(datagram, ARTNET_OP_POLL_REPLY))
        return std::nullopt;
    ArtNode node;
    node.ip = std::uint32_t(datagram[10]) << 24 | std::uint32_t(datagram[11]) << 16 | std::uint32_t(datagram[12]) << 8 | datagram[13];
    node.firmware = datagram[16] << 8 | datagram[17];
    node.short_name = text_field(datagram, SHORT_NAME_AT, SHORT_NAME_SIZE);
    node.long_name = text_field(datagram, LONG_NAME_AT, LONG_NAME_SIZE);
    node.report = text_field(datagram, REPORT_AT, REPORT_SIZE);
    node.net = datagram[18] & 0x7F;
    node.sub_net = datagram[19] & 0x0F;
    // The count is a two-byte number from the network, but each port array has room for four
    // entries. A claimed 300 becomes 4, so the loop stays inside them.
    const int ports = std::min(4, datagram[NUM_PORTS_AT] << 8 | datagram[NUM_PORTS_AT + 1]);
    // The values are given in the order ArtPort declares its members, with good_output last.
    // Nearly all are bytes, so reordering the struct would swap them without a compile error.
    for (std::size_t port = 0; port < std::size_t(ports); ++port)
        node.ports.push_back({datagram[PORT_TYPES_AT + port], datagram[GOOD_INPUT_AT + port], std::uint8_t(datagram[SW_IN_AT + port] & 0x0F),
                              std::uint8_t(datagram[SW_OUT_AT + port] & 0x0F), datagram[GOOD_OUTPUT_AT + port]});
    node.style = datagram[STYLE_AT];
    node.status1 = datagram[STATUS1_AT];
    std::copy_n(datagram.begin() + MAC_AT, 6, node.mac.begin());
    return node;
}

QList<int> node_output_universes(const ArtNode& node)
{
    return port_universes(node, port_outputs, [](const ArtPort& port) { return port.sw_out; });
}

bool port_outputs(const ArtPort& port) { return (port.type & PORT_CAN_OUTPUT) != 0; }

QStringList port_status_words(const ArtPort& port)
{
    QStringList words;
    if (port.type & PORT_CAN_OUTPUT) {
        QStringList output;
        if (port.good_output & 0x80)
            output << QStringLiteral("sending DMX");
        // The LTP bit is looked at only while merging: 0x8A gives "sending DMX, merging (LTP)",
        // while 0x82 gives just "sending DMX".
        if (port.good_output & 0x08)
            output << ((port.good_output & 0x02) ? QStringLiteral("merging (LTP)") : QStringLiteral("merging (HTP)"));
        if (port.good_output & 0x04)
            output << QStringLiteral("short on the DMX line");
        words << QStringLiteral("output") + (output.isEmpty() ? QString() : QStringLiteral(": ") + output.join(QStringLiteral(", ")));
    }
    if (port.type & PORT_CAN_INPUT) {
        QStringList input;
        if (port.good_input & 0x80)
            input << QStringLiteral("data received");
        if (port.good_input & INPUT_DISABLED)
            input << QStringLiteral("disabled");
        if (port.good_input & 0x04)
            input << QStringLiteral("receive errors");
        words << QStringLiteral("input") + (input.isEmpty() ? QString() : QStringLiteral(": ") + input.join(QStringLiteral(", ")));
    }
    return words;
}

QStringList node_status_words(const ArtNode& node)
{
    QStringList words;
    if (node.status1 & 0x02)
        words << QStringLiteral("RDM capable");
    if (node.status1 & 0x04)
        words << QStringLiteral("booted from ROM");
    // Bits 4 and 5 hold the programming authority: 0x26 gives 2, set over the network. The values
    // 0 and 3 add no words.
    switch ((node.status1 >> 4) & 0x03) {
    case 1: words << QStringLiteral("Port-Addresses set by the front panel"); break;
    case 2: words << QStringLiteral("Port-Addresses set over the network"); break;
    default: break;
    }
    return words;
}

int port_output_universe(const ArtNode& node, const ArtPort& port)
{
    return PortAddress::from_parts(node.net, node.sub_net, port.sw_out).universe();
}

bool port_inputs(const ArtPort& port) { return (port.type & PORT_CAN_INPUT) && !(port.good_input & INPUT_DISABLED); }

int port_input_universe(const ArtNode& node, const ArtPort& port)
{
    return PortAddress::from_parts(node.net, node.sub_net, port.sw_in).universe();
}

QList<int> node_input_universes(const ArtNode& node)
{
    return port_universes(node, port_inputs, [](const ArtPort& port) { return port.sw_in; });
}

std::vector<std::uint8_t> encode_artpollreply(std::uint32_t own_ip, std::optional<PortAddress> output)
{
    // The reply has no protocol version where other packets have it: the address is there.
    std::vector<std::uint8_t> packet = artnet_header(ARTNET_OP_POLL_REPLY);
    // Keeps the header and zeroes the rest, so every field not written below goes out as 0. The
    // address then overwrites bytes 10 to 13.
    packet.resize(ARTPOLLREPLY_SIZE, 0);
    for (int i = 0; i < 4; ++i)
        packet[std::size_t(10 + i)] = static_cast<std::uint8_t>(own_ip >> (24 - 8 * i));
    packet[14] = ARTNET_PORT & 0xFF; // the port, low byte first
    packet[15] = ARTNET_PORT >> 8;
    packet[16] = TESTER_DMX_VERSION_MAJOR; // firmware: the program's version
    packet[17] = TESTER_DMX_VERSION_MINOR;
    packet[20] = 0x00;
    packet[21] = 0xFF; // OEM code: unknown
    put_text(packet, SHORT_NAME_AT, SHORT_NAME_SIZE, "ZELQO DMX Tester");
    put_text(packet, LONG_NAME_AT, LONG_NAME_SIZE, "ZELQO DMX Tester");
    put_text(packet, REPORT_AT, REPORT_SIZE, "#0001 [0000] Power On Tests successful");
    packet[STYLE_AT] = ARTNET_STYLE_CONTROLLER;
    // Without an output the port count stays 0, and parse_artpollreply reads no ports from such a
    // reply. With universe 292, Net is 1, Sub-Net 2 and SwOut 3, which parse back to the same
    // universe.
    if (output) {
        // One output port at the Port-Address: Net, Sub-Net, and the universe in SwOut.
        packet[18] = output->net();
        packet[19] = output->sub_net();
        packet[NUM_PORTS_AT + 1] = 1;
        packet[PORT_TYPES_AT] = PORT_CAN_OUTPUT;
        packet[GOOD_OUTPUT_AT] = 0x80; // data is being output
        packet[SW_OUT_AT] = output->universe_bits();
    }
    return packet;
}

std::vector<std::vector<std::uint8_t>> encode_artpollreplies(std::uint32_t own_ip, const std::vector<PortAddress>& outputs)
{
    // A single reply leaves BindIp and BindIndex at 0; they are filled in only when several
    // replies have to be told apart as parts of one device.
    if (outputs.size() <= 1)
        return {encode_artpollreply(own_ip, outputs.empty() ? std::nullopt : std::optional<PortAddress>(outputs.front()))};
    std::vector<std::vector<std::uint8_t>> replies;
    // A reply has a single Net and Sub-Net, so one port per reply lets the outputs lie anywhere in
    // the address range. The limit of 255 keeps i + 1 within the BindIndex byte; outputs beyond it
    // get no reply.
    for (std::size_t i = 0; i < outputs.size() && i < ARTNET_MAX_BINDS; ++i) {
        std::vector<std::uint8_t> reply = encode_artpollreply(own_ip, outputs[i]);
        for (int b = 0; b < 4; ++b)
            reply[std::size_t(BIND_IP_AT + b)] = static_cast<std::uint8_t>(own_ip >> (24 - 8 * b));
        reply[BIND_INDEX_AT] = static_cast<std::uint8_t>(i + 1);
        replies.push_back(std::move(reply));
    }
    return replies;
}
