#pragma once
// One connection to an OLA daemon, on OLA's own client library: its replies are read by a select
// server of its own that only runs while a reply is awaited. The OLA output and OLA's RDM share it.
// OLA builds only.

#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "OlaDriver.h"

class OlaLink {
public:
    // Connects within OLA_CONNECT_LIMIT. Throws DMXError "OLA daemon not running on …".
    explicit OlaLink(const OlaServer& server);
    // Closes only once the daemon has taken every frame: olad drops what it has not yet read of a
    // connection whose far end has closed, so the last look of a run would be lost.
    ~OlaLink();
    OlaLink(const OlaLink&) = delete;
    OlaLink& operator=(const OlaLink&) = delete;

    // Returns once the daemon has taken every frame streamed so far: it answers requests in the
    // order they come, so its answer to one asked after them says so. Throws DMXError when it
    // cannot say.
    void settle();
    // Whether the daemon has closed its end: read without waiting.
    bool closed();
    std::vector<OlaUniverse> universes();
    // Streams one frame: the daemon sends no reply. The caller has looked whether it is still there.
    void send(int universe, DMXFrame levels);

    // Runs the client until `answered` says so. Throws DMXError when the daemon goes away or does
    // not answer within `limit`.
    void await(const std::function<bool()>& answered, std::chrono::milliseconds limit);
    ola::client::OlaClient& client() { return *client_; }
    const OlaServer& server() const { return server_; }

private:
    OlaServer server_;
    ola::io::SelectServer select_;
    std::unique_ptr<ola::network::TCPSocket> socket_;
    std::unique_ptr<ola::client::OlaClient> client_;
    bool unsettled_ = false; // frames streamed since the daemon last answered
};
