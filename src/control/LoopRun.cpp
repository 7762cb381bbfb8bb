/*
 * Keeps a loop test on schedule, files each returning frame under its place in the run, and words
 * the outcome for console, window and JSON. The owner waits for next_due(), sends next_frame() and
 * then calls sent(), which moves the count both of them work from. Frames heard go through heard()
 * to the tally, which decides whether they belong to the run. The per-frame vectors grow together
 * in sent(), so one index means the same frame in each. The text and JSON functions further down
 * only read a LoopFigures and keep no state.
 */
#include "LoopRun.h"

#include <QJsonArray>
#include <QStringList>
#include <algorithm>
#include <cmath>


// The floor of 0.001 fps keeps a zero or negative rate from dividing by zero or giving a period
// that runs backwards. 30 fps gives a period of about 33.3 ms.
LoopRun::LoopRun(LoopSettings settings, Clock::time_point start, std::uint32_t first_number)
    : settings_(settings),
      period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / std::max(settings.rate_fps, 0.001)))),
      anchor_(start),
      first_number_(first_number)
{
    // Bounds only the memory set aside; next_due() still counts against settings_.frames as given.
    // Without the lower bound a negative count would turn into a huge size.
    const auto frames = std::size_t(std::clamp<long long>(settings.frames, 0, LOOP_MAX_FRAMES));
    sent_at_.reserve(frames);
    latency_ms_.reserve(frames);
}

std::optional<LoopRun::Clock::time_point> LoopRun::next_due() const
{
    if (frames_sent() >= settings_.frames)
        return std::nullopt;
    // Counted from the anchor, not from the last send, so small delays do not add up: at 10 fps
    // frame 3 is due 300 ms after the start even if frame 2 left 20 ms late.
    return anchor_ + period_ * (frames_sent() - anchor_index_);
}

// The number depends only on how many frames were noted, so asking again before sent() gives the
// same frame.
LoopLevels LoopRun::next_frame() const { return encode_loop_frame(first_number_ + std::uint32_t(frames_sent())); }

void LoopRun::sent(Clock::time_point when)
{
    // Read before anything is recorded, since the due time follows from frames_sent(). Once the
    // planned frames have gone, a further call changes nothing.
    const std::optional<Clock::time_point> due = next_due();
    if (!due)
        return;
    // More than a frame's time late: the schedule starts again from this frame.
    if (when > *due + period_) {
        // At 10 fps, frame 5 due at 500 ms but sent at 650 ms becomes the new anchor, and frame 6
        // is due at 750 ms. Had it left at 580 ms, frame 6 would stay due at 600 ms.
        anchor_ = when;
        anchor_index_ = frames_sent();
    }
    // Must come before the push_back below, which raises frames_sent() and would make the number
    // one too high.
    tally_.sent(first_number_ + std::uint32_t(frames_sent()), when);
    sent_at_.push_back(when);
    // A negative latency marks the frame as not back; figures() relies on it.
    latency_ms_.push_back(-1);
    corrupted_.push_back(false);
}

void LoopRun::heard(std::span<const std::uint8_t> frame, Clock::time_point when)
{
    const std::optional<LoopBack> back = tally_.received(frame, when);
    if (!back)
        return;
    // With a first number of 5000, frame 5003 belongs at index 3. The subtraction is unsigned, so
    // a number below the first would become a very large index and fail the range check.
    const std::size_t index = back->number - first_number_;
    if (index < latency_ms_.size()) {
        latency_ms_[index] = float(back->latency_ms);
        corrupted_[index] = back->corrupted;
    }
}

std::optional<LoopRun::Clock::time_point> LoopRun::stragglers_until() const
{
    if (next_due() || sent_at_.empty())
        return std::nullopt;
    // Runs from when the last frame really went out, not from when it was due.
    return sent_at_.back() + LOOP_STRAGGLER_WAIT;
}

bool LoopRun::over(Clock::time_point now) const
{
    if (next_due())
        return false;
    // The order of the tests matters: a run of no frames has no stragglers' time to dereference,
    // but all_back() is already true with nothing sent.
    return tally_.all_back() || now >= *stragglers_until();
}

