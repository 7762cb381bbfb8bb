#pragma once
// A capture file being written: pcapng blocks gathered in memory and written in large pieces, each
// piece whole or not at all, so that whatever stops the writing (a full disk, Ctrl+C, a crash
// after the last piece) leaves a file that every reader opens, holding every packet written
// before it. The section header's comment is written again in place when the capture closes.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// Where the bytes go: a file, or a test's store.
class CaptureStore {
public:
    virtual ~CaptureStore() = default;
    // Appends all of `bytes`; false (error() says why) when not all of them could be written.
    virtual bool append(const QByteArray& bytes) = 0;
    // Writes `bytes` over what is at `at`; false as append().
    virtual bool overwrite(qint64 at, const QByteArray& bytes) = 0;
    // Cuts the store back to `size` bytes.
    virtual void cut(qint64 size) = 0;
    virtual QString error() const = 0;
};

// The file at `path`, created or emptied. Throws DMXError "PATH: why".
std::unique_ptr<CaptureStore> open_capture_file(const QString& path);

// Room kept for the file's comment, so that it can be written again in place.
inline constexpr int CAPTURE_COMMENT_ROOM = 4096;
// Packets are gathered up to this much before they are written.
inline constexpr qsizetype CAPTURE_WRITE_PIECE = 256 * 1024;

class CaptureWriter {
public:
    // Writes the section header (with `comment`) and the interface. Throws DMXError "why" when
    // even that cannot be written.
    CaptureWriter(std::unique_ptr<CaptureStore> store, const QString& comment, const QString& application);
    // Writes what is gathered (close() not called: the comment stays as first written).
    ~CaptureWriter();

    // One IPv4 packet at `nanoseconds` since 1970. Nothing once the writing has failed.
    void add(std::int64_t nanoseconds, std::span<const std::uint8_t> packet);
    // One UDP datagram, its IPv4 and UDP headers made for it (append_pcapng_udp_packet).
    void add_udp(std::int64_t nanoseconds, std::uint32_t source, std::uint16_t source_port, std::uint32_t destination,
                 std::uint16_t port, std::span<const std::uint8_t> payload, std::uint16_t id);
    // Writes what is gathered; false once the writing has failed (failure() says why).
    bool flush();
    // Writes what is gathered and the comment again, in its room; the store is done with.
    bool close(const QString& comment);

    // Why the writing stopped: the store's words ("No space left on device"); nothing while it goes on.
    const std::optional<QString>& failure() const { return failure_; }
    // Bytes in the file and gathered for it.
    qint64 size() const { return written_ + qint64(pending_.size()); }
    // Packets in the file and gathered for it.
    long long packets() const { return packets_ + pending_packets_; }

private:
    // A packet was gathered: written once the piece is full.
    void gathered();
    void write_pending();

    std::unique_ptr<CaptureStore> store_;
    QString application_;
    QByteArray pending_;
    qint64 written_ = 0;
    long long packets_ = 0;
    long long pending_packets_ = 0;
    std::optional<QString> failure_;
};
