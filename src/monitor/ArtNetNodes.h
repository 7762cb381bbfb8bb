#pragma once
// The Art-Net nodes the window lists while Art-Net is the output: discovery runs with the category
// and stops with it, each node found is said in the console, and a port that another program
// listened on first is said once.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/LogSink.h"
#include "platform/Platform.h"
#include "protocol/ArtNetPoll.h"

class ArtNetDiscovery;

class ArtNetNodes {
public:
    ArtNetNodes(const Platform& platform, LogSink log);
    ~ArtNetNodes();
    ArtNetNodes(const ArtNetNodes&) = delete;
    ArtNetNodes& operator=(const ArtNetNodes&) = delete;

    // Looks for nodes while `wanted`, else stops (the nodes are forgotten). Where the port cannot
    // be listened on at all, frames still go out and no node is listed.
    void look(bool wanted);
    // Stops without telling anyone: the window is going.
    void stop_quietly();
    // The nodes that answer, as target entries ("2.0.0.10 — Stage Left Node (1, 2)").
    QStringList entries() const;
    // The universe of the node behind `entry`, when it outputs exactly one.
    std::optional<int> single_universe(const QString& entry) const;
    // For each universe that nodes report among their outputs, the nodes' addresses, in the order
    // they were found.
    NodeRoutes output_routes() const;
    // The nodes that answer have changed.
    std::function<void()> changed;

private:
    const Platform& platform_;
    LogSink log_;
    std::unique_ptr<ArtNetDiscovery> discovery_;
    bool said_port_shared_ = false;
};
