#pragma once
// The console's lines, stored compactly: a night-long sweep logs millions of lines and the console
// never drops one. Text is kept as UTF-8 in fixed-size blocks that are never moved, and each line
// costs its bytes plus one 8-byte index entry.

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class ConsoleLines {
public:
    void append(const QString& text, bool is_error);

    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }
    QString text(qsizetype line) const;
    bool is_error(qsizetype line) const { return starts_[static_cast<std::size_t>(line)] & 1u; }

private:
    static constexpr std::size_t BLOCK_SIZE = 1u << 20;

    std::uint64_t start_of(std::size_t line) const { return starts_[line] >> 1; }
    void write_bytes(const char* bytes, std::size_t count);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint64_t used_ = 0;
    // Offset of each line's first byte, shifted left once; the low bit marks an error line.
    std::deque<std::uint64_t> starts_;
};
