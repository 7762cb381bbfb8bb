/*
 * Turns the frames of one universe, or of one DMX input, into a list of live sources and one set
 * of merged levels. A take() finds or adds the frame's source, updates its counters and levels and
 * merges again; an expire() moves the sources silent past their time-out to the lost list and
 * merges what is left. A true result says that the merged levels were worked out again, not that
 * they differ. Console lines are appended to the caller's vector, and time comes in as `now`, so
 * nothing here reads a clock or writes a log.
 */
#include "MonitorMerge.h"

#include <algorithm>

#include "core/DurationText.h"
#include "core/Ipv4.h"

namespace {

using Clock = MonitorSource::Clock;

// Whether `sequence` is one of the `window` numbers up to and including the last one taken: a
// packet that arrived late, or twice.
bool out_of_order(const std::optional<std::uint8_t>& last, std::uint8_t sequence)
{
    if (!last)
        return false;
    // The subtraction wraps at 256 and is then read as signed. After 250, a 3 gives 9 and is
    // newer; after 3, a 250 gives -9 and is late if the window reaches that far back.
    const int difference = static_cast<std::int8_t>(static_cast<std::uint8_t>(sequence - *last));
    // 0 is a repeat. A number further back than the window passes as new, so a sender that
    // restarts its count is not refused until it catches up.
    return difference <= 0 && difference > -SACN_SEQUENCE_WINDOW;
}

// `count` frames from `source`, the last at `now`: the rate over the last full second.
void count_frames(MonitorSource& source, long long count, Clock::time_point now)
{
    source.frames += count;
    source.last_frame = now;
    // 0 means that no counting period is open yet. From then on `rate_frames` holds the opening
    // frame plus those after it.
    if (source.rate_frames == 0) {
        source.rate_since = now;
        --count; // the first frame opens the second it is counted over
        source.rate_frames = 1;
    }
    source.rate_frames += int(std::min<long long>(count, 1 << 20));
    const double elapsed = std::chrono::duration<double>(now - source.rate_since).count();
    if (elapsed >= 1.0) {
        // The opening frame marks the start and is not part of the rate: opened at 0 s with 44
        // more frames by 1.0 s, `rate_frames` is 45 and the rate 44. The frame that closes this
        // period opens the next, hence the 1 below.
        source.fps = (source.rate_frames - 1) / elapsed;
        source.rate_since = now;
        source.rate_frames = 1;
    }
}

// A frame taken from `source` at `now` with `levels`; the rest of its channels go to 0.
void take_frame(MonitorSource& source, std::span<const std::uint8_t> levels, Clock::time_point now)
{
    // A longer frame is cut here, which keeps the copy inside the source's array.
    const std::size_t count = std::min<std::size_t>(levels.size(), CHANNELS);
    std::copy_n(levels.begin(), count, source.levels.begin());
    // Without this, a source that starts to send shorter frames would leave its old levels
    // standing on the upper channels.
    std::fill(source.levels.begin() + std::ptrdiff_t(count), source.levels.end(), 0);
    count_frames(source, 1, now);
}

// Highest takes precedence, channel by channel, over the sources that `counts`.
template <class Counts>
std::array<std::uint8_t, CHANNELS> highest_of(const std::vector<MonitorSource>& sources, Counts counts)
{
    // Starting from 0 leaves every channel dark when no source counts. With two that count, at 100
    // and 200 on a channel, the result is 200.
    std::array<std::uint8_t, CHANNELS> levels{};
    for (const MonitorSource& source : sources)
        if (counts(source))
            for (std::size_t i = 0; i < CHANNELS; ++i)
                levels[i] = std::max(levels[i], source.levels[i]);
    return levels;
}

const char* count_word(std::size_t count)
{
    // Past nine there is no word: the caller gets null and must write the number in digits.
    static const char* const WORDS[] = {"No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    return count < std::size(WORDS) ? WORDS[count] : nullptr;
}

QString network_label(const MonitorSource& source) { return named_address(source.name, source.address); }

// "sACN source lost: Console A (10.0.0.5) (stream terminated)", from "sACN source lost: %1".
QString lost_line(const QString& said, const QString& label, const QString& reason)
{
    // Both places are filled in one pass, so a source name that itself contains "%2" is shown as
    // sent.
    return QStringLiteral("%1 (%2)").arg(said.arg(label), reason);
}

// Takes out the sources silent for `timeout` at `now`, each with its line ("… %1", `reason`), into
// `lost`.
template <class Label>
bool drop_silent(std::vector<MonitorSource>& sources, Clock::time_point now, Clock::duration timeout, const QString& said,
                 const QString& reason, Label label, std::vector<MonitorLine>& lines, LostSources& lost)
{
    const auto silent = [&](const MonitorSource& source) { return now - source.last_frame >= timeout; };
    bool dropped = false;
    for (const MonitorSource& source : sources)
        if (silent(source)) {
            lines.push_back({lost_line(said, label(source), reason), true});
            lost.add(source, reason);
            dropped = true;
        }
    // Erased only once the loop has written each line and handed a copy to `lost`; the remaining
    // sources keep their order.
    std::erase_if(sources, silent);
    return dropped;
}

// Decides identity by the strongest key either side has: CID, then port, then address. An sACN
// source that comes back from another address is therefore still the same one, while a source with
// a CID never equals one without.
bool same_source(const MonitorSource& a, const MonitorSource& b)
{
    if (a.cid || b.cid)
        return a.cid == b.cid;
    if (!a.port.isEmpty() || !b.port.isEmpty())
        return a.port == b.port;
    return a.address == b.address;
}

} // namespace

void LostSources::add(MonitorSource source, const QString& reason)
{
    // Removing an earlier entry first keeps each source in the list once, at its latest loss, and
    // may make room so that no other entry has to go.
    heard_again(source);
    if (lost_.size() >= std::size_t(MONITOR_MAX_SOURCES))
        lost_.erase(lost_.begin());
    source.lost = reason;
    lost_.push_back(std::move(source));
}

// Also called by the merges just before a source is added to the live list, so that it does not
// stand in both.
void LostSources::heard_again(const MonitorSource& source)
{
    std::erase_if(lost_, [&](const MonitorSource& gone) { return same_source(gone, source); });
}

QString monitor_source_label(const MonitorSource& source)
{
    if (!source.port.isEmpty())
        return source.port;
    return network_label(source);
}

// --- sACN ------------------------------------------------------------------------------------

bool SacnMerge::take(const SacnData& packet, std::uint32_t sender, Clock::time_point now, std::vector<MonitorLine>& lines)
{
    if (packet.universe != universe_)
        return false;
    // The end of a stream is acted on before the preview flag and start code are looked at, so it
    // counts whatever else the packet carries.
    const bool terminated = packet.options & SACN_STREAM_TERMINATED;
    const bool ignored = (packet.options & SACN_PREVIEW_DATA) || packet.start_code != 0;
    auto source = std::find_if(sources_.begin(), sources_.end(), [&](const MonitorSource& s) { return *s.cid == packet.cid; });
    if (source == sources_.end()) {
        // sACN senders repeat the terminated packet. The first one removes the source; the repeats
        // end here instead of adding it again.
        if (terminated)
            return false;
        // Preview data and other start codes never add a source. They also leave the warning about
        // the limit unsaid, since they would not have taken a place.
        if (ignored || int(sources_.size()) >= MONITOR_MAX_SOURCES) {
            ++ignored_;
            if (!ignored && !cap_said_) {
                cap_said_ = true;
                lines.push_back({QStringLiteral("More than %1 sACN sources on universe %2: the others are ignored")
                                     .arg(MONITOR_MAX_SOURCES).arg(universe_), true});
            }
            return false;
        }
        MonitorSource found;
        found.address = sender;
        found.name = packet.source_name;
        found.cid = packet.cid;
        found.priority = packet.priority;
        lost_.heard_again(found);
        sources_.push_back(found);
        // The push may have moved the vector's storage, so the iterator is taken afresh.
        source = sources_.end() - 1;
        lines.push_back({QStringLiteral("sACN source found: %1 priority %2").arg(network_label(*source)).arg(packet.priority)});
    }
    source->address = sender;
    if (terminated) {
        const QString reason = QString::fromLatin1(STREAM_TERMINATED);
        lines.push_back({lost_line(QStringLiteral("sACN source lost: %1"), network_label(*source), reason), true});
        // The line and the lost entry are made from `source` before the erase, which invalidates
        // the iterator.
        lost_.add(*source, reason);
        sources_.erase(source);
        merge(lines);
        return true;
    }
    source->last_frame = now; // alive, whatever it carries
    if (ignored) {
        ++source->ignored;
        return false;
    }
    if (out_of_order(source->last_sequence, packet.sequence)) {
        ++source->sequence_errors;
        return false;
    }
    // Moved on only by packets that are taken. After 10 and 12, a late 11 is refused and 12 stays
    // the reference, so a repeated 12 is refused too.
    source->last_sequence = packet.sequence;
    source->priority = packet.priority;
    take_frame(*source, packet.levels, now);
    merge(lines);
    return true;
}

// When the top-priority source goes, the merge falls to the next: with sources at 100 and 90,
// losing the first shows the levels of the second.
bool SacnMerge::expire(Clock::time_point now, std::vector<MonitorLine>& lines)
{
    if (!drop_silent(sources_, now, SACN_SOURCE_TIMEOUT, QStringLiteral("sACN source lost: %1"),
                     QStringLiteral("no data for ") + seconds_text(SACN_SOURCE_TIMEOUT), network_label, lines, lost_))
        return false;
    merge(lines);
    return true;
}

// Only the sources at the highest priority present give levels; lower ones are left out whole,
// even on channels where they are higher. With sources at 100, 100 and 90, the first two are
// merged and the line says "Two".
void SacnMerge::merge(std::vector<MonitorLine>& lines)
{
    // Lies below sACN's lowest priority, 0. With no source left nothing is at the top, and the
    // levels all become 0.
    int top = -1;
    for (const MonitorSource& source : sources_)
        if (source.frames > 0)
            top = std::max(top, *source.priority);
    const auto at_top = [top](const MonitorSource& source) { return source.frames > 0 && *source.priority == top; };
    const auto sharing = std::size_t(std::count_if(sources_.begin(), sources_.end(), at_top));
    if (sharing < 2) {
        // Once fewer than two share the top, the warning is armed again; while a conflict lasts it
        // is said once, even if more sources join.
        conflict_said_ = false;
    } else if (!conflict_said_) {
        conflict_said_ = true;
        const char* word = count_word(sharing);
        lines.push_back({QStringLiteral("%1 sACN sources at priority %2 on universe %3: levels are merged and fixtures may flicker")
                             .arg(word ? QString::fromLatin1(word) : QString::number(sharing))
                             .arg(top)
                             .arg(universe_),
                         true});
    }
    levels_ = highest_of(sources_, at_top);
}

// --- Art-Net ---------------------------------------------------------------------------------

bool ArtNetMerge::take(const ArtDmxIn& packet, std::uint32_t sender, Clock::time_point now, std::vector<MonitorLine>& lines)
{
    if (packet.port_address != port_address_)
        return false;
    // ArtDmx carries no sender ID, so the address is the key: two programs sending from one
    // address count as one source.
    auto source = std::find_if(sources_.begin(), sources_.end(), [&](const MonitorSource& s) { return s.address == sender; });
    if (source == sources_.end()) {
        if (int(sources_.size()) >= MONITOR_MAX_SOURCES) {
            if (!cap_said_) {
                cap_said_ = true;
                lines.push_back({QStringLiteral("More than %1 Art-Net sources on universe %2: the others are ignored")
                                     .arg(MONITOR_MAX_SOURCES).arg(port_address_.universe()), true});
            }
            return false;
        }
        MonitorSource found;
        found.address = sender;
        // Names that node discovery reported before this source sent its first frame.
        for (const auto& [address, name] : names_)
            if (address == sender)
                found.name = name;
        // Counted before the new source is added: with two already merged, a third starts outside
        // the levels.
        found.merged = std::count_if(sources_.begin(), sources_.end(), [](const MonitorSource& s) { return s.merged; }) <
                       ARTNET_MERGED_SOURCES;
        lost_.heard_again(found);
        sources_.push_back(found);
        source = sources_.end() - 1;
        if (source->merged)
            lines.push_back({QStringLiteral("Art-Net source found: %1").arg(network_label(*source))});
        else
            lines.push_back({QStringLiteral("Another Art-Net source on universe %1: %2 is ignored (Art-Net merges two)")
                                 .arg(port_address_.universe()).arg(network_label(*source)), true});
    }
    source->last_frame = now;
    // Art-Net counts 1 to 255 and back to 1; 0 says the sender does not count.
    if (packet.sequence != 0 && source->last_sequence && *source->last_sequence != 0 &&
        out_of_order(source->last_sequence, packet.sequence)) {
        ++source->sequence_errors;
        return false;
    }
    // A 0 is stored as well, so the first numbered frame after it is taken without a comparison.
    // The step from 255 to 1 gives a difference of 2 and passes as newer.
    source->last_sequence = packet.sequence;
    // A source beyond the two merged is heard, counted and rated all the same, and kept out of the
    // levels until a place is free.
    take_frame(*source, packet.levels, now);
    if (!source->merged)
        return false;
    merge();
    return true;
}

bool ArtNetMerge::expire(Clock::time_point now, std::vector<MonitorLine>& lines)
{
    if (!drop_silent(sources_, now, ARTNET_SOURCE_TIMEOUT, QStringLiteral("Art-Net source lost: %1"),
                     QStringLiteral("no data for ") + seconds_text(ARTNET_SOURCE_TIMEOUT), network_label, lines, lost_))
        return false;
    // A source kept out while two others sent takes a freed place.
    int merged = int(std::count_if(sources_.begin(), sources_.end(), [](const MonitorSource& s) { return s.merged; }));
    // Places go in the order the sources were found. If A and B are merged and C waits, losing B
    // brings C in at once with the levels of its last frame, since those were kept while it
    // waited.
    for (MonitorSource& source : sources_)
        if (!source.merged && merged < ARTNET_MERGED_SOURCES) {
            source.merged = true;
            ++merged;
        }
    merge();
    return true;
}

void ArtNetMerge::name_source(std::uint32_t address, const QString& name)
{
    // The address moves to the end with its new name, so the entry dropped when the list is full
    // is the one named longest ago.
    std::erase_if(names_, [&](const auto& known) { return known.first == address; });
    if (names_.size() >= std::size_t(4 * MONITOR_MAX_SOURCES))
        names_.erase(names_.begin()); // a network of made-up nodes costs no more than this
    names_.emplace_back(address, name);
    for (MonitorSource& source : sources_)
        if (source.address == address)
            source.name = name;
}

// Art-Net has no priority, so the merged sources compete on equal terms, channel by channel.
void ArtNetMerge::merge()
{
    levels_ = highest_of(sources_, [](const MonitorSource& source) { return source.merged && source.frames > 0; });
}

// --- DMX input -------------------------------------------------------------------------------

DmxInputMerge::DmxInputMerge(QString port) : port_(std::move(port)) {}

bool DmxInputMerge::take(const DmxInputBatch& batch, Clock::time_point now, std::vector<MonitorLine>& lines)
{
    const long long errors = batch.overflows + batch.overruns;
    // An empty batch must not refresh `last_frame`, or an input gone quiet would never time out.
    // Errors or other start codes alone do show that the input is alive.
    if (batch.frames == 0 && batch.other_start_codes == 0 && errors == 0)
        return false;
    if (sources_.empty()) {
        MonitorSource line;
        line.port = port_;
        lost_.heard_again(line);
        sources_.push_back(line);
        lines.push_back({QStringLiteral("DMX input found on %1").arg(port_), false});
    }
    MonitorSource& source = sources_.front();
    source.last_frame = now;
    source.ignored += batch.other_start_codes;
    source.receive_errors += errors;
    if (batch.overflows > 0 && !overflow_said_) {
        overflow_said_ = true;
        lines.push_back({QStringLiteral("DMX input on %1: the widget's receive queue overflowed, frames were lost").arg(port_), true});
    }
    if (batch.overruns > 0 && !overrun_said_) {
        overrun_said_ = true;
        lines.push_back({QStringLiteral("DMX input on %1: receive overrun, the widget missed data on the line").arg(port_), true});
    }
    // The source is alive but brought no levels, so the last ones stay.
    if (batch.frames == 0 || !batch.levels)
        return false;
    // Every frame of the batch goes into the count and rate, though the batch hands over one set
    // of levels.
    count_frames(source, batch.frames, now);
    source.levels = *batch.levels;
    levels_ = source.levels;
    return true;
}

bool DmxInputMerge::expire(Clock::time_point now, std::vector<MonitorLine>& lines)
{
    if (!drop_silent(sources_, now, DMX_INPUT_TIMEOUT, QStringLiteral("DMX input lost on %1"),
                     QStringLiteral("no data for ") + seconds_text(DMX_INPUT_TIMEOUT), [](const MonitorSource& source) { return source.port; }, lines, lost_))
        return false;
    // An input has a single source, so once it is dropped there is nothing to merge and the levels
    // go to 0.
    levels_ = {};
    return true;
}
