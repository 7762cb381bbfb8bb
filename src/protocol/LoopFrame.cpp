#include "LoopFrame.h"

#include <algorithm>

namespace {

constexpr std::size_t HEADER = 6; // number (4) and check (2)
constexpr int MAX_SHIFT = 16;     // how far along the channels a moved frame is looked for

std::uint8_t scramble(std::uint8_t low, int index) { return std::uint8_t(low * 0x9D + index * 0x3B + 0x5A); }

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF) over every slot but the two that hold it.
std::uint16_t check_of(std::span<const std::uint8_t> frame)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t slot = 0; slot < frame.size(); ++slot) {
        if (slot == 4 || slot == 5)
            continue;
        crc ^= std::uint16_t(frame[slot] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

std::uint32_t number_of(std::span<const std::uint8_t> frame)
{
    const std::uint8_t low = frame[0];
    std::uint32_t number = low;
    for (int i = 1; i < 4; ++i)
        number |= std::uint32_t(std::uint8_t(frame[std::size_t(i)] ^ scramble(low, i))) << (8 * i);
    return number;
}

bool intact(std::span<const std::uint8_t> frame)
{
    return frame.size() == CHANNELS && check_of(frame) == ((unsigned(frame[4]) << 8) | frame[5]);
}

} // namespace

LoopLevels encode_loop_frame(std::uint32_t number)
{
    LoopLevels frame{};
    const auto low = std::uint8_t(number & 0xFF);
    frame[0] = low;
    for (int i = 1; i < 4; ++i)
        frame[std::size_t(i)] = std::uint8_t(std::uint8_t(number >> (8 * i)) ^ scramble(low, i));
    for (std::size_t slot = HEADER; slot < CHANNELS; ++slot)
        frame[slot] = std::uint8_t(number + 7 * slot);
    const std::uint16_t check = check_of(frame);
    frame[4] = std::uint8_t(check >> 8);
    frame[5] = std::uint8_t(check & 0xFF);
    return frame;
}

LoopFrameRead read_loop_frame(std::span<const std::uint8_t> levels, std::span<const std::uint32_t> awaited)
{
    LoopFrameRead read;
    if (levels.size() >= HEADER && intact(levels)) {
        read.kind = LoopFrameRead::Kind::Intact;
        read.number = number_of(levels);
        return read;
    }
    // Moved along the channels: an intact frame found at an offset (its far end lost or padded).
    for (int shift = -MAX_SHIFT; shift <= MAX_SHIFT && levels.size() == CHANNELS; ++shift) {
        if (shift == 0)
            continue;
        LoopLevels moved{};
        for (int slot = 0; slot < CHANNELS; ++slot)
            if (const int from = slot + shift; from >= 0 && from < CHANNELS)
                moved[std::size_t(slot)] = levels[std::size_t(from)];
        // The slots moved out of the frame cannot be compared: the header and the check, and the
        // pattern from the number, must agree on the rest.
        const std::uint32_t number = number_of(moved);
        const LoopLevels sent = encode_loop_frame(number);
        bool same = true;
        for (int slot = 0; slot < CHANNELS && same; ++slot)
            if (const int from = slot + shift; from >= 0 && from < CHANNELS)
                same = moved[std::size_t(slot)] == sent[std::size_t(slot)];
        if (same) {
            read.kind = LoopFrameRead::Kind::Shifted;
            read.number = number;
            read.shift = shift;
            return read;
        }
    }
    if (levels.size() < CHANNELS && levels.size() >= HEADER) {
        // Cut short: what came is the start of a test frame.
        const std::uint32_t number = number_of(levels);
        const LoopLevels sent = encode_loop_frame(number);
        if (std::equal(levels.begin(), levels.end(), sent.begin()) ||
            (levels.size() > HEADER && std::equal(levels.begin() + HEADER, levels.end(), sent.begin() + HEADER))) {
            read.kind = LoopFrameRead::Kind::Cut;
            read.number = number;
            read.slot_count = int(levels.size());
            return read;
        }
        return read;
    }
    if (levels.size() != CHANNELS)
        return read;
    // A frame of ours with changed slots: its number as it reads, or one of those awaited. The
    // candidate that explains it best wins: one bit changed throughout, else the fewest slots.
    std::vector<std::uint32_t> candidates{awaited.begin(), awaited.end()};
    candidates.push_back(number_of(levels));
    std::optional<LoopFrameRead> best;
    bool best_one_bit = false;
    int best_differing = CHANNELS + 1;
    for (const std::uint32_t number : candidates) {
        const LoopLevels sent = encode_loop_frame(number);
        std::vector<int> changed;
        bool at_least = true;
        int differing = 0;
        std::uint8_t flipped = 0; // every bit that differs in some slot
        for (int slot = 0; slot < CHANNELS; ++slot)
            if (levels[std::size_t(slot)] != sent[std::size_t(slot)]) {
                ++differing;
                at_least = at_least && levels[std::size_t(slot)] > sent[std::size_t(slot)];
                flipped |= std::uint8_t(levels[std::size_t(slot)] ^ sent[std::size_t(slot)]);
                if (changed.size() < LOOP_CHANGED_SHOWN)
                    changed.push_back(slot + 1);
            }
        // One bit held high or low on the line: that bit alone differs, in however many slots. It
        // is corruption, though a bit held high leaves every slot at least as sent.
        const bool one_bit = flipped != 0 && (flipped & (flipped - 1)) == 0;
        const bool merged = at_least && differing > 1 && !one_bit;
        // Every slot at least as sent: another source merged in, highest taking precedence; else
        // most of the pattern as sent: this frame, with some slots changed.
        if (differing == 0 || !(merged || one_bit || differing <= CHANNELS / 4))
            continue;
        if (best && !(one_bit && !best_one_bit) && !(one_bit == best_one_bit && differing < best_differing))
            continue;
        best = LoopFrameRead{merged ? LoopFrameRead::Kind::Merged : LoopFrameRead::Kind::Corrupted, number, std::move(changed)};
        best_one_bit = one_bit;
        best_differing = differing;
    }
    return best.value_or(read);
}
