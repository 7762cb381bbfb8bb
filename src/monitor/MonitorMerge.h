#pragma once
// What a receiver makes of the sources on one universe, as the monitor shows it: who sends, how
// fast and how well, and the levels that win. Pure rules over the packets taken and a clock, so
// that the tests run them on tables of literal packets and a hand-stepped time.
//
// sACN (E1.31-2016): the highest priority wins; sources at the same highest priority are merged
// highest-takes-precedence per channel. A packet whose sequence number is within the 20 before the
// last one is out of order: dropped and counted. Preview packets and start codes other than 0 are
// ignored and counted. A source is lost after 2.5 s without a packet, or at once when it says its
// stream is terminated.
//
// DMX input (a widget's DMX in): one source, the line; frames reported after a loss are counted as
// receive errors and not shown; the source is lost after 1.5 s without a frame (DMX-512 allows a
// second between frames).
//
// Art-Net: up to two sources (by address) merged highest-takes-precedence, as Art-Net nodes do; a
// third is ignored; a source is forgotten after 10 s of silence. A short ArtDmx leaves the rest of
// its source's channels at 0.

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/ArtNetPacket.h"
#include "EnttecProInput.h"
#include "protocol/SacnDiscovery.h"
#include "core/Dmx.h"

inline constexpr std::chrono::milliseconds SACN_SOURCE_TIMEOUT{2500};
inline constexpr std::chrono::seconds ARTNET_SOURCE_TIMEOUT{10};
inline constexpr std::chrono::milliseconds DMX_INPUT_TIMEOUT{1500};
inline constexpr int SACN_SEQUENCE_WINDOW = 20;
// Sources kept per universe; beyond them a flood of made-up sources costs nothing.
inline constexpr int MONITOR_MAX_SOURCES = 64;
inline constexpr int ARTNET_MERGED_SOURCES = 2;
// Why an sACN source that said its stream ended has gone.
inline constexpr const char* STREAM_TERMINATED = "stream terminated";

// One source as the monitor lists it.
struct MonitorSource {
    using Clock = std::chrono::steady_clock;

    std::uint32_t address = 0; // network sources
    QString port;              // a DMX input: the port it is read through
    QString name;
    std::optional<std::array<std::uint8_t, 16>> cid; // sACN
    std::optional<int> priority;                     // sACN
    long long frames = 0;            // heard, in order (taken into the levels unless `merged` is false)
    long long sequence_errors = 0;   // out of order, dropped
    long long ignored = 0;           // preview, other start codes
    long long receive_errors = 0;    // DMX input: frames after an overrun or a queue overflow
    double fps = 0;                  // frames a second over the last full second
    Clock::time_point last_frame{};
    bool merged = true;              // Art-Net: false for a source beyond the two merged
    QString lost;                    // a source that has gone: why ("no data for 2.5 s")
    std::array<std::uint8_t, CHANNELS> levels{};

    // For the rate and the sequence check.
    Clock::time_point rate_since{};
    int rate_frames = 0;
    std::optional<std::uint8_t> last_sequence;
};

// A line for the console: what happened, and whether it is a warning.
struct MonitorLine {
    QString text;
    bool warning = false;

    friend bool operator==(const MonitorLine&, const MonitorLine&) = default;
};

// The sources that have gone, oldest first, each with why; one that is heard again leaves the list.
// The newest MONITOR_MAX_SOURCES are kept.
class LostSources {
public:
    void add(MonitorSource source, const QString& reason);
    void heard_again(const MonitorSource& source);
    const std::vector<MonitorSource>& list() const { return lost_; }

private:
    std::vector<MonitorSource> lost_;
};

class SacnMerge {
public:
    using Clock = MonitorSource::Clock;

    explicit SacnMerge(int universe) : universe_(universe) {}
    int universe() const { return universe_; }

    // Takes a packet from `sender` at `now`; packets of other universes are passed over. Appends
    // the console's lines to `lines`. Returns whether the merged levels may have changed.
    bool take(const SacnData& packet, std::uint32_t sender, Clock::time_point now, std::vector<MonitorLine>& lines);
    // Sources silent for 2.5 s at `now` are lost. Returns whether the merged levels may have changed.
    bool expire(Clock::time_point now, std::vector<MonitorLine>& lines);

    const std::vector<MonitorSource>& sources() const { return sources_; }
    const std::vector<MonitorSource>& lost_sources() const { return lost_.list(); }
    const std::array<std::uint8_t, CHANNELS>& levels() const { return levels_; }
    // Packets not counted for any source: ignored before their source was known, or beyond the cap.
    long long ignored() const { return ignored_; }

private:
    void merge(std::vector<MonitorLine>& lines);

    int universe_;
    std::vector<MonitorSource> sources_;
    LostSources lost_;
    std::array<std::uint8_t, CHANNELS> levels_{};
    long long ignored_ = 0;
    bool conflict_said_ = false;
    bool cap_said_ = false;
};

class ArtNetMerge {
public:
    using Clock = MonitorSource::Clock;

    explicit ArtNetMerge(PortAddress port_address) : port_address_(port_address) {}
    PortAddress port_address() const { return port_address_; }

    bool take(const ArtDmxIn& packet, std::uint32_t sender, Clock::time_point now, std::vector<MonitorLine>& lines);
    bool expire(Clock::time_point now, std::vector<MonitorLine>& lines);
    // The name a node gives in its ArtPollReply, for its source's lines and the list.
    void name_source(std::uint32_t address, const QString& name);

    const std::vector<MonitorSource>& sources() const { return sources_; }
    const std::vector<MonitorSource>& lost_sources() const { return lost_.list(); }
    const std::array<std::uint8_t, CHANNELS>& levels() const { return levels_; }

private:
    void merge();

    PortAddress port_address_;
    std::vector<MonitorSource> sources_;
    LostSources lost_;
    std::vector<std::pair<std::uint32_t, QString>> names_;
    std::array<std::uint8_t, CHANNELS> levels_{};
    bool cap_said_ = false;
};

// The DMX arriving at a widget's input, as one source.
class DmxInputMerge {
public:
    using Clock = MonitorSource::Clock;

    explicit DmxInputMerge(QString port);
    const QString& port() const { return port_; }

    // Takes what the input received up to `now`. Returns whether the levels may have changed.
    bool take(const DmxInputBatch& batch, Clock::time_point now, std::vector<MonitorLine>& lines);
    // The line silent for DMX_INPUT_TIMEOUT at `now` is lost. Returns whether the levels may have changed.
    bool expire(Clock::time_point now, std::vector<MonitorLine>& lines);

    const std::vector<MonitorSource>& sources() const { return sources_; }
    const std::vector<MonitorSource>& lost_sources() const { return lost_.list(); }
    const std::array<std::uint8_t, CHANNELS>& levels() const { return levels_; }

private:
    QString port_;
    std::vector<MonitorSource> sources_;
    LostSources lost_;
    std::array<std::uint8_t, CHANNELS> levels_{};
    bool overflow_said_ = false;
    bool overrun_said_ = false;
};

// "Console A (10.0.0.5)", or the address alone for a source without a name; a DMX input's port.
QString monitor_source_label(const MonitorSource& source);