// The tally counts every frame not back as lost; here the recent ones are taken out again. The
// walk goes from the newest frame back and ends at the first one old enough, so it relies on send
// times that never decrease.
LoopFigures LoopRun::figures(Clock::time_point now, bool final) const
{
    LoopFigures figures = tally_.figures();
    // Each keep-alive may bring one extra copy back, so 3 duplicates after 2 repeats leave 1. A
    // repeat whose copy never returned would take the count below zero, hence the floor.
    figures.duplicated = std::max<long long>(0, figures.duplicated - repeats_);
    if (final)
        return figures;
    // Frames sent lately and not back yet are on their way.
    for (std::size_t i = sent_at_.size(); i-- > 0 && now - sent_at_[i] < LOOP_STRAGGLER_WAIT;)
        figures.on_the_way += latency_ms_[i] < 0 ? 1 : 0;
    // With 120 sent and 115 back the tally says 5 lost; if 3 of those left within the last 2
    // seconds, 3 are on their way and 2 lost.
    figures.lost = std::max<long long>(0, figures.lost - figures.on_the_way);
    return figures;
}

std::uint32_t loop_first_number(LoopRun::Clock::time_point now)
{
    // Room for the most frames a run sends above it, under 2^24.
    const auto ticks = std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    // The highest start is 15,777,215, so a run of 1,000,000 frames ends at 16,777,214, still
    // under 2^24.
    return std::uint32_t(ticks % ((1u << 24) - std::uint64_t(LOOP_MAX_FRAMES)));
}

QString loop_milliseconds_text(std::optional<double> ms)
{
    // The decimals are chosen before rounding: 1.234 gives "1.23 ms", 12.34 gives "12.3 ms", and
    // 9.996 gives "10.00 ms".
    return ms ? QString::number(*ms, 'f', *ms < 10 ? 2 : 1) + QStringLiteral(" ms") : QStringLiteral("\u2014");
}

QString loop_rate_text(std::optional<double> fps)
{
    return (fps ? QString::number(*fps, 'f', 1) : QStringLiteral("\u2014")) + QStringLiteral(" fps");
}

