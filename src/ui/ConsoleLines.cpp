/*
 * Lays the lines end to end in one stream of bytes, with no separators, cut into blocks. A line
 * ends where the next one starts, or at used_ if it is the last.
 */
#include "ConsoleLines.h"

#include <algorithm>
#include <cstring>

void ConsoleLines::write_bytes(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t offset = used_ % BLOCK_SIZE;
        // At used_ = 1048576 with one block, the offset is 0 and block 1 is still to be made.
        if (offset == 0 && used_ / BLOCK_SIZE == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(BLOCK_SIZE));
        const std::size_t chunk = std::min(count, BLOCK_SIZE - offset);
        std::memcpy(blocks_[used_ / BLOCK_SIZE].get() + offset, bytes, chunk);
        used_ += chunk;
        bytes += chunk;
        count -= chunk;
    }
}

void ConsoleLines::append(const QString& text, bool is_error)
{
    // Taken before write_bytes() moves used_ on. An error line starting at byte 5 is stored as 11.
    starts_.push_back((used_ << 1) | (is_error ? 1u : 0u));
    const QByteArray utf8 = text.toUtf8();
    write_bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString ConsoleLines::text(qsizetype line) const
{
    const auto index = static_cast<std::size_t>(line);
    std::uint64_t begin = start_of(index);
    const std::uint64_t end = index + 1 < starts_.size() ? start_of(index + 1) : used_;
    const std::size_t first_block = begin / BLOCK_SIZE;
    // An empty line may start in a block not yet made, and end - 1 would wrap at 0.
    if (end == begin)
        return {};
    if ((end - 1) / BLOCK_SIZE == first_block)
        return QString::fromUtf8(blocks_[first_block].get() + begin % BLOCK_SIZE, static_cast<qsizetype>(end - begin));

    // Joined before decoding, as a block boundary can split a multi-byte character.
    QByteArray joined;
    joined.reserve(static_cast<qsizetype>(end - begin));
    while (begin < end) {
        const std::size_t offset = begin % BLOCK_SIZE;
        const std::size_t chunk = std::min<std::uint64_t>(end - begin, BLOCK_SIZE - offset);
        joined.append(blocks_[begin / BLOCK_SIZE].get() + offset, static_cast<qsizetype>(chunk));
        begin += chunk;
    }
    return QString::fromUtf8(joined);
}
