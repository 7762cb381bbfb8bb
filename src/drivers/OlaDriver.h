#pragma once
// Output through a running OLA daemon (olad): its client protocol over TCP, to a universe that OLA
// patches to whatever it drives (its Art-Net, sACN, KiNET and ShowNet outputs, the USB interfaces
// only it knows, other machines of the rig). It speaks to the daemon through the platform's OLA
// connection; the machine's exists where OLA's client library was found (TESTER_DMX_HAS_OLA).
//
// The daemon holds and repeats the last frame itself; the look is still sent again every
// OLA_WATCH_INTERVAL, so that a daemon gone is noticed and one restarted gets the look back.
// Connecting runs on the output's own thread and gives up after OLA_CONNECT_LIMIT; a daemon that
// goes away fails one frame, and each later frame tries to connect again, quietly, until it is
// back; away() says meanwhile that it is away.

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BaseDMXDriver.h"
#include "UniverseSending.h"
#include "platform/OlaConnection.h"

inline constexpr std::chrono::milliseconds OLA_WATCH_INTERVAL{1000};
inline constexpr int OLA_MAX_UNIVERSE = 0x7FFFFFFF;

// "HOST" or "HOST:PORT", HOST an IPv4 address or "localhost", PORT 1 to 65535; nothing otherwise.
std::optional<OlaServer> parse_ola_server(const QString& text);

// "1 — Stage Left", or the number alone for a universe without a name.
QString ola_universe_entry(const OlaUniverse& universe);

// The build can talk to an OLA daemon.
bool ola_supported();

// Connects to `server` through `connect`, lists its universes in ascending order, and
// disconnects. Throws DMXError: "OLA daemon not running on 127.0.0.1:9010", or the daemon's own
// reason.
std::vector<OlaUniverse> fetch_ola_universes(const OlaConnector& connect, const OlaServer& server);

class OlaDriver final : public BaseDMXDriver {
public:
    // Nothing for `universe`: the first one the daemon lists when it first opens, kept after.
    OlaDriver(OlaServer server, std::optional<int> universe, OlaConnector connect);
    ~OlaDriver() override;

    // Connects and makes sure the daemon has the universe. Throws DMXError: "OLA daemon not running
    // on …", "OLA has no universe 7 (its universes: 1 — Stage Left): choose one of them, or patch
    // a port to universe 7 in OLA first", "OLA has no universe: …"; the frames after it then try
    // again quietly.
    void open() override;
    // Sends one frame; opens first where no link is open. A daemon that has gone away fails this
    // one frame; while it stays away (or lacks the universe), later frames pass quietly.
    void send(DMXFrame channels) override;
    void close() noexcept override;
    // Sent again every OLA_WATCH_INTERVAL: a daemon gone is noticed, and one back (restarted,
    // its levels lost) gets the look again.
    KeepAlive keepalive_interval() const override { return OLA_WATCH_INTERVAL; }
    std::optional<QString> away() const override;
    QString receiver_name() const override;
    // Returns once olad has taken every frame sent: its answer to a request asked after them.
    void settle() override;
    // The universe's name in OLA, as open() found it; may be empty.
    QString universe_name() const { return name_; }
    // The universe it sends to: as chosen, or as the first open() took; -1 before that.
    int universe() const { return universe_.value_or(-1); }
    // Every frame to each universe of `universes`, each of which the daemon must have.
    void set_universes(const UniverseSet& universes);
    QString universes_words() const override { return targets_ ? targets_->words() : QString(); }
    std::vector<int> set_universes() const override { return targets_ ? targets_->many() : std::vector<int>{}; }
    bool send_universe_ids(bool on) override;
    bool light_only(std::optional<int> universe) override;
    void send_universe(int universe, DMXFrame channels) override;
    void release_universe_looks() override;

private:
    const OlaServer server_;
    std::optional<int> universe_;
    std::optional<UniverseTargets> targets_; // a set; none: `universe_` alone
    bool ids_ = false;                       // each universe's ID pattern, without a set too
    const OlaConnector connect_;
    std::unique_ptr<OlaConnection> link_;
    QString name_;
    bool away_ = false; // a failure has been reported: the next ones pass quietly
    QString away_reason_;
};
