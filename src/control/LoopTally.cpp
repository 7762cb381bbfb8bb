/*
 * Matches frames heard to frames sent by their number and turns the counts into figures on
 * request. sent() has to note a frame before it can be matched; until then its number counts as
 * foreign in received() and is passed over in received_elsewhere(). Events are counted in counts_
 * as they happen, while losses, percentiles and rate are worked out on a copy in figures(), so
 * asking midway does not disturb the tally.
 */
#include "LoopTally.h"

#include <algorithm>

namespace {

// At most 8 missing frames are offered as candidates, found among the newest 256 sent; a frame
// missing from further back is not offered.
constexpr std::size_t AWAITED_TRIED = 8;
constexpr std::size_t AWAITED_LOOKED = 256;

// The value at `fraction` of the way through `values` in order. Partly reorders them: the figures
// are asked for while a long run goes on, so no full sort.
double percentile_of(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    // Adding 0.5 rounds to the nearest place: for 100 values the 0.99 point is 98.51, so index 98,
    // and the median is index 50, the upper of the middle two.
    const auto at = std::size_t(std::min<double>(double(values.size() - 1), fraction * double(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

} // namespace

void LoopTally::sent(std::uint32_t number, Clock::time_point when)
{
    sent_.emplace(number, when);
    ++counts_.sent;
    // The first frame sets both ends of the span; later ones can only widen it.
    first_sent_ = std::min(first_sent_.value_or(when), when);
    last_sent_ = std::max(last_sent_.value_or(when), when);
}

std::optional<LoopBack> LoopTally::received(std::span<const std::uint8_t> levels, Clock::time_point when)
{
    // The newest frames sent that have not come back: what a frame whose number was changed on the
    // way may be.
    std::vector<std::uint32_t> awaited;
    // Among the newest few hundred only: a long clean run must not walk every frame it sent.
    std::size_t looked = 0;
    for (auto it = sent_.rbegin(); it != sent_.rend() && awaited.size() < AWAITED_TRIED && looked < AWAITED_LOOKED; ++it, ++looked)
        if (!back_.contains(it->first))
            awaited.push_back(it->first);
    const LoopFrameRead read = read_loop_frame(levels, awaited);
    const auto frame = sent_.find(read.number);
    if (read.kind == LoopFrameRead::Kind::Foreign || frame == sent_.end()) {
        ++counts_.foreign;
        return std::nullopt;
    }
    // Shifted, cut and merged frames only name the path, the first finding standing, and go on to
    // count as received with a latency.
    switch (read.kind) {
    case LoopFrameRead::Kind::Shifted:
        if (!counts_.path)
            counts_.path = QStringLiteral("the path moves every frame %1 channel(s) %2")
                               .arg(std::abs(read.shift))
                               .arg(read.shift > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        break;
    case LoopFrameRead::Kind::Cut:
        if (!counts_.path)
            counts_.path = QStringLiteral("the path cuts every frame to %1 slots").arg(read.slot_count);
        break;
    case LoopFrameRead::Kind::Merged:
        if (!counts_.path)
            counts_.path = QStringLiteral("the path merges another source into the frames (highest takes precedence)");
        break;
    case LoopFrameRead::Kind::Corrupted:
        // Comes before the duplicate check, so a corrupted second copy raises both counts.
        ++counts_.corrupted;
        if (counts_.first_changed.empty())
            counts_.first_changed = read.changed;
        break;
    default:
        break;
    }
    // Only the first copy of a number gets past here, so each frame has one latency.
    if (!back_.insert(read.number).second) {
        ++counts_.duplicated;
        return std::nullopt;
    }
    ++counts_.received;
    // Heard as 1, 3, 2, 4, only frame 2 is out of order: it is below the highest so far, which
    // stays 3.
    if (highest_ && read.number < *highest_)
        ++counts_.reordered;
    highest_ = std::max(highest_.value_or(read.number), read.number);
    const double latency = std::chrono::duration<double, std::milli>(when - frame->second).count();
    latencies_ms_.push_back(latency);
    max_ms_ = std::max(max_ms_, latency);
    return LoopBack{read.number, latency, read.kind == LoopFrameRead::Kind::Corrupted};
}

void LoopTally::received_elsewhere(int universe, std::span<const std::uint8_t> levels)
{
    const LoopFrameRead read = read_loop_frame(levels);
    if (read.kind == LoopFrameRead::Kind::Foreign || !sent_.contains(read.number))
        return;
    // Only the first such frame sets the universe; later ones are just counted.
    if (counts_.elsewhere++ == 0)
        counts_.elsewhere_universe = universe;
}

LoopFigures LoopTally::figures() const
{
    LoopFigures figures = counts_;
    // Nothing back where it was listened for, but the frames are heard on another universe.
    if (!figures.path && figures.received == 0 && figures.elsewhere > 0)
        figures.path = figures.elsewhere_universe == sent_universe_
                           ? QStringLiteral("the frames come back on universe %1, where they are sent, and the way back "
                                            "listens on another universe")
                                 .arg(figures.elsewhere_universe)
                           : QStringLiteral("the path moves the frames to universe %1").arg(figures.elsewhere_universe);
    // Cannot go negative while each number is sent once, as a frame is received only once. Frames
    // still on their way are included.
    figures.lost = figures.sent - figures.received;
    if (!latencies_ms_.empty()) {
        // A copy, because percentile_of() reorders what it is given.
        std::vector<double> latencies = latencies_ms_;
        figures.median_ms = percentile_of(latencies, 0.5);
        figures.p99_ms = percentile_of(latencies, 0.99);
        figures.max_ms = max_ms_;
    }
    if (sent_.size() > 1) {
        // The rate counts the gaps between frames: 31 frames over one second make 30 fps. Frames
        // all sent at the same instant have no span to divide by and leave the rate unset.
        const double span = std::chrono::duration<double>(*last_sent_ - *first_sent_).count();
        if (span > 0)
            figures.rate_fps = double(sent_.size() - 1) / span;
    }
    return figures;
}
