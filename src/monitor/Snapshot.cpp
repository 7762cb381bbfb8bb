/*
 * Turns a monitor's live state or the tester's own output into a Snapshot, carries it to JSON and
 * back, and compares two of them. The builders and the reader all yield the same map from universe
 * to look, which the writer and the comparisons take. In that map an empty `levels` means nobody
 * sent, which stays distinct from 512 zeros through the file and through each comparison. The file
 * functions wrap the byte functions, adding the path to their errors. Channels are indexed from 0
 * inside and shown from 1 in text.
 */
#include "Snapshot.h"

#include <QFile>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "Monitor.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "protocol/SacnLayout.h"

namespace {

// Written into each file and required when one is read, so raising it makes files already saved
// unreadable unless read_snapshot() learns to accept both numbers.
constexpr int FORMAT = 1;

// Callers go on after their check as if it had passed, so this must throw and never return.
[[noreturn]] void refuse(const QString& why) { throw DMXError(QStringLiteral("not a snapshot: ") + why); }

std::array<std::uint8_t, CHANNELS> read_levels(const QJsonArray& array, int universe)
{
    if (array.size() != CHANNELS)
        refuse(QStringLiteral("universe %1 has %2 levels, not %3").arg(universe).arg(array.size()).arg(CHANNELS));
    std::array<std::uint8_t, CHANNELS> levels{};
    for (int channel = 0; channel < CHANNELS; ++channel) {
        const QJsonValue value = array[channel];
        const double level = value.toDouble(-1);
        if (!value.isDouble() || level < 0 || level > 255 || level != double(int(level)))
            refuse(QStringLiteral("universe %1, channel %2 is no level from 0 to 255").arg(universe).arg(channel + 1));
        levels[std::size_t(channel)] = std::uint8_t(level);
    }
    return levels;
}

// "17–20", "5"
QString channels_text(int first, int last)
{
    return first == last ? QString::number(first) : QStringLiteral("%1\u2013%2").arg(first).arg(last);
}

} // namespace

Snapshot snapshot_of(const Monitor& monitor, const QDateTime& taken)
{
    Snapshot snapshot{taken.toUTC(), monitor_protocol_name(monitor.protocol()), {}};
    for (const int universe : monitor.monitored().universes()) {
        UniverseLook look;
        const std::vector<MonitorSource>& sources = monitor.sources_of(universe);
        // Without a source the levels stay empty instead of being saved as zeros; otherwise a
        // silent universe would later compare as one sent at 0.
        if (!sources.empty())
            look.levels = monitor.levels_of(universe);
        for (const MonitorSource& source : sources)
            look.sources.push_back({source.name, dotted_ipv4(source.address), source.cid ? cid_text(*source.cid) : QString(),
                                    source.priority});
        snapshot.universes.emplace(universe, std::move(look));
    }
    return snapshot;
}

Snapshot snapshot_of_output(const std::vector<int>& universes, const std::array<std::uint8_t, CHANNELS>& levels,
                            const std::map<int, std::array<std::uint8_t, CHANNELS>>& held, const SnapshotSource& source,
                            const QDateTime& taken)
{
    Snapshot snapshot{taken.toUTC(), QStringLiteral("output"), {}};
    for (const int universe : universes) {
        // A held look replaces `levels` whole, with no merging per channel. A universe in `held`
        // that is not in `universes` is left out.
        const auto own = held.find(universe);
        snapshot.universes.emplace(universe, UniverseLook{own != held.end() ? own->second : levels, {source}});
    }
    return snapshot;
}

