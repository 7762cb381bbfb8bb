#pragma once
// A recording of what a monitor hears, kept in a capture file that Wireshark opens as it is: each
// datagram of the universes monitored (and the discovery and poll traffic around them) with its
// sender and the moment the port handed it over; an Enttec Pro's input frames as sACN datagrams
// from the tester's own source name. The file's comment says what was recorded, from where and
// when, and (once the recording ends) by whom it was sent.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "capture/CaptureWriter.h"
#include "protocol/SacnPacket.h"

class Monitor;

// How often what is gathered goes to the disk: a full disk is said within this long.
inline constexpr std::chrono::milliseconds RECORDING_WRITE_EVERY{500};
// An Enttec Pro's input frames are kept as this sACN universe.
inline constexpr int RECORDED_INPUT_UNIVERSE = 1;

class MonitorRecording {
public:
    using Clock = std::chrono::steady_clock;

    // Starts keeping what `monitor` (started) hears into `store`, from `started_at` on the
    // monitor's clock, which is `started` on the calendar (UTC). `program` names the tester's
    // face in the file ("ZELQO DMX Tester 0.9.0", "dmxcheck 0.9.0"); an Enttec Pro's frames come
    // from the tester's own source name with `cid`. Throws DMXError "PATH: why" (`path` names the
    // store in words) when even the file's start cannot be written.
    MonitorRecording(Monitor& monitor, std::unique_ptr<CaptureStore> store, const QString& path, const QString& program,
                     const SacnCid& cid, QDateTime started, Clock::time_point started_at);
    // Ends the recording as stop() does, at the last frame or write; so does the monitor stopping.
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Writes what is gathered, when RECORDING_WRITE_EVERY has passed since the last write; false
    // once the writing has failed.
    bool write_if_due(Clock::time_point now);
    // Lets go of the monitor at `now`, writes what is left and the file's comment with the
    // sources heard. False when the writing failed (failure()). Once.
    bool stop(Clock::time_point now);
    bool stopped() const { return ended_at_.has_value(); }

    // "PATH: No space left on device: the recording stopped at 0:12.5 (3.2 MB); what it holds
    // until then is readable". Nothing while it goes on.
    std::optional<QString> failure() const;
    // How long it has recorded, until `now` or the end.
    Clock::duration length(Clock::time_point now) const;
    qint64 bytes() const { return writer_->size(); }
    long long frames() const { return writer_->packets(); }
    // "0:12.5 · 3.2 MB · 550 frames"
    QString figures_text(Clock::time_point now) const;
    // What is recorded: "sACN universes 1-4", "the DMX input on /dev/ttyUSB0".
    QString what() const;
    // "Recording sACN universes 1-4 to rig.pcapng"; "Recorded 0:12.5 · 3.2 MB · 550 frames of
    // sACN universes 1-4 to rig.pcapng".
    QString start_line() const;
    QString end_line(Clock::time_point now) const;
    const QString& path() const { return path_; }

private:
    void take(std::uint32_t sender, std::span<const std::uint8_t> datagram, Clock::time_point read);
    void take_input(std::span<const std::uint8_t> frame, Clock::time_point read);
    void keep(std::uint32_t sender, std::uint32_t destination, std::uint16_t port, std::span<const std::uint8_t> datagram,
              Clock::time_point read);
    // The file's comment: what, from where, since when; the sources once known.
    QString comment(bool with_sources) const;

    Monitor* monitor_;
    QString path_;
    QString program_;
    QString what_;
    QDateTime started_;
    std::int64_t start_ns_ = 0; // `started_` in nanoseconds since 1970
    Clock::time_point started_at_;
    std::unique_ptr<CaptureWriter> writer_;
    SacnPacket input_packet_;
    std::uint8_t input_sequence_ = 0;
    std::uint16_t ip_id_ = 0;
    Clock::time_point written_at_;
    Clock::time_point last_read_{};
    std::optional<Clock::time_point> ended_at_;
    std::optional<Clock::duration> failed_at_; // the length recorded when the writing failed
};
