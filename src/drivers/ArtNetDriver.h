#pragma once
// Sends each DMX frame as one ArtDmx datagram to `ip`, UDP port 6454.

#include <QString>
#include <memory>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "ArtNetTarget.h"
#include "BaseDMXDriver.h"
#include "UniverseSending.h"
#include "core/UniverseSet.h"
#include "platform/DatagramSocket.h"
#include "platform/NetworkInterfaces.h"

// Art-Net's keep-alive: a node that has had no ArtDmx for 4 s may drop its output (after a power
// blip it has nothing to show until the next frame), so unchanged levels go out again after 4 s.
inline constexpr std::chrono::milliseconds ARTNET_KEEPALIVE{4000};

class ArtNetDriver final : public BaseDMXDriver {
public:
    ArtNetDriver(DatagramSocketFactory open_socket, std::shared_ptr<HostResolver> resolver, QString ip, int universe,
                 std::shared_ptr<Timekeeper> clock = machine_clock());
    ~ArtNetDriver() override;

    // Creates the socket; a host name starts its lookup in the background. Throws for text that is
    // meant as an address and is none.
    void open() override;
    // Sends nothing while `ip` is empty or a name's first lookup runs.
    void send(DMXFrame channels) override;
    void close() noexcept override;
    KeepAlive keepalive_interval() const override { return ARTNET_KEEPALIVE; }
    bool waits_for_wire() const override { return false; }

    std::optional<int> sending_universe() const override { return universe_; }
    // Counted from 1; the next frame uses it.
    void move_to_universe(int universe) override { set_universes(UniverseSet(universe)); }
    // Every frame to each universe of `universes`, one ArtDmx each (its first the one sent to).
    void set_universes(const UniverseSet& universes);
    bool send_universe_ids(bool on) override { return (targets_.ids = on, true); }
    bool light_only(std::optional<int> universe) override { return (targets_.lit = universe, true); }
    void send_universe(int universe, DMXFrame channels) override
    {
        targets_.send_held(universe, channels, [this](DMXFrame held) { send(held); });
    }
    void release_universe_looks() override { targets_.drop_own_looks(); }
    QString universes_words() const override { return targets_.words(); }
    std::vector<int> set_universes() const override { return targets_.many(); }
    bool target_pending() const override { return target_.pending(); }
    void send_to_nodes(NodeRoutes routes) override { routes_ = std::move(routes); }

    // The target exactly as the settings gave it; may be empty.
    const QString& target_text() const { return ip_; }
    // Runs once, when the first lookup of a target given by name answers: empty, or the
    // resolver's message.
    void when_target_answers(std::function<void(const QString& error)> answered) { target_.on_first_answer = std::move(answered); }
    // The machine's network cards: a frame to 255.255.255.255 goes out of each one that is up (a
    // lighting network often has no default route, which the limited broadcast would follow).
    // None: the routes decide.
    void send_broadcasts_through(std::shared_ptr<NetworkInterfaces> cards) { cards_ = std::move(cards); }

    bool is_open() const { return sock != nullptr; }

private:
    static constexpr std::uint32_t LIMITED_BROADCAST = 0xFFFFFFFF;
    static constexpr std::chrono::seconds CARDS_REREAD{1};
    void send_out_of_each_card(std::span<const std::uint8_t> packet);
    // The cards up, read again at most once a second.
    const std::vector<Ipv4Interface>& cards_up();

    const QString ip_;
    int universe_;
    UniverseTargets targets_; // every universe each frame goes to, and what it carries
    ArtNetTarget target_;
    std::shared_ptr<NetworkInterfaces> cards_;
    std::shared_ptr<Timekeeper> clock_;
    std::vector<Ipv4Interface> cards_up_;
    std::optional<ArtNetTarget::Clock::time_point> cards_read_at_;
    DatagramSocketFactory open_socket_;
    std::unique_ptr<DatagramSocket> sock;
    NodeRoutes routes_;
};
