/*
 * Turns the raw findings of a rig survey into what a person can act on: who sends and takes each
 * universe and what is patched there, a flat list of attention items, a way back for loop tests,
 * and fader labels. rig_attention builds on the map from rig_universes, then walks paths and
 * sources again for what a universe alone does not show. The functions that take findings read
 * them as const and keep no state between calls. The universe map holds pointers into those
 * findings, so they must stay alive and unmoved while it is in use.
 */
#include "RigSurvey.h"

#include <QJsonArray>
#include <algorithm>
#include <set>

#include "control/ChannelControl.h"
#include "control/LoopRun.h"
#include "core/Dmx.h"
#include "core/Ipv4.h"
#include "protocol/RdmParameters.h"

namespace {

// rig_attention turns status messages of these two types into items and passes over the others.
constexpr std::uint8_t STATUS_WARNING = 0x03;
constexpr std::uint8_t STATUS_ERROR = 0x04;
// These are the two ends of the int16 range. A sensor that gives both as its normal range has
// stated no range at all; see defined().
constexpr std::int16_t RANGE_UNDEFINED_LOW = -32768;
constexpr std::int16_t RANGE_UNDEFINED_HIGH = 32767;

QString source_name(const SurveyedSource& source) { return named_address(source.name, source.address); }

// Every fixture of a path, root devices and their sub-devices, each with the surveyed record it
// belongs to.
std::vector<std::pair<const SurveyedFixture*, const RdmFixture*>> devices_of(const SurveyedPath& path)
{
    // The pairs point into `path`, so they are valid only while its fixtures and their sub-devices
    // stay where they are. Each root comes before its own sub-devices, and for a root the second
    // pointer is the address of the record's own fixture, which is how rig_attention tells roots
    // from subs.
    std::vector<std::pair<const SurveyedFixture*, const RdmFixture*>> devices;
    for (const SurveyedFixture& surveyed : path.fixtures) {
        devices.emplace_back(&surveyed, &surveyed.fixture);
        for (const RdmFixture& sub : surveyed.fixture.sub_devices)
            devices.emplace_back(&surveyed, &sub);
    }
    return devices;
}

QString fixture_words(const RdmFixture& fixture) { return QStringLiteral("%1 (%2)").arg(fixture.name(), fixture.target_text()); }

QString names_and(const QStringList& names)
{
    // An empty list gives an empty string and a single name stands alone; from two on, the last is
    // joined by "and": A, B, C becomes "A, B and C".
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString lower_first(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// One stated bound is enough. With -32768 to 60 the range counts as defined, and a reading of 61
// is reported, while the open low end can't be undercut by an int16.
bool defined(std::int16_t low, std::int16_t high) { return low != RANGE_UNDEFINED_LOW || high != RANGE_UNDEFINED_HIGH; }

} // namespace

QString node_output_name(const ArtNode& node, std::size_t port)
{
    // `port` counts from 0 and the text from 1, so port 0 reads "output 1". The name must begin
    // with named_address() of the node: rig_attention finds the node takers of a universe by that
    // prefix.
    return QStringLiteral("%1 output %2").arg(named_address(node_name(node), node.ip)).arg(port + 1);
}

// Tries the path's own node first and other nodes second, and returns the first input that
// qualifies. `why` is written only when nothing is returned, so a caller should not read it after
// a success.
std::optional<PathWayBack> path_way_back(const RigFindings& findings, const SurveyedPath& path, QString& why)
{
    if (path.kind == SurveyedPath::Kind::Ola) {
        why = QStringLiteral("no way back the survey can hear: olad's universe goes out through olad's own ports");
        return std::nullopt;
    }
    if (path.kind == SurveyedPath::Kind::EnttecPro) {
        why = QStringLiteral("no way back: the Pro's line ends at its fixtures");
        return std::nullopt;
    }
    // Matched by address text. If the path's node is not among the findings, `own` is the end
    // iterator: the first search is skipped and no node is left out of the second.
    const auto own = std::find_if(findings.nodes.begin(), findings.nodes.end(),
                                  [&](const ArtNode& node) { return dotted_ipv4(node.ip) == path.node; });
    const auto back_from = [&](const ArtNode& node, int universe) {
        return PathWayBack{universe, node.ip,
                           QStringLiteral("Art-Net universe %1 from %2").arg(universe).arg(named_address(node_name(node), node.ip))};
    };
    // A cable from the output into an input of the same node is the loop a technician patches.
    bool feeds_itself = false;
    if (own != findings.nodes.end())
        for (const int universe : node_input_universes(*own)) {
            // The input must send a different universe than the output takes, or the returning
            // frames would drive the output again. For an output on universe 1 with inputs on 1
            // and 5, the 1 is passed over and 5 is returned. The passed-over input is remembered
            // so that `why` can name it.
            if (universe != path.universe)
                return back_from(*own, universe);
            feeds_itself = true;
        }
    // Another node's input that sends in this pass: the line may run there.
    for (const ArtNode& node : findings.nodes) {
        // The own node's inputs were weighed above, where they needed no proof of sending.
        if (own != findings.nodes.end() && node.ip == own->ip)
            continue;
        for (const int universe : node_input_universes(node)) {
            // An input of another node counts only if an Art-Net source with that node's address
            // was heard on that very universe; an sACN source on the same universe does not prove
            // it.
            const bool sending = std::any_of(findings.sources.begin(), findings.sources.end(), [&](const SurveyedSource& source) {
                return !source.sacn() && source.address == node.ip && source.universe == universe;
            });
            if (sending && universe != path.universe)
                return back_from(node, universe);
        }
    }
    why = feeds_itself ? QStringLiteral("no way back: its node's input sends universe %1 too, so the frames would come back "
                                        "into the output")
                             .arg(path.universe)
                       : QStringLiteral("no way back: no node's input sends a universe back onto the network");
    return std::nullopt;
}

// A universe gets an entry as soon as a source, a node's output port or a path names it, so one
// that is sent but not taken, or taken but not sent, is in the map too, with the other side empty.
std::map<int, RigUniverse> rig_universes(const RigFindings& findings)
{
    std::map<int, RigUniverse> universes;
    const auto universe = [&](int number) -> RigUniverse& {
        // operator[] creates the entry on first use, and the number is set each time so that a new
        // entry does not keep its default 0.
        RigUniverse& found = universes[number];
        found.universe = number;
        return found;
    };
    for (const SurveyedSource& source : findings.sources)
        universe(source.universe).sent_by.push_back(source);
    for (const ArtNode& node : findings.nodes) {
        for (std::size_t port = 0; port < node.ports.size(); ++port) {
            if (port_outputs(node.ports[port]))
                universe(port_output_universe(node, node.ports[port])).taken_by << node_output_name(node, port);
        }
    }
    for (const SurveyedPath& path : findings.paths) {
        RigUniverse& on = universe(path.universe);
        // A node output that is also a surveyed path was already listed by the port loop under the
        // same name; the check keeps it from appearing twice.
        if (!on.taken_by.contains(path.name))
            on.taken_by << path.name;
        std::vector<RdmFixture> fixtures;
        for (const SurveyedFixture& surveyed : path.fixtures)
            fixtures.push_back(surveyed.fixture);
        // rdm_patch works on copies of the fixtures, so its entries can't point back to the
        // survey. Each is matched to its surveyed record by UID and sub-device, over roots and
        // subs alike.
        const RdmPatch patch = rdm_patch(fixtures);
        for (const RdmPatchEntry& entry : patch.placed)
            for (const auto& [surveyed, device] : devices_of(path))
                if (device->target() == RdmTarget{entry.uid, entry.sub_device})
                    on.patch.emplace_back(surveyed, entry);
    }
    // Entries were added path by path, so a universe taken by several paths needs one more sort by
    // first slot: 1 and 101 from one path and 51 from the next become 1, 51, 101. The stable sort
    // keeps path order where two start on the same slot.
    for (auto& [number, on] : universes)
        std::stable_sort(on.patch.begin(), on.patch.end(), [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    return universes;
}

std::vector<RigAttention> rig_attention(const RigFindings& findings)
{
    // Items are gathered in four lists because the loops below find them mixed, a path yielding
    // both node and fixture items, while the result is grouped by kind.
    std::vector<RigAttention> universe_items, node_items, source_items, fixture_items;
    const std::map<int, RigUniverse> universes = rig_universes(findings);
    for (const auto& [number, on] : universes) {
        const QString about = QString::number(number);
        const QString where = QStringLiteral("Universe %1: ").arg(number);
        // sACN sources at one priority are merged, highest level wins, by every receiver.
        std::map<int, QStringList> by_priority;
        // Grouping by priority means only equals are reported: sources at 100 and 120 give no
        // item, two at 100 give one that names both.
        for (const SurveyedSource& source : on.sent_by)
            if (source.sacn())
                by_priority[source.priority] << source_name(source);
        for (const auto& [priority, names] : by_priority)
            if (names.size() > 1)
                universe_items.push_back({QStringLiteral("universe"), about, QStringLiteral("same_priority"),
                                          where + QStringLiteral("%1 send at the same priority, %2: receivers merge them, the "
                                                                 "highest level winning")
                                                      .arg(names_and(names))
                                                      .arg(priority)});
        QStringList artnet;
        for (const SurveyedSource& source : on.sent_by)
            if (!source.sacn())
                artnet << source_name(source);
        // taken_by mixes node outputs with other paths. Only names that begin with a found node's
        // name and address are kept, since the merging described below is a node's.
        QStringList nodes_taking;
        for (const QString& taker : on.taken_by)
            for (const ArtNode& node : findings.nodes)
                if (taker.startsWith(named_address(node_name(node), node.ip)))
                    nodes_taking << taker;
        const QString merge = nodes_taking.size() == 1 ? QStringLiteral("merges") : QStringLiteral("merge");
        // Needs at least two Art-Net sources and a node output that takes the universe. Two
        // sources are worded as a merge; with three or more the text gives the count and says the
        // rest are dropped.
        if (artnet.size() > 1 && !nodes_taking.isEmpty())
            universe_items.push_back(
                {QStringLiteral("universe"), about, QStringLiteral("node_merges"),
                 where + (artnet.size() == 2
                              ? QStringLiteral("%1 both send it, and %2 %3 them (a node merges two sources at most)")
                                    .arg(names_and(artnet), names_and(nodes_taking), merge)
                              : QStringLiteral("%1 sources send it (%2), and %3 %4 two at most: the rest are dropped")
                                    .arg(artnet.size())
                                    .arg(names_and(artnet), names_and(nodes_taking), merge))});
        // Only a node's line looks to the network for its frames: what an OLA universe or an Enttec
        // Pro puts out comes from whoever feeds them, which the network does not show.
        int on_nodes = 0;
        // Counts root fixtures only; sub-devices lie within their root and do not raise the
        // number.
        for (const SurveyedPath& path : findings.paths)
            if (path.universe == number && !path.node.isEmpty())
                on_nodes += int(path.fixtures.size());
        // A source of either protocol is enough to silence this. A universe with no sender and no
        // fixture on a node's line is left out as well, as nothing there is waiting for frames.
        if (on.sent_by.empty() && on_nodes > 0)
            universe_items.push_back({QStringLiteral("universe"), about, QStringLiteral("not_sent"),
                                      where + QStringLiteral("%1 fixture(s) on a node's line take it, and no source sends it").arg(on_nodes)});
        // The patch of every line on this universe, taken together: they carry the same slots.
        for (const RdmOverlap& overlap : rdm_patch(rig_fixtures_on(findings, number)).overlaps)
            fixture_items.push_back({QStringLiteral("fixture"), rdm_target_text(overlap.a.uid, overlap.a.sub_device),
                                     QStringLiteral("overlap"), where + overlap.text()});
    }
    // Root UIDs with the name of the path for each time they were found. It fills while the paths
    // are walked and can be judged only after the last one. A UID found twice on one path has that
    // path's name twice, so it is reported too.
    std::map<RdmUid, QStringList> seen_on;
    // A path's item is about its node; an OLA universe's or an Enttec Pro's, about its universe.
    const auto path_item = [](const SurveyedPath& path, const QString& rule, const QString& text) {
        return RigAttention{path.node.isEmpty() ? QStringLiteral("universe") : QStringLiteral("node"),
                            path.node.isEmpty() ? QString::number(path.universe) : path.node, rule, text};
    };
    for (const SurveyedPath& path : findings.paths) {
        // A path marked NotCarried gives no item, as no answer was to be expected there.
        if (path.rdm == SurveyedPath::Rdm::NoAnswer)
            node_items.push_back(path_item(path, QStringLiteral("no_rdm_answer"),
                                           QStringLiteral("%1: no RDM answer%2").arg(path.name, path.why.isEmpty() ? QString() : QStringLiteral(" (") + path.why + QLatin1Char(')'))));
        // failed() holds only when figures exist, which is what allows them to be dereferenced
        // here. It needs a received frame or a `path` finding, and nothing_back() needs neither,
        // so at most one of the two items appears. A run that got back only foreign frames gives
        // none.
        if (path.loop && path.loop->failed())
            node_items.push_back(path_item(path, QStringLiteral("loop_failed"),
                                           QStringLiteral("%1, back on %2: %3").arg(path.name, path.loop->way_back, lower_first(loop_result_line(*path.loop->figures)))));
        else if (path.loop && path.loop->nothing_back())
            node_items.push_back(path_item(path, QStringLiteral("loop_nothing_back"),
                                           QStringLiteral("%1: no test frame came back on %2, its way back (a broken line, or an input "
                                                          "that is cabled elsewhere)")
                                               .arg(path.name, path.loop->way_back)));
        for (const SurveyedFixture& surveyed : path.fixtures)
            seen_on[surveyed.fixture.uid] << path.name;
        for (const auto& [surveyed, device] : devices_of(path)) {
            const QString about = device->target_text();
            // Runs for sub-devices as well as roots, since each can have its own address and
            // footprint. Without an address or device info there is nothing to compute.
            if (const std::optional<int> address = device->address(); address && device->info) {
                // The last slot taken, counted inclusively: address 505 with 8 slots ends at 512
                // and fits, 506 ends at 513 and is reported. A footprint of 0 takes no slot and is
                // skipped.
                const int last = *address + int(device->info->footprint) - 1;
                if (device->info->footprint > 0 && last > CHANNELS)
                    fixture_items.push_back({QStringLiteral("fixture"), about, QStringLiteral("past_512"),
                                             QStringLiteral("Universe %1: %2 at %3 takes %4 slots and runs past channel %5")
                                                 .arg(path.universe)
                                                 .arg(fixture_words(*device))
                                                 .arg(*address)
                                                 .arg(device->info->footprint)
                                                 .arg(CHANNELS)});
            }
            if (device != &surveyed->fixture)
                continue; // sensors and status are the record's, read of its root device
            for (const RdmSensor& sensor : surveyed->sensors) {
                const RdmSensorDefinition& d = sensor.definition;
                // Without a reading, or without a stated normal range, there is nothing to
                // compare.
                if (!sensor.value || !defined(d.normal_min, d.normal_max))
                    continue;
                const std::int16_t present = sensor.value->present;
                // Both bounds belong to the normal range: with 0 to 60, a reading of 60 passes and
                // 61 is reported.
                if (present >= d.normal_min && present <= d.normal_max)
                    continue;
                fixture_items.push_back({QStringLiteral("fixture"), about, QStringLiteral("sensor"),
                                         QStringLiteral("%1: %2 is outside its normal range (%3 to %4)")
                                             .arg(fixture_words(*device), rdm_sensor_text(d, sensor.value),
                                                  rdm_sensor_reading(d.normal_min, d), rdm_sensor_reading(d.normal_max, d))});
            }
            for (const RdmStatusMessage& message : surveyed->status)
                if (message.type == STATUS_WARNING || message.type == STATUS_ERROR)
                    fixture_items.push_back({QStringLiteral("fixture"), about, QStringLiteral("status"),
                                             QStringLiteral("%1 reports %2").arg(fixture_words(*device), rdm_status_text(message))});
        }
    }
    for (const auto& [uid, paths] : seen_on)
        if (paths.size() > 1)
            fixture_items.push_back({QStringLiteral("fixture"), uid.text(), QStringLiteral("duplicate_uid"),
                                     QStringLiteral("%1 answers %2 times: on %3 (two fixtures with one UID, or one line "
                                                    "reached twice)")
                                         .arg(uid.text())
                                         .arg(paths.size())
                                         .arg(names_and(paths))});
    // Findings hold one record per source and universe, so a source with errors on two universes
    // gives two items. They share the same `about`: the CID for sACN, the address for Art-Net.
    for (const SurveyedSource& source : findings.sources)
        if (source.sequence_errors > 0)
            source_items.push_back({QStringLiteral("source"), source.sacn() ? source.cid : dotted_ipv4(source.address),
                                    QStringLiteral("sequence_errors"),
                                    QStringLiteral("%1 on universe %2: %3 sequence errors (frames lost or out of order on the way)")
                                        .arg(source_name(source))
                                        .arg(source.universe)
                                        .arg(source.sequence_errors)});
    const bool any_fixture = std::any_of(findings.paths.begin(), findings.paths.end(), [](const SurveyedPath& path) { return !path.fixtures.empty(); });
    // Paths may be present here as long as they hold no fixture. The item goes to the front of the
    // first list, so it comes ahead of any "no RDM answer" those paths produced.
    if (findings.nodes.empty() && findings.sources.empty() && !any_fixture)
        universe_items.insert(universe_items.begin(),
                              {QStringLiteral("rig"), QString(), QStringLiteral("nothing_found"),
                               QStringLiteral("Nothing answered: no Art-Net node, no source and no fixture was found (check the card "
                                              "the survey goes through, and that the firewall lets Art-Net and sACN in)")});
    std::vector<RigAttention> all;
    // This order is the order of the result; within a list, items stay as they were found,
    // universes by ascending number.
    for (auto* part : {&universe_items, &node_items, &source_items, &fixture_items})
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

std::vector<RdmFixture> rig_fixtures_on(const RigFindings& findings, int universe)
{
    // Fixtures of all paths on the universe go into one list, so rdm_patch can find overlaps
    // between fixtures on different lines. They are copies, and the result is empty if no path
    // takes the universe.
    std::vector<RdmFixture> fixtures;
    for (const SurveyedPath& path : findings.paths)
        if (path.universe == universe)
            for (const SurveyedFixture& surveyed : path.fixtures)
                fixtures.push_back(surveyed.fixture);
    return fixtures;
}

std::map<int, QString> rig_slot_labels(const RigFindings& findings, int universe)
{
    std::map<int, QString> labels;
    for (const SurveyedPath& path : findings.paths) {
        if (path.universe != universe)
            continue;
        for (const SurveyedFixture& surveyed : path.fixtures) {
            // Labels come from root fixtures alone; one without an address can't be placed and is
            // skipped.
            const std::optional<int> address = surveyed.fixture.address();
            if (!address)
                continue;
            // Without device info the footprint counts as 0, so the loop below does not run and
            // the fixture gets no labels.
            const int footprint = surveyed.fixture.info ? surveyed.fixture.info->footprint : 0;
            // Offsets count from 0, so a fixture at 101 labels channel 103 with its offset 2. The
            // second condition stops at the last channel for a fixture that runs past the end.
            for (int offset = 0; offset < footprint && *address + offset <= CHANNELS; ++offset) {
                // The fixture's own slot name comes first. If it is missing or empty, the first
                // SLOT_INFO entry for this offset that yields a text is used; a slot with neither
                // stays out of the map.
                QString slot = offset < surveyed.slot_names.size() ? surveyed.slot_names[offset] : QString();
                for (const RdmSlotInfo& info : surveyed.slot_info)
                    if (slot.isEmpty() && info.offset == offset)
                        slot = rdm_slot_function(info);
                if (!slot.isEmpty())
                    labels[*address + offset] = surveyed.fixture.name() + QStringLiteral(" · ") + slot;
            }
        }
    }
    return labels;
}

QString intensity_only_line(int level, std::size_t channels, int fixtures, int universe)
{
    // The "s" is filled in as an argument of its own, so 1 and 1 read "1 channel of 1 fixture",
    // while 0 takes the plural.
    return QStringLiteral("%1 (intensity only: %2 channel%3 of %4 fixture%5 on universe %6)")
        .arg(ChannelControl::all_line(level))
        .arg(channels)
        .arg(channels == 1 ? QString() : QStringLiteral("s"))
        .arg(fixtures)
        .arg(fixtures == 1 ? QString() : QStringLiteral("s"))
        .arg(universe);
}
