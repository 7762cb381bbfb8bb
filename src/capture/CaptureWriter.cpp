/*
 * Gathers pcapng blocks in memory and hands them to a CaptureStore in large pieces. Both add
 * methods append to pending_ and then call gathered(), which writes once the piece is full;
 * flush(), close() and the destructor write the rest. The first failure is kept in failure_ and
 * stops all later writing, so the file keeps what it held by then.
 */
#include "CaptureWriter.h"

#include <QFile>

#include "Pcapng.h"
#include "core/DMXError.h"

namespace {

// Unbuffered, so that a full disk shows at the write that hits it and append() can report it.
class FileStore final : public CaptureStore {
public:
    explicit FileStore(const QString& path) : file_(path) {}
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered); }

    bool append(const QByteArray& bytes) override
    {
        return file_.seek(file_.size()) && file_.write(bytes) == bytes.size();
    }
    bool overwrite(qint64 at, const QByteArray& bytes) override
    {
        // The position goes back to the end whether or not the write succeeded.
        const qint64 end = file_.size();
        const bool done = file_.seek(at) && file_.write(bytes) == bytes.size();
        file_.seek(end);
        return done;
    }
    void cut(qint64 size) override { file_.resize(size); }
    QString error() const override { return file_.errorString(); }

private:
    QFile file_;
};

} // namespace

std::unique_ptr<CaptureStore> open_capture_file(const QString& path)
{
    auto store = std::make_unique<FileStore>(path);
    if (!store->open())
        throw DMXError(path + QStringLiteral(": ") + store->error(), ErrorKind::NoPermission);
    return store;
}

CaptureWriter::CaptureWriter(std::unique_ptr<CaptureStore> store, const QString& comment, const QString& application)
    : store_(std::move(store)), application_(application)
{
    pending_ = pcapng_section(comment, application_, CAPTURE_COMMENT_ROOM) + pcapng_interface(QStringLiteral("DMX heard by the tester"));
    write_pending();
    if (failure_)
        throw DMXError(*failure_);
}

// A failure here has nobody to tell; callers who need to know call flush() or close() first. After
// close() nothing is left to write.
CaptureWriter::~CaptureWriter() { flush(); }

void CaptureWriter::add(std::int64_t nanoseconds, std::span<const std::uint8_t> packet)
{
    if (failure_)
        return;
    pending_ += pcapng_packet(nanoseconds, packet);
    gathered();
}

void CaptureWriter::add_udp(std::int64_t nanoseconds, std::uint32_t source, std::uint16_t source_port, std::uint32_t destination,
                            std::uint16_t port, std::span<const std::uint8_t> payload, std::uint16_t id)
{
    if (failure_)
        return;
    append_pcapng_udp_packet(pending_, nanoseconds, source, source_port, destination, port, payload, id);
    gathered();
}

void CaptureWriter::gathered()
{
    ++pending_packets_;
    // Tested after the packet is in, so a piece can pass the limit by part of one packet but never
    // splits one.
    if (pending_.size() >= CAPTURE_WRITE_PIECE)
        write_pending();
}

bool CaptureWriter::flush()
{
    if (!failure_ && !pending_.isEmpty())
        write_pending();
    return !failure_;
}

bool CaptureWriter::close(const QString& comment)
{
    if (!flush())
        return false;
    // The section header is the file's first block; the comment's room keeps its length.
    if (!store_->overwrite(0, pcapng_section(comment, application_, CAPTURE_COMMENT_ROOM)))
        failure_ = store_->error();
    return !failure_;
}

void CaptureWriter::write_pending()
{
    if (store_->append(pending_)) {
        written_ += pending_.size();
        packets_ += pending_packets_;
    } else {
        // Part of the piece may be on the disk: cut it off, so that the file ends on a whole block.
        failure_ = store_->error();
        // written_ grows only by whole pieces. If 262,200 bytes are in and the next piece breaks
        // off, the file goes back to 262,200.
        store_->cut(written_);
    }
    // Emptied after a failure too, so size() and packets() then count just what the file holds.
    pending_.resize(0); // its room stays for the next piece
    pending_packets_ = 0;
}
