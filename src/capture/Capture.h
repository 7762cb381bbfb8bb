#pragma once
// A capture read for playing back: every sACN and Art-Net frame of levels it holds, in time order,
// with its universe, its source and its offset from the first; whatever else the file holds is
// passed over and counted. Read from a pcap or pcapng file (the tester's own, Wireshark's,
// tcpdump's) or made from a snapshot, which plays as one frame per universe.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Dmx.h"
#include "core/UniverseSet.h"

struct Snapshot;

enum class CaptureProtocol : std::uint8_t { Sacn, ArtNet };

struct CaptureSource {
    CaptureProtocol protocol = CaptureProtocol::Sacn;
    QString name;             // sACN's source name; empty for Art-Net
    std::uint32_t address = 0; // the sender's IPv4 address, host byte order
    int priority = 0;         // sACN's; 0 for Art-Net
    friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

struct CapturedFrame {
    std::chrono::nanoseconds offset{0}; // after the capture's first frame
    int universe = 0;
    std::uint32_t source = 0; // its place in Capture::sources
    std::uint32_t carried = 0;  // the levels it carried, 1 to 512 (the rest stay 0)
};

class Capture {
public:
    std::vector<CapturedFrame> frames; // in time order
    std::vector<CaptureSource> sources;
    long long passed_over = 0;         // packets that are no sACN or Art-Net frame of levels
    QDateTime started;                 // the first frame's time (UTC); invalid for a snapshot
    UniverseSet universes;

    // The 512 levels of frames[index], channel 1 first.
    std::span<const std::uint8_t, CHANNELS> levels(std::size_t index) const
    {
        return std::span<const std::uint8_t, CHANNELS>(levels_.data() + index * CHANNELS, CHANNELS);
    }
    std::chrono::nanoseconds duration() const { return frames.empty() ? std::chrono::nanoseconds(0) : frames.back().offset; }
    // Appends a frame of `levels` (at most 512 are taken; the rest are 0).
    void add(std::chrono::nanoseconds offset, int universe, std::uint32_t source, std::span<const std::uint8_t> levels);
    // Puts the frames in time order (stable: frames of one moment keep the file's order).
    void sort();

private:
    std::vector<std::uint8_t> levels_;
};

// The frames of the capture at `path`. Throws DMXError "PATH: why" for a file that is no capture,
// breaks off, uses a link layer the tester does not read, or holds no sACN or Art-Net frame of
// levels: nothing of such a file is played.
Capture read_capture_file(const QString& path);
// The packets of a capture whose link layer is `link_type` (libpcap's DLT_ number), taken one by
// one into a capture, as read_capture_file() takes them.
class CaptureDecoder {
public:
    // Throws DMXError for a link layer it does not read.
    explicit CaptureDecoder(int link_type);
    void take(std::int64_t nanoseconds, std::span<const std::uint8_t> packet);
    // Throws DMXError "holds no sACN or Art-Net frame of levels" when none came.
    Capture finish();

private:
    std::uint32_t source_of(const CaptureSource& source);

    int link_type_;
    Capture capture_;
    std::int64_t first_ = 0;
    std::vector<int> universes_;
};
// A snapshot as a capture: each universe that has levels, one frame at offset 0 from its first source.
Capture capture_of_snapshot(const Snapshot& snapshot);
// A file to play: a snapshot (its first byte opens JSON) as capture_of_snapshot() makes it, else a
// capture. Throws DMXError "PATH: why" as reading either does.
Capture read_play_file(const QString& path);

// "sACN universes 1-4, 10 · 3 sources · 12:34.5 · 18,000 frames", and "(1,234 other packets passed
// over)" where some were.
QString capture_summary(const Capture& capture);
