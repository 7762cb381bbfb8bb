#pragma once
// Finding Art-Net nodes: the ArtPoll a controller sends, the ArtPollReply a node answers with (read
// defensively: it comes from anyone on the network), and the reply the tester itself gives when it
// is polled, as Art-Net asks of controllers.

#include <QString>
#include <QList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "PortAddress.h"

inline constexpr std::uint16_t ARTNET_OP_POLL = 0x2000;
inline constexpr std::uint16_t ARTNET_OP_POLL_REPLY = 0x2100;
// The fields read from a reply end with the MAC address; the whole reply is 239 bytes.
inline constexpr int ARTPOLLREPLY_MIN_SIZE = 207;
inline constexpr int ARTPOLLREPLY_SIZE = 239;
// Anything longer is no reply of any Art-Net version.
inline constexpr int ARTPOLLREPLY_MAX_SIZE = 1024;
inline constexpr std::uint8_t ARTNET_STYLE_CONTROLLER = 0x01;

// One of a node's DMX ports as its reply describes it (PortTypes, GoodInput, SwIn, SwOut).
struct ArtPort {
    std::uint8_t type = 0;
    std::uint8_t good_input = 0;
    std::uint8_t sw_in = 0, sw_out = 0; // the low 4 bits of its Port-Addresses
    std::uint8_t good_output = 0;

    friend bool operator==(const ArtPort&, const ArtPort&) = default;
};

// What a node says of itself. Names are plain text: control characters removed, cut at their field.
struct ArtNode {
    std::uint32_t ip = 0;           // as the reply gives it
    QString short_name, long_name;  // 17 and 63 characters at most
    QString report;                 // the node report
    std::uint8_t net = 0, sub_net = 0;
    std::vector<ArtPort> ports;     // at most 4
    std::array<std::uint8_t, 6> mac{};
    int firmware = 0;               // VersInfo
    int style = 0;
    std::uint8_t status1 = 0;       // Status1: indicators, who sets the Port-Addresses, RDM, boot

    friend bool operator==(const ArtNode&, const ArtNode&) = default;
};

// What a node is called: its short name, else its long name; empty when it gives neither.
inline QString node_name(const ArtNode& node) { return node.short_name.isEmpty() ? node.long_name : node.short_name; }

// A node's universes, each direction apart, as the tester counts universes (Port-Address + 1), each
// once in the order of its ports:
// - the universes it takes from the network and puts out on DMX (its output ports' SwOut), where
//   a controller sends;
QList<int> node_output_universes(const ArtNode& node);
// What a port's status bytes say, in words: "output: sending DMX, merging (LTP)", "input: data
// received, receive errors"; and the node's Status1: "RDM capable, booted from ROM, Port-Addresses
// set by the front panel".
QStringList port_status_words(const ArtPort& port);
QStringList node_status_words(const ArtNode& node);
// Whether `port` of a node puts DMX out, and the universe it takes.
bool port_outputs(const ArtPort& port);
int port_output_universe(const ArtNode& node, const ArtPort& port);
// Whether `port` of a node takes DMX in and sends it onto the network (an input not disabled), and
// the universe it sends.
bool port_inputs(const ArtPort& port);
int port_input_universe(const ArtNode& node, const ArtPort& port);
// For each universe that nodes' outputs take, the nodes' addresses, in the order they were found:
// where a set's frames go instead of a broadcast.
using NodeRoutes = std::map<int, std::vector<std::uint32_t>>;
// - the universes it sends onto the network (its enabled input ports' SwIn), what a monitor hears.
QList<int> node_input_universes(const ArtNode& node);

// ArtPoll, protocol 14: 14 bytes.
std::vector<std::uint8_t> encode_artpoll();
// An ArtPoll of any version (at least its first 12 bytes).
bool is_artpoll(std::span<const std::uint8_t> datagram);
// The node an ArtPollReply describes; nothing for anything else (another packet, a wrong ID, too
// short or too long).
std::optional<ArtNode> parse_artpollreply(std::span<const std::uint8_t> datagram);
// The tester's own reply, 239 bytes: its address, the name "ZELQO DMX Tester", style controller; no
// DMX ports, or one output port at the Port-Address `output` (the universe it monitors, so that
// controllers that send to the nodes they find send to it too).
std::vector<std::uint8_t> encode_artpollreply(std::uint32_t own_ip, std::optional<PortAddress> output = std::nullopt);
// The replies to a poll for the output ports `outputs` (the universes monitored): one as above for
// none or one; for more, one reply per port as Art-Net 4 binds them (BindIp the tester's address,
// BindIndex 1, 2, …), at most ARTNET_MAX_BINDS.
inline constexpr std::size_t ARTNET_MAX_BINDS = 255;
std::vector<std::vector<std::uint8_t>> encode_artpollreplies(std::uint32_t own_ip, const std::vector<PortAddress>& outputs);
