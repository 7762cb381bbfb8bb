#pragma once
// Art-Net node discovery: ArtPoll to the directed broadcast of each network card (or of the one
// named) at once and every ARTPOLL_INTERVAL, as Art-Net asks of controllers; the ArtPollReply of
// each node kept while it answers, and forgotten once it has been silent for NODE_TIMEOUT. When
// the tester is polled itself, it answers with its own ArtPollReply.
//
// Replies are read defensively: from an address on none of the machine's networks, malformed, or
// beyond MAX_NODES nodes, they are dropped. Art-Net's port is listened on as a good neighbour (see
// DatagramListener): where another program was there first, only broadcast replies are heard.

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "protocol/ArtNetPoll.h"
#include "platform/Platform.h"

inline constexpr std::chrono::milliseconds ARTPOLL_INTERVAL{2500};
inline constexpr std::chrono::milliseconds NODE_TIMEOUT{10000};
inline constexpr std::size_t MAX_NODES = 256;
// Said once where another program listened on Art-Net's port before the tester.
inline constexpr const char* ARTNET_PORT_SHARED =
    "Art-Net port 6454 is in use by another program: only nodes that broadcast their replies are listed";

struct FoundNode {
    std::uint32_t address = 0; // where its reply came from, and where frames for it go
    ArtNode node;
    std::chrono::steady_clock::time_point seen{};
};

class ArtNetDiscovery {
public:
    using Clock = std::chrono::steady_clock;
    // While running, it polls every ARTPOLL_INTERVAL on a timer of the platform's clock.
    explicit ArtNetDiscovery(const Platform& platform);
    ~ArtNetDiscovery();
    ArtNetDiscovery(const ArtNetDiscovery&) = delete;
    ArtNetDiscovery& operator=(const ArtNetDiscovery&) = delete;

    // Listens on Art-Net's port and polls, through the card with the address `via` only or through
    // every card that is up. Throws DMXError when the port cannot be listened on, or `via` is no
    // address of this machine.
    void start(std::optional<std::uint32_t> via = std::nullopt);
    // Stops polling and listening; the nodes are forgotten (on_nodes_changed says so).
    void stop();
    bool running() const { return listener_ != nullptr; }
    // Another program held Art-Net's port first: only broadcast replies are heard.
    bool port_shared() const { return listener_ && !listener_->hears_unicast(); }

    // Polls now, and forgets nodes silent for NODE_TIMEOUT (the poll timer calls it).
    void poll();
    // A datagram that arrived on Art-Net's port.
    void receive(std::uint32_t sender, std::span<const std::uint8_t> datagram);

    // The nodes that answer, by address.
    const std::vector<FoundNode>& nodes() const { return nodes_; }
    // Answers polls with an output port at each of these Port-Addresses (the universes monitored);
    // none: no port.
    void announce_outputs(std::vector<PortAddress> port_addresses) { announced_ = std::move(port_addresses); }
    // Every other datagram from a network of this machine (ArtDmx among them).
    std::function<void(std::uint32_t sender, std::span<const std::uint8_t> datagram)> on_other_datagram;

    // A node's first answer.
    std::function<void(const FoundNode&)> on_node_found;
    // A node came, changed what it says of itself, or went.
    std::function<void()> on_nodes_changed;

private:
    // Reads the machine's cards that are up (the one named, if any); once per poll, not per answer.
    void read_cards();
    // Where the port is shared, the listener hears the broadcasts of the cards read.
    void hear_cards();
    void send_polls();

    const Platform& platform_;
    std::optional<std::uint32_t> via_;
    std::unique_ptr<DatagramListener> listener_;
    std::unique_ptr<Timer> timer_;
    std::vector<FoundNode> nodes_;
    std::vector<Ipv4Interface> cards_;
    std::vector<PortAddress> announced_;
};

// A node's universes, each with the Port-Address the node shows for it: "1 at 0:0:0, 2 at 0:0:1"
// (compact), else "1 (Port-Address 0:0:0), 2 (Port-Address 0:0:1)".
QString node_universes_text(const QList<int>& universes, bool compact);
// "2.0.0.10 — Stage Left Node (1 at 0:0:0, 2 at 0:0:1)": a node as the target list offers it.
QString node_entry(const FoundNode& found);
// "Stage Left Node (2.0.0.10), Universes 1 (Port-Address 0:0:0), 2 (Port-Address 0:0:1)": a node in
// the console.
QString node_description(const FoundNode& found);
