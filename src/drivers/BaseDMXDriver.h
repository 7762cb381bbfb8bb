#pragma once
// What every DMX output offers: open its interface, send one frame of levels, close it again.
//
// open() releases any handle first and may be called at any time; send() opens lazily when it
// holds no usable handle; errors of open and send rise as DMXError; close() never fails.

#include "core/Dmx.h"
#include "core/KeepAlive.h"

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

protected:
    BaseDMXDriver() = default;
};