QByteArray snapshot_json(const Snapshot& snapshot)
{
    QJsonObject universes;
    for (const auto& [universe, look] : snapshot.universes) {
        // Null stands for a universe nobody sent. The key is written even then, because
        // read_snapshot() refuses a universe without it.
        QJsonValue levels = QJsonValue::Null;
        if (look.levels) {
            QJsonArray sent;
            for (const std::uint8_t level : *look.levels)
                sent.append(level);
            levels = sent;
        }
        QJsonArray sources;
        for (const SnapshotSource& source : look.sources) {
            QJsonObject entry{{QStringLiteral("name"), source.name}, {QStringLiteral("address"), source.address}};
            if (!source.cid.isEmpty())
                entry.insert(QStringLiteral("cid"), source.cid);
            // The test is whether a priority is there, not its value, so a priority of 0 is
            // written too.
            if (source.priority)
                entry.insert(QStringLiteral("priority"), *source.priority);
            sources.append(entry);
        }
        // JSON keys are text, and QJsonObject sorts them as text, so "10" comes before "2" in the
        // file. Reading into the std::map puts them back in number order.
        universes.insert(QString::number(universe), QJsonObject{{QStringLiteral("levels"), levels}, {QStringLiteral("sources"), sources}});
    }
    const QJsonObject root{{QStringLiteral("snapshot"), FORMAT},
                           {QStringLiteral("tester"), QLatin1String(TESTER_DMX_VERSION)},
                           {QStringLiteral("taken"), snapshot.taken.toUTC().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("protocol"), snapshot.protocol},
                           {QStringLiteral("universes"), universes}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

Snapshot read_snapshot(const QByteArray& bytes)
{
    if (bytes.trimmed().isEmpty())
        refuse(QStringLiteral("the file is empty"));
    // Tested before parsing, so that an oversized file costs no parse.
    if (bytes.size() > SNAPSHOT_MAX_BYTES)
        refuse(QStringLiteral("the file is larger than any snapshot"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("no JSON (%1)").arg(error.errorString()));
    const QJsonObject root = document.object();
    // object() gives an empty object when the document is an array, and toInt(-1) gives -1 when
    // the number is missing or no number, so neither can pass for FORMAT.
    if (!document.isObject() || root.value(QStringLiteral("snapshot")).toInt(-1) != FORMAT || !root.value(QStringLiteral("universes")).isObject())
        refuse(QStringLiteral("JSON of another kind (no \"snapshot\": %1 with its universes)").arg(FORMAT));
    Snapshot snapshot;
    snapshot.taken = QDateTime::fromString(root.value(QStringLiteral("taken")).toString(), Qt::ISODateWithMs);
    snapshot.protocol = root.value(QStringLiteral("protocol")).toString();
    const QJsonObject universes = root.value(QStringLiteral("universes")).toObject();
    for (auto it = universes.begin(); it != universes.end(); ++it) {
        bool number = false;
        const int universe = it.key().toInt(&number);
        if (!number || universe < 0 || universe > 65535)
            refuse(QStringLiteral("\"%1\" is no universe").arg(it.key()));
        if (!it.value().isObject())
            refuse(QStringLiteral("universe %1 holds no levels").arg(universe));
        const QJsonObject entry = it.value().toObject();
        UniverseLook look;
        const QJsonValue levels = entry.value(QStringLiteral("levels"));
        // Three cases: an array is read, null means not sent, anything else is refused. A missing
        // key counts as the last, since QJsonObject gives Undefined for it and not Null.
        if (levels.isArray())
            look.levels = read_levels(levels.toArray(), universe);
        else if (!levels.isNull())
            refuse(QStringLiteral("universe %1 holds no levels").arg(universe));
        // Sources are read leniently, unlike levels: a missing list gives none, and a missing
        // name, address or cid gives an empty text.
        for (const QJsonValue& value : entry.value(QStringLiteral("sources")).toArray()) {
            const QJsonObject source = value.toObject();
            SnapshotSource kept{source.value(QStringLiteral("name")).toString(), source.value(QStringLiteral("address")).toString(),
                                source.value(QStringLiteral("cid")).toString(), std::nullopt};
            // Kept apart from 0: without a number in the file the priority stays unset.
            if (source.value(QStringLiteral("priority")).isDouble())
                kept.priority = source.value(QStringLiteral("priority")).toInt();
            look.sources.push_back(std::move(kept));
        }
        snapshot.universes.emplace(universe, std::move(look));
    }
    return snapshot;
}

std::size_t Snapshot::sent() const
{
    return std::size_t(std::count_if(universes.begin(), universes.end(), [](const auto& kept) { return kept.second.levels.has_value(); }));
}

Snapshot Snapshot::on_universes_of(const Snapshot& other) const
{
    // Works on a copy, so the snapshot itself keeps all its universes. Which universes stay
    // depends on the keys of `other` alone, even where `other` has no levels for them.
    Snapshot on = *this;
    std::erase_if(on.universes, [&](const auto& kept) { return !other.universes.count(kept.first); });
    return on;
}

Snapshot read_snapshot_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DMXError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    try {
        // One byte more than allowed is asked for, so a file too large arrives over the limit and
        // read_snapshot() refuses it, while memory stays bounded. Cutting at the limit itself
        // would make it look like broken JSON.
        return read_snapshot(file.read(SNAPSHOT_MAX_BYTES + 1));
    } catch (const DMXError& error) {
        throw DMXError(QStringLiteral("%1: %2").arg(path, error.message()));
    }
}

void write_snapshot_file(const Snapshot& snapshot, const QString& path)
{
    QSaveFile file(path);
    const QByteArray json = snapshot_json(snapshot);
    // The order matters: a short write, as on a full disk, stops before commit(), and only
    // commit() replaces the file at `path`.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        throw DMXError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

QStringList differences_from_live(const Snapshot& live, const Snapshot& kept)
{
    // Only the kept side is cut down. A universe that is live but absent from the snapshot still
    // gives a line, "sent live only", while one the monitor does not listen to gives none.
    return snapshot_differences(live, kept.on_universes_of(live), QStringLiteral("live"), QStringLiteral("in the snapshot"));
}

QStringList snapshot_differences(const Snapshot& a, const Snapshot& b, const QString& a_is, const QString& b_is)
{
    // Joins both sides by universe in number order. A null pointer means that side lacks the
    // universe, which below counts the same as having it without levels. The pointers reach into
    // `a` and `b`, so nothing is copied.
    std::map<int, std::pair<const UniverseLook*, const UniverseLook*>> both;
    for (const auto& [universe, look] : a.universes)
        both[universe].first = &look;
    for (const auto& [universe, look] : b.universes)
        both[universe].second = &look;
    QStringList lines;
    for (const auto& [universe, looks] : both) {
        const bool sent_a = looks.first && looks.first->levels, sent_b = looks.second && looks.second->levels;
        if (!sent_a && !sent_b)
            continue; // nobody sends it on either side: alike
        if (sent_a != sent_b) {
            lines << QStringLiteral("Universe %1: sent %2 only").arg(universe).arg(sent_a ? a_is : b_is);
            continue;
        }
        const auto& left = *looks.first->levels;
        const auto& right = *looks.second->levels;
        // No step in the loop header: each branch moves on itself, by one channel when alike or
        // past the whole run when not.
        for (int channel = 0; channel < CHANNELS;) {
            if (left[std::size_t(channel)] == right[std::size_t(channel)]) {
                ++channel;
                continue;
            }
            // Channels that differ alike, one after the other, are one line.
            int last = channel;
            // A run goes on only while both sides keep their values. With 255 against 0 on indexes
            // 16 to 19 and 200 against 0 on index 20, `last` stops at 19, the line says 17–20, and
            // the next round starts at 20 with a line of its own.
            while (last + 1 < CHANNELS && left[std::size_t(last + 1)] == left[std::size_t(channel)] &&
                   right[std::size_t(last + 1)] == right[std::size_t(channel)])
                ++last;
            lines << QStringLiteral("Universe %1: %2 %3 %4 (%5 %6, %7 %8)")
                         .arg(universe)
                         .arg(last == channel ? QStringLiteral("channel") : QStringLiteral("channels"))
                         .arg(channels_text(channel + 1, last + 1))
                         .arg(last == channel ? QStringLiteral("differs") : QStringLiteral("differ"))
                         .arg(left[std::size_t(channel)])
                         .arg(a_is)
                         .arg(right[std::size_t(channel)])
                         .arg(b_is);
            channel = last + 1;
        }
    }
    return lines;
}

SnapshotMark snapshot_mark(const Monitor& monitor, const Snapshot& snapshot, int universe)
{
    const auto kept = snapshot.universes.find(universe);
    if (kept == snapshot.universes.end())
        return SnapshotMark::NotInIt;
    const bool sent = !monitor.sources_of(universe).empty();
    // Reached when at least one side has no levels. Silent now and silent then is false == false,
    // so it matches; sent on one side only differs. This also guards the comparison below from an
    // empty optional.
    if (!sent || !kept->second.levels)
        return sent == kept->second.levels.has_value() ? SnapshotMark::Matches : SnapshotMark::Differs;
    return monitor.levels_of(universe) == *kept->second.levels ? SnapshotMark::Matches : SnapshotMark::Differs;
}

QString snapshot_mark_text(SnapshotMark mark)
{
    switch (mark) {
    case SnapshotMark::Matches:
        return QStringLiteral("matches");
    case SnapshotMark::Differs:
        return QStringLiteral("differs");
    case SnapshotMark::NotInIt:
        return QStringLiteral("not in it");
    // None has no wording and falls out to the empty text. With no default case, compilers can
    // warn when a new mark is left out here.
    case SnapshotMark::None:
        break;
    }
    return {};
}

std::array<bool, CHANNELS> channels_differing(const Monitor& monitor, const Snapshot& snapshot, int universe)
{
    std::array<bool, CHANNELS> differing{};
    const auto kept = snapshot.universes.find(universe);
    // With levels missing on either side there is nothing to compare per channel, so no channel is
    // flagged, even where snapshot_mark() says Differs because only one side sent.
    if (kept == snapshot.universes.end() || !kept->second.levels || monitor.sources_of(universe).empty())
        return differing;
    const auto& live = monitor.levels_of(universe);
    for (std::size_t channel = 0; channel < CHANNELS; ++channel)
        differing[channel] = live[channel] != (*kept->second.levels)[channel];
    return differing;
}