QString loop_verdict_word(LoopVerdict verdict)
{
    switch (verdict) {
    case LoopVerdict::Pass: return QStringLiteral("pass");
    case LoopVerdict::Fail: return QStringLiteral("fail");
    case LoopVerdict::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

namespace {

QString latency_text(const LoopFigures& figures)
{
    return QStringLiteral("latency median %1, p99 %2, max %3")
        .arg(loop_milliseconds_text(figures.median_ms), loop_milliseconds_text(figures.p99_ms), loop_milliseconds_text(figures.max_ms));
}

QString frames_text(long long count) { return QString::number(count) + (count == 1 ? QStringLiteral(" frame") : QStringLiteral(" frames")); }


QJsonArray slots_json(const std::vector<int>& changed)
{
    QJsonArray numbers;
    for (const int slot : changed)
        numbers.append(slot);
    return numbers;
}

// To `places` decimal places, as a JSON number prints it; null where nothing was measured.
QJsonValue rounded(std::optional<double> value, int places)
{
    if (!value)
        return QJsonValue::Null;
    const double scale = std::pow(10.0, places);
    return std::round(*value * scale) / scale;
}

// "98 of 100 frames back", "intact" where nothing else befell them, and what did.
QStringList counts_text(const LoopFigures& figures, bool intact)
{
    // The frames back include the corrupted ones but no second copies. Whether to say "intact" is
    // left to the caller.
    QStringList parts{QStringLiteral("%1 of %2 back%3").arg(figures.received).arg(frames_text(figures.sent)).arg(intact ? QStringLiteral(" intact") : QString())};
    if (figures.lost > 0)
        parts << QStringLiteral("%1 lost").arg(figures.lost);
    if (figures.on_the_way > 0)
        parts << QStringLiteral("%1 on their way").arg(figures.on_the_way);
    if (figures.corrupted > 0) {
        // The slots are those of the first corrupted frame, while the count beside them covers all
        // of them.
        QStringList numbers;
        for (const int slot : figures.first_changed)
            numbers << QString::number(slot);
        parts << QStringLiteral("%1 corrupted (first changed slots %2)").arg(figures.corrupted).arg(numbers.join(QStringLiteral(", ")));
    }
    if (figures.duplicated > 0)
        parts << QStringLiteral("%1 duplicated").arg(figures.duplicated);
    if (figures.reordered > 0)
        parts << QStringLiteral("%1 out of order").arg(figures.reordered);
    return parts;
}

} // namespace

QString loop_result_line(const LoopFigures& figures, long long planned)
{
    if (figures.stopped) {
        // `planned` is 0 when the caller gives none; the larger number avoids "100 of 0 frames".
        const QString head = QStringLiteral("Loop test stopped after %1 of %2: ").arg(figures.sent).arg(frames_text(std::max(planned, figures.sent)));
        // Frames on their way do not spoil "intact", since they are no longer among the lost in
        // interim figures.
        const bool intact = figures.lost == 0 && figures.corrupted == 0 && figures.duplicated == 0 && figures.reordered == 0 && !figures.path;
        QStringList parts = counts_text(figures, intact && figures.received > 0);
        if (figures.received > 0)
            parts << latency_text(figures);
        parts << loop_rate_text(figures.rate_fps);
        return head + (figures.path ? *figures.path + QStringLiteral("; ") : QString()) + parts.join(QStringLiteral(", "));
    }
    if (figures.sent == 0)
        return QStringLiteral("Loop test failed: no test frame went out");
    const QString stopped =
        figures.sent < planned ? QStringLiteral("; stopped after %1 of %2").arg(figures.sent).arg(frames_text(planned)) : QString();
    // The path can be known even with nothing back: the tally names it from frames heard on
    // another universe.
    if (figures.received == 0)
        return QStringLiteral("Loop test failed: %1none of %2 came back")
                   .arg(figures.path ? *figures.path + QStringLiteral("; ") : QString(), frames_text(figures.sent)) +
               stopped;
    // pass() looks at neither duplicates nor order, so a run with either still gets this line,
    // without mention of them.
    if (figures.pass())
        return QStringLiteral("Loop test passed: %1 of %2 back intact, %3, %4")
                   .arg(figures.received)
                   .arg(frames_text(figures.sent))
                   .arg(latency_text(figures), loop_rate_text(figures.rate_fps)) +
               stopped;
    // Reached with at least one frame back and something lost, corrupted or done by the path, so
    // never "intact".
    QStringList parts = counts_text(figures, false);
    parts << latency_text(figures) << loop_rate_text(figures.rate_fps);
    QString line = QStringLiteral("Loop test failed: ");
    if (figures.path)
        line += *figures.path + QStringLiteral("; ");
    return line + parts.join(QStringLiteral(", ")) + stopped;
}

QString loop_progress_text(const LoopFigures& figures, long long frames)
{
    return QStringLiteral("%1 of %2 sent, %3 back, %4 lost").arg(figures.sent).arg(frames_text(frames)).arg(figures.received).arg(figures.lost);
}

QJsonObject loop_json(const LoopFigures& figures)
{
    QJsonObject result{
        {QStringLiteral("sent"), double(figures.sent)},
        {QStringLiteral("received"), double(figures.received)},
        {QStringLiteral("lost"), double(figures.lost)},
        {QStringLiteral("corrupted"), double(figures.corrupted)},
        {QStringLiteral("duplicated"), double(figures.duplicated)},
        {QStringLiteral("reordered"), double(figures.reordered)},
        {QStringLiteral("latency_ms"),
         QJsonObject{{QStringLiteral("median"), rounded(figures.median_ms, 3)},
                     {QStringLiteral("p99"), rounded(figures.p99_ms, 3)},
                     {QStringLiteral("max"), rounded(figures.max_ms, 3)}}},
        {QStringLiteral("rate_fps"), rounded(figures.rate_fps, 1)},
        {QStringLiteral("verdict"), loop_verdict_word(figures.verdict())},
    };
    // Readers of the JSON must treat these keys, and the two below, as optional.
    if (figures.stopped) {
        result.insert(QStringLiteral("stopped_after"), double(figures.sent));
        result.insert(QStringLiteral("on_the_way"), double(figures.on_the_way));
    }
    if (figures.path)
        result.insert(QStringLiteral("path"), *figures.path);
    if (!figures.first_changed.empty())
        result.insert(QStringLiteral("first_changed"), slots_json(figures.first_changed));
    return result;
}
