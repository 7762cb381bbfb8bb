#pragma once
// A running OLA daemon (olad), as the OLA output, its universe list and OLA's RDM speak to it: one
// connection at a time, each request answered or failed within its limit. The machine's speaks
// OLA's client protocol through OLA's own library, where the build has it; tests give a daemon of
// their own making, which can be away, close mid-frame, or lack a universe.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Dmx.h"

inline constexpr std::uint16_t OLA_DEFAULT_PORT = 9010;
inline constexpr std::chrono::milliseconds OLA_CONNECT_LIMIT{1500};
inline constexpr std::chrono::milliseconds OLA_REPLY_LIMIT{2000};
// How long OLA may take over a discovery: a line of a hundred fixtures takes seconds.
inline constexpr std::chrono::milliseconds OLA_DISCOVERY_LIMIT{60000};

struct OlaServer {
    QString host = QStringLiteral("127.0.0.1");
    std::uint16_t port = OLA_DEFAULT_PORT;

    // "127.0.0.1:9010"
    QString text() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    friend bool operator==(const OlaServer&, const OlaServer&) = default;
};

// A universe as the daemon lists it.
struct OlaUniverse {
    int id = 0;
    QString name;

    friend bool operator==(const OlaUniverse&, const OlaUniverse&) = default;
};

// What the daemon made of one RDM GET or SET.
struct OlaRdmAnswer {
    enum class Outcome {
        Answered,    // the responder answered: the fields below
        Broadcast,   // sent to every responder: none answers
        NoAnswer,    // none came in time, or no responder has the UID
        FailedToSend, // no port with RDM output patched to the universe
        Invalid,     // the daemon's own word for what went wrong, in `reason`
    };
    Outcome outcome = Outcome::NoAnswer;
    QString reason;
    std::uint8_t response_type = 0;
    std::uint8_t message_count = 0;
    std::uint16_t pid = 0;
    std::vector<std::uint8_t> data;
};

class OlaConnection {
public:
    virtual ~OlaConnection() = default;

    // The daemon's universes in ascending order. Throws DMXError when it has gone away or did not
    // answer within OLA_REPLY_LIMIT.
    virtual std::vector<OlaUniverse> universes() = 0;
    // Streams one frame: the daemon sends no reply. The caller has looked whether it is there.
    virtual void send(int universe, DMXFrame levels) = 0;
    // Whether the daemon has closed its end, read without waiting.
    virtual bool closed() = 0;
    // Returns once the daemon has taken every frame streamed so far (it answers in order, so its
    // answer to a request asked after them says so). Throws DMXError when it cannot say.
    virtual void settle() = 0;

    // RDM on `universe`: the daemon's discovery (`full`: what it knew forgotten first), the UIDs in
    // ascending order; one GET or SET. `stop` is looked at while the answer is awaited: once it
    // says so, nothing is returned (nullopt), and the daemon's late answer is dropped. Throw
    // DMXError when the daemon refuses the request, has gone, or does not answer in time.
    struct RdmUidPair {
        std::uint16_t manufacturer = 0;
        std::uint32_t device = 0;
    };
    virtual std::optional<std::vector<RdmUidPair>> rdm_discover(int universe, bool full, const std::function<bool()>& stop) = 0;
    virtual std::optional<OlaRdmAnswer> rdm_request(int universe, bool set, RdmUidPair uid, std::uint16_t sub_device, std::uint16_t pid,
                                                    const std::vector<std::uint8_t>& data, const std::function<bool()>& stop) = 0;
};

// Connects within OLA_CONNECT_LIMIT. Throws DMXError of kind DaemonNotRunning: "OLA daemon not
// running on 127.0.0.1:9010".
using OlaConnector = std::function<std::unique_ptr<OlaConnection>(const OlaServer& server)>;

// The machine's: OLA's client library where the build has it; else a connector that says the
// build has no OLA support.
OlaConnector machine_ola_connector();
// "OLA daemon on 127.0.0.1:9010", the daemon as lines name it; "… has gone away".
QString ola_daemon_text(const OlaServer& server);
QString ola_gone_away_text(const OlaServer& server);
