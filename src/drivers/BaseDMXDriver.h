#pragma once
// What every DMX output offers: open its interface, send one frame of levels, close it again.
//
// open() releases any handle first and may be called at any time; send() opens lazily when it
// holds no usable handle; errors of open and send rise as DMXError; close() never fails.

#include <QString>
#include <optional>
#include <vector>

#include "core/Dmx.h"
#include "core/KeepAlive.h"
#include "protocol/ArtNetPoll.h"

class BaseDMXDriver {
public:
    virtual ~BaseDMXDriver() = default;
    virtual void open() {}
    virtual void send(DMXFrame channels) { (void)channels; }
    virtual void close() noexcept {}
    // This output's rule for staying alive while the levels stand still; a keeper in control/
    // repeats the current frame when the interval has passed without one.
    virtual KeepAlive keepalive_interval() const { return std::nullopt; }
    // Whether send() waits on a wire or a device (a drain, a USB transfer): such an output sends
    // from a thread of its own. A datagram is queued by the system and never waits.
    virtual bool waits_for_wire() const { return true; }

    // What the output settings ask of whichever output is active; each output answers for itself.
    // The universe a network output sends to, counted as the operator counts it; nothing for an
    // output without one.
    virtual std::optional<int> sending_universe() const { return std::nullopt; }
    // The universes a network output sends each frame to, where they are more than one
    // ("universes 1-4, 10"); empty for one universe or none.
    virtual QString universes_words() const { return {}; }
    // Those universes, ascending; empty for one universe or none.
    virtual std::vector<int> set_universes() const { return {}; }
    // The Art-Net nodes known, by the universes their outputs take: a set sent to a broadcast
    // address goes to those nodes' own addresses for their universes (as Art-Net 4 asks), to the
    // broadcast for the rest. Nothing for other outputs, or one universe.
    virtual void send_to_nodes(NodeRoutes routes) { (void)routes; }
    // While `on`, each universe's frame carries that universe's own ID pattern in place of the
    // levels (protocol/UniverseIdPattern), keep-alives too. Whether this output can (a network
    // output, which has universes); off again, the levels go out as they are.
    virtual bool send_universe_ids(bool on) { (void)on; return false; }
    // While `universe` is set, frames to the other universes of the output's set carry every level
    // at 0: one universe of the set lit, the rest dark (a sweep universe by universe). Whether this
    // output sends to universes.
    virtual bool light_only(std::optional<int> universe) { (void)universe; return false; }
    // Sends `channels` to `universe` of the output's set alone, and has that universe hold them as
    // its own look: every later frame and keep-alive carries them there, whatever the others are
    // sent, until release_universe_looks(). An output of one universe (or none) sends them as
    // send() does.
    virtual void send_universe(int universe, DMXFrame channels) { (void)universe; send(channels); }
    virtual void release_universe_looks() {}
    // The priority its frames carry from the next on (sACN's, 0 to 200); whether the output has one.
    virtual bool set_priority(int priority) { (void)priority; return false; }
    virtual std::optional<int> priority() const { return std::nullopt; }
    // Moves a live network output to `universe` (of its protocol's range); the next frame goes
    // there. Nothing for an output without a universe. On the thread the output sends on.
    virtual void move_to_universe(int universe) { (void)universe; }
    // It cannot send yet: its target's name is still being looked up.
    virtual bool target_pending() const { return false; }
    // Returns once the receiver has taken every frame sent (one that queues them, as a daemon
    // does); throws DMXError when it cannot say so. Nothing to wait for on most outputs.
    virtual void settle() {}
    // What the output sends to is away but may come back by itself (a daemon restarted): why. Its
    // failures after the first are quiet, and each frame or keep-alive tries again. Nothing while
    // frames reach it.
    virtual std::optional<QString> away() const { return std::nullopt; }
    // What it sends to, in words, for the line that says it is back ("OLA daemon on
    // 127.0.0.1:9010"); only an output that can be away has one.
    virtual QString receiver_name() const { return {}; }
    // An interface found but not to be used (most often: no access right), as the last open()
    // found it; it tries again at every frame. Nothing when it could be opened.
    virtual std::optional<QString> open_refusal() const { return std::nullopt; }

protected:
    BaseDMXDriver() = default;
};
