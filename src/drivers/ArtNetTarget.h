#pragma once
// Where Art-Net frames go. A dotted IPv4 address is used as it is and never reaches a resolver; a
// host name is looked up in the background when the output opens, again at most every
// ARTNET_LOOKUP_INTERVAL while it is in use, and again after a send that failed. No frame ever
// waits for a name server: until a name has an address, frames go nowhere.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/HostResolver.h"
#include "platform/Timekeeper.h"

inline constexpr std::chrono::seconds ARTNET_LOOKUP_INTERVAL{30};

class ArtNetTarget {
public:
    using Clock = std::chrono::steady_clock;

    // `text` is the target as the settings give it (trimmed), possibly empty.
    ArtNetTarget(QString text, std::shared_ptr<HostResolver> resolver, std::shared_ptr<Timekeeper> clock = machine_clock());
    ArtNetTarget(const ArtNetTarget&) = delete;
    ArtNetTarget& operator=(const ArtNetTarget&) = delete;

    // Throws DMXError when the text is meant as an address but is none ("999.1.1.1"), or holds a
    // character no name can hold. For a name not yet known, starts its lookup.
    void check_and_resolve();
    // A name whose first lookup has not answered yet.
    bool pending() const { return !address_ && !failure_ && lookup_ != nullptr; }
    // The address to send to now; nothing while a name's first lookup runs. Throws DMXError with
    // the resolver's message while the name has no address (and looks it up again).
    std::optional<std::uint32_t> address();
    // A send to the address failed: a name is looked up again behind the scenes.
    void send_failed();

    // Runs once, when the first lookup of a name answers: empty, or the resolver's message.
    std::function<void(const QString& error)> on_first_answer;

private:
    void look_up();
    void answered(const HostLookupResult& result);

    const QString text_;
    std::shared_ptr<HostResolver> resolver_;
    std::shared_ptr<Timekeeper> clock_;
    bool is_name_ = false;
    bool answered_once_ = false;
    std::optional<std::uint32_t> address_;
    std::optional<QString> failure_; // set while a name has never had an address
    Clock::time_point looked_up_at_{};
    std::unique_ptr<HostLookup> lookup_;
};
