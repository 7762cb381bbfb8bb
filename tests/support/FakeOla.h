#pragma once
// An OLA daemon of the test's own making, behind the platform's OLA seam: it can be stopped and
// started again (the connections it had then close), lack universes, and refuse RDM; it keeps
// every frame it was sent.

#include <memory>
#include <vector>

#include "core/DMXError.h"
#include "platform/OlaConnection.h"

struct FakeOlaDaemon {
    bool running = true;
    std::vector<OlaUniverse> universes{{1, "Stage Left"}};
    // Each frame taken: its universe and levels.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> frames;
    int connections = 0;
    int generation = 0; // a stop closes every connection of the generation before

    void stop()
    {
        running = false;
        ++generation;
    }
    void start() { running = true; }
};

class FakeOlaConnection final : public OlaConnection {
public:
    FakeOlaConnection(std::shared_ptr<FakeOlaDaemon> daemon, OlaServer server)
        : daemon_(std::move(daemon)), server_(std::move(server)), generation_(daemon_->generation)
    {
    }

    std::vector<OlaUniverse> universes() override
    {
        if (closed())
            throw DMXError(ola_gone_away_text(server_));
        return daemon_->universes;
    }
    void send(int universe, DMXFrame levels) override
    {
        if (!closed())
            daemon_->frames.push_back({universe, {levels.begin(), levels.end()}});
    }
    bool closed() override { return generation_ != daemon_->generation; }
    void settle() override
    {
        if (closed())
            throw DMXError(ola_gone_away_text(server_));
    }
    std::optional<std::vector<RdmUidPair>> rdm_discover(int, bool, const std::function<bool()>&) override { return std::vector<RdmUidPair>{}; }
    std::optional<OlaRdmAnswer> rdm_request(int, bool, RdmUidPair, std::uint16_t, std::uint16_t, const std::vector<std::uint8_t>&,
                                            const std::function<bool()>&) override
    {
        return OlaRdmAnswer{OlaRdmAnswer::Outcome::FailedToSend, {}, 0, 0, 0, {}};
    }

private:
    std::shared_ptr<FakeOlaDaemon> daemon_;
    OlaServer server_;
    int generation_;
};

inline OlaConnector fake_ola_connector(std::shared_ptr<FakeOlaDaemon> daemon)
{
    return [daemon](const OlaServer& server) -> std::unique_ptr<OlaConnection> {
        if (!daemon->running)
            throw DMXError(QStringLiteral("OLA daemon not running on %1").arg(server.text()), ErrorKind::DaemonNotRunning);
        ++daemon->connections;
        return std::make_unique<FakeOlaConnection>(daemon, server);
    };
}
