#pragma once
// What every DMX output offers: open its interface, send one frame of levels, close it again.
//
// open() releases any handle first and may be called at any time; send() opens lazily when it
// holds no usable handle; errors of open and send rise as DMXError; close() never fails.

#include <cstdint>
#include <span>

inline constexpr int CHANNELS = 512;

using DMXFrame = std::span<const std::uint8_t>;

class BaseDMXDriver {
public:
    virtual ~BaseDMXDriver() = default;
    virtual void open() {}
    virtual void send(DMXFrame channels) { (void)channels; }
    virtual void close() noexcept {}
    // True for outputs whose line goes dark unless frames keep coming: the caller repeats the
    // last frame while the levels stand still. Interfaces that hold the last frame say false.
    virtual bool needs_line_refresh() const { return false; }

protected:
    BaseDMXDriver() = default;
};
