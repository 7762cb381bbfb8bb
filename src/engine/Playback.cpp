/*
 * Plays a capture's frames back at their recorded spacing, scaled by a speed and optionally
 * looped. The constructor works out where each frame goes and how long a loop lasts. start() sets
 * the time origin and must come before advance(), which sends what is due through the send
 * callback and returns when to call again, or nothing at the end. The position and progress text
 * are derived from the same origin and loop count.
 */
#include "Playback.h"

#include <QStringList>
#include <algorithm>

#include "core/DMXError.h"
#include "core/DurationText.h"

Playback::Playback(const Capture& capture, PlaySettings settings, UniverseSet targets, Send send)
    : capture_(capture), settings_(std::move(settings)), targets_(std::move(targets)), send_(std::move(send))
{
    // Clamped before anything uses it: due() and length() divide by the speed.
    settings_.speed = std::clamp(settings_.speed, PLAY_SLOWEST, PLAY_FASTEST);
    target_.reserve(capture_.frames.size());
    std::map<int, std::chrono::nanoseconds> second; // each universe's second frame, for the loop's gap
    std::map<int, std::chrono::nanoseconds> first;
    for (const CapturedFrame& frame : capture_.frames) {
        const int target = target_of(frame.universe);
        // target_ runs parallel to the capture's frames; 0 marks a frame that advance() passes
        // over without sending.
        target_.push_back(targets_.contains(target) ? target : 0);
        if (!first.count(frame.universe))
            first[frame.universe] = frame.offset;
        else if (!second.count(frame.universe))
            second[frame.universe] = frame.offset;
    }
    // A loop goes on as the capture went: its first universe's interval between two frames.
    std::chrono::nanoseconds gap = PLAY_LOOP_GAP_DEFAULT;
    // With frames of the first universe at 0 and 25 ms the gap is 25 ms. The floor of 1 ms covers
    // two frames with the same time; a universe with a single frame leaves the default.
    if (!capture_.frames.empty())
        if (const auto found = second.find(capture_.frames.front().universe); found != second.end())
            gap = std::max(std::chrono::nanoseconds(1'000'000), found->second - first[found->first]);
    // A 10 s capture with a 25 ms gap repeats every 10.025 s.
    period_ = capture_.duration() + gap;
}

// A universe missing from the map plays under its own number.
int Playback::target_of(int recorded) const
{
    const auto mapped = settings_.map.find(recorded);
    return mapped == settings_.map.end() ? recorded : mapped->second;
}

// Returns recorded numbers, whereas unfed() returns target numbers.
UniverseSet Playback::played() const
{
    std::vector<int> played;
    for (const int universe : capture_.universes.universes())
        if (targets_.contains(target_of(universe)))
            played.push_back(universe);
    return UniverseSet::of(played);
}

// The targets no recorded universe leads to, found by trying each pair.
UniverseSet Playback::unfed() const
{
    std::vector<int> unfed;
    for (const int target : targets_.universes()) {
        bool fed = false;
        for (const int universe : capture_.universes.universes())
            fed = fed || target_of(universe) == target;
        if (!fed)
            unfed.push_back(target);
    }
    return UniverseSet::of(unfed);
}

// An empty capture is finished at once, so advance() never indexes into it.
void Playback::start(Clock::time_point now)
{
    start_ = now;
    next_ = 0;
    loop_ = 0;
    sent_ = 0;
    finished_ = capture_.frames.empty();
}

// Reckoned from the start each time, so late calls do not add up to a drift. In loop 1 with a
// period of 10.025 s, an offset of 50 ms at speed 2 is due 10.075 / 2 = 5.0375 s after the start.
Playback::Clock::time_point Playback::due(std::size_t index, long long loop) const
{
    const double at = (double(loop) * double(period_.count()) + double(capture_.frames[index].offset.count())) / settings_.speed;
    return start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(std::llround(at)));
}

// A late call sends every overdue frame in the capture's order before it returns.
std::optional<Playback::Clock::time_point> Playback::advance(Clock::time_point now)
{
    while (!finished_) {
        if (next_ == capture_.frames.size()) {
            // An instant (a snapshot) has nothing to loop: it was sent, and stands.
            if (!settings_.loop || capture_.duration().count() == 0) {
                finished_ = true;
                break;
            }
            // Reached in the same call that passed the last frame, so loop_ already counts the
            // next pass during the gap.
            next_ = 0;
            ++loop_;
        }
        const Clock::time_point at = due(next_, loop_);
        if (at > now)
            return at;
        if (const int target = target_[next_]) {
            send_(target, capture_.levels(next_));
            ++sent_;
        }
        ++next_;
    }
    return std::nullopt;
}

Playback::Clock::duration Playback::length() const
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(std::llround(double(capture_.duration().count()) / settings_.speed)));
}

// Elapsed time times speed, less the loops gone by. In the gap loop_ is already one ahead and the
// result negative, 10.01 - 10.025 s for instance, so the clamp shows 0.
std::chrono::nanoseconds Playback::position(Clock::time_point now) const
{
    if (finished_)
        return capture_.duration();
    const auto played = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_);
    const auto in_capture = std::chrono::nanoseconds(std::llround(double(played.count()) * settings_.speed));
    const auto in_loop = in_capture - loop_ * period_;
    return std::clamp<std::chrono::nanoseconds>(in_loop, std::chrono::nanoseconds(0), capture_.duration());
}

QString Playback::progress_text(Clock::time_point now) const
{
    QString text = clock_text(position(now)) + QStringLiteral(" of ") + clock_text(capture_.duration());
    // loop_ counts from 0, so the second pass reads "loop 2"; the first is not mentioned.
    if (loop_ > 0)
        text += QStringLiteral(" · loop %1").arg(loop_ + 1);
    return text;
}

// "1=11, 2=12" gives {1: 11, 2: 12}. Two recorded universes may share a target. An empty text or a
// trailing comma leaves an empty part, which is refused.
std::map<int, int> read_universe_map(const QString& text, int highest, const QString& what)
{
    std::map<int, int> map;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList sides = part.trimmed().split(QLatin1Char('='));
        bool from_ok = false;
        bool to_ok = false;
        // Without exactly two sides, as in "1=2=3", both flags stay false and the part is refused
        // below.
        const int from = sides.size() == 2 ? sides[0].trimmed().toInt(&from_ok) : 0;
        const int to = sides.size() == 2 ? sides[1].trimmed().toInt(&to_ok) : 0;
        if (!from_ok || !to_ok)
            throw DMXError(QStringLiteral("%1: \"%2\" is not RECORDED=PLAYED, such as 1=11").arg(what, part.trimmed()));
        if (from < 1 || from > highest || to < 1 || to > highest)
            throw DMXError(QStringLiteral("%1: %2 names a universe outside 1 to %3").arg(what, part.trimmed()).arg(highest));
        // emplace() leaves an existing entry alone and reports false, so even a repeated identical
        // pair is an error.
        if (!map.emplace(from, to).second)
            throw DMXError(QStringLiteral("%1: universe %2 is mapped twice").arg(what).arg(from));
    }
    return map;
}
