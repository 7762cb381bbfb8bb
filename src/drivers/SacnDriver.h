#pragma once
// Sends each DMX frame as one sACN (E1.31) data packet, UDP port 5568: to the universe's multicast
// group (through the system's choice of interface, or the one named), or to one receiver.
//
// It sends to one universe or to a set of them, each frame to every universe of the set, each
// universe with its own sequence. The universes in use are announced on sACN's universe discovery
// group every 10 s, as E1.31-2016 sources do; a universe whose packets fail is said once, with
// its number, while the others go on. Leaving a universe (closing, or moving to another one) sends three packets marked
// Stream_Terminated for it, so that its receivers let go at once instead of holding the last look
// until their 2.5 s time-out. Nothing is sent after close().

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "BaseDMXDriver.h"
#include "UniverseSending.h"
#include "core/UniverseSet.h"
#include "protocol/SacnPacket.h"
#include "platform/DatagramSocket.h"
#include "platform/Timekeeper.h"

// Receivers take a source as lost after 2.5 s without a packet; unchanged levels go out again
// after 900 ms, well inside it.
inline constexpr std::chrono::milliseconds SACN_KEEPALIVE{900};
inline constexpr int SACN_TERMINATION_PACKETS = 3;

// Where the packets go.
struct SacnDestination {
    // One receiver's address; none: the universe's multicast group.
    std::optional<std::uint32_t> unicast;
    // For multicast, the address of the interface to send through; none: the system's choice.
    std::optional<std::uint32_t> via;
};

class SacnDriver final : public BaseDMXDriver {
public:
    using Clock = std::chrono::steady_clock;

    SacnDriver(DatagramSocketFactory open_socket, const SacnSource& source, SacnDestination destination, int universe,
               int priority = SACN_DEFAULT_PRIORITY, std::shared_ptr<Timekeeper> clock = machine_clock());
    ~SacnDriver() override;

    void open() override;
    void send(DMXFrame channels) override;
    // Terminates the universe in use, if a packet went out on it, then releases the socket.
    void close() noexcept override;
    KeepAlive keepalive_interval() const override { return SACN_KEEPALIVE; }
    bool waits_for_wire() const override { return false; }

    // Moves the output to `universe` (1 to 63999): the one it leaves is terminated; the next frame
    // goes to the new one.
    void set_universe(int universe);
    // Sends every frame to each universe of `universes` (its first the one of universe()).
    void set_universes(const UniverseSet& universes);
    int universe() const { return universe_; }
    bool send_universe_ids(bool on) override { return (targets_.ids = on, true); }
    bool light_only(std::optional<int> universe) override { return (targets_.lit = universe, true); }
    void send_universe(int universe, DMXFrame channels) override
    {
        targets_.send_held(universe, channels, [this](DMXFrame held) { send(held); });
    }
    void release_universe_looks() override { targets_.drop_own_looks(); }
    bool set_priority(int priority) override;
    std::optional<int> priority() const override { return priority_; }
    QString universes_words() const override { return targets_.words(); }
    std::vector<int> set_universes() const override { return targets_.many(); }
    std::optional<int> sending_universe() const override { return universe_; }
    void move_to_universe(int universe) override { set_universe(universe); }
    const SacnDestination& destination() const { return destination_; }
    // Where this universe's packets go (host byte order).
    std::uint32_t address() const { return address(universe_); }
    std::uint32_t address(int universe) const;

private:
    void send_packet(int universe, std::uint8_t options, DMXFrame levels);
    void terminate() noexcept;
    // Announces the universe in use (E1.31 universe discovery) every SACN_DISCOVERY_INTERVAL
    // while frames go out on it, so that monitors list it.
    void announce_when_due() noexcept;

    DatagramSocketFactory open_socket_;
    SacnDestination destination_;
    int universe_;
    UniverseTargets targets_; // every universe each frame goes to, and what it carries
    int priority_;
    SacnPacket packet_;
    SacnSource source_;
    std::shared_ptr<Timekeeper> clock_;
    std::optional<Clock::time_point> announced_at_;
    std::vector<int> announced_;
    std::unique_ptr<DatagramSocket> sock_;
    // Each universe counts its own packets, 0 to 255 and round again.
    std::map<int, std::uint8_t> sequences_;
    // The last levels sent on the current universe, for its Stream_Terminated packets; none while
    // nothing has gone out on it.
    std::optional<std::array<std::uint8_t, CHANNELS>> streaming_;
};
