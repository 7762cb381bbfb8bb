#pragma once
// The universes an OLA daemon has, fetched on a thread of its own so that the window never waits
// for a daemon that is slow or away; the answer comes back on the owner's thread.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/OlaDriver.h"
#include "platform/Mailbox.h"

// The line of a list that could not be had, before why.
inline const QString OLA_LIST_ERROR = QStringLiteral("Error listing OLA universes: ");

class OlaUniverses {
public:
    explicit OlaUniverses(OlaConnector connect) : connect_(std::move(connect)) {}
    // A fetch still running is left to finish by itself; its answer is dropped.
    ~OlaUniverses();
    OlaUniverses(const OlaUniverses&) = delete;
    OlaUniverses& operator=(const OlaUniverses&) = delete;

    // Asks `server` for its universes; `answered` runs on this thread with the list, or with the
    // reason there is none. A newer fetch replaces an older one's answer.
    void fetch(const OlaServer& server);
    std::function<void(const std::vector<OlaUniverse>& universes, const std::optional<QString>& error)> answered;

private:
    const OlaConnector connect_;
    Mailbox mailbox_;
    int asked_ = 0;
};
