// A survey as JSON and as an HTML page, and what changed since an earlier survey's JSON.

#include "RigSurvey.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QJsonValue>
#include <cmath>
#include <set>

#include "control/LoopRun.h"
#include "core/DMXError.h"
#include "core/Dmx.h"
#include "core/DurationText.h"
#include "core/Ipv4.h"
#include "protocol/PortAddress.h"
#include "protocol/RdmParameters.h"

namespace {

// Null rather than 0 where there is no value, so that "not known" and a reading of 0 stay apart. A
// double holds each 32-bit value exactly.
QJsonValue optional_number(const std::optional<std::uint32_t>& value) { return value ? QJsonValue(double(*value)) : QJsonValue(); }

QJsonObject attention_json(const RigAttention& item)
{
    return {{QStringLiteral("kind"), item.kind}, {QStringLiteral("about"), item.about}, {QStringLiteral("rule"), item.rule},
            {QStringLiteral("text"), item.text}};
}

QJsonArray attention_array(const std::vector<RigAttention>& items)
{
    QJsonArray array;
    for (const RigAttention& item : items)
        array.append(attention_json(item));
    return array;
}

// The number with its description where the personality is known, else the bare number from the
// device info, else empty. rig_changes compares this text, so a description gained or lost between
// two surveys counts as a changed personality.
QString personality_text(const RdmFixture& fixture)
{
    if (fixture.personality)
        return QStringLiteral("%1: %2").arg(fixture.personality->number).arg(fixture.personality->description);
    return fixture.info ? QString::number(fixture.info->personality) : QString();
}

// Serves fixtures and sub-devices both, so devices_of can key and compare them alike. A sub-device
// gets the path and universe of the fixture it belongs to.
QJsonObject device_json(const RdmFixture& device, const QString& path, int universe)
{
    QJsonObject entry{{QStringLiteral("uid"), device.uid.text()},
                      {QStringLiteral("sub_device"), device.sub_device},
                      {QStringLiteral("name"), device.name()},
                      {QStringLiteral("path"), path},
                      {QStringLiteral("universe"), universe},
                      {QStringLiteral("manufacturer"), device.manufacturer},
                      {QStringLiteral("model"), device.model},
                      {QStringLiteral("label"), device.label},
                      {QStringLiteral("software"), device.software},
                      {QStringLiteral("personality"), personality_text(device)}};
    const std::optional<int> address = device.address();
    // Null where unknown: rig_changes prints a null address as "none", and intensity_channels
    // reads it as 0, which channels_of passes over.
    entry.insert(QStringLiteral("address"), address ? QJsonValue(*address) : QJsonValue());
    entry.insert(QStringLiteral("footprint"), device.info ? QJsonValue(device.info->footprint) : QJsonValue());
    return entry;
}

// Adds to device_json's entry what the survey holds for the fixture as a whole. Its sub-devices
// nest inside in the plain device_json form, without sensors or slots of their own.
QJsonObject fixture_json(const SurveyedFixture& surveyed, const SurveyedPath& path)
{
    QJsonObject entry = device_json(surveyed.fixture, path.name, path.universe);
    QJsonArray sensors;
    for (const RdmSensor& sensor : surveyed.sensors)
        sensors.append(rdm_sensor_text(sensor.definition, sensor.value));
    entry.insert(QStringLiteral("sensors"), sensors);
    QJsonArray status;
    for (const RdmStatusMessage& message : surveyed.status)
        status.append(rdm_status_text(message));
    entry.insert(QStringLiteral("status"), status);
    entry.insert(QStringLiteral("lamp_hours"), optional_number(surveyed.lamp_hours));
    entry.insert(QStringLiteral("device_hours"), optional_number(surveyed.device_hours));
    // Each slot: its name where the fixture gives one, its function where SLOT_INFO says it.
    QJsonArray slot_list;
    // The longer count wins: 3 names and a footprint of 5 give 5 slots, the last two with an empty
    // name. Without device info the names alone decide.
    const int count = std::max<int>(int(surveyed.slot_names.size()), surveyed.fixture.info ? surveyed.fixture.info->footprint : 0);
    for (int offset = 0; offset < count; ++offset) {
        QJsonObject slot{{QStringLiteral("offset"), offset},
                         {QStringLiteral("name"), offset < surveyed.slot_names.size() ? surveyed.slot_names[offset] : QString()}};
        // A slot that slot_info does not mention gets neither key, and intensity_channels reads
        // the missing flag as false. Where two infos share an offset the later one stands, as
        // insert overwrites.
        for (const RdmSlotInfo& info : surveyed.slot_info)
            if (info.offset == offset) {
                slot.insert(QStringLiteral("function"), rdm_slot_function(info));
                slot.insert(QStringLiteral("intensity"), rdm_slot_is_intensity(info));
            }
        slot_list.append(slot);
    }
    entry.insert(QStringLiteral("slots"), slot_list);
    QJsonArray subs;
    for (const RdmFixture& sub : surveyed.fixture.sub_devices)
        subs.append(device_json(sub, path.name, path.universe));
    entry.insert(QStringLiteral("sub_devices"), subs);
    return entry;
}

QString source_key(const QJsonObject& source)
{
    const QString cid = source.value(QStringLiteral("cid")).toString();
    return (cid.isEmpty() ? source.value(QStringLiteral("address")).toString() : cid) + QLatin1Char('/') +
           QString::number(source.value(QStringLiteral("universe")).toInt());
}

// The entries of `array` by the key `key_of` gives each.
template <typename KeyOf>
std::map<QString, QJsonObject> keyed(const QJsonArray& array, KeyOf key_of)
{
    // emplace keeps the first entry for a key and drops later ones, so two entries with one key
    // count as one.
    std::map<QString, QJsonObject> entries;
    for (const QJsonValue& value : array)
        entries.emplace(key_of(value.toObject()), value.toObject());
    return entries;
}

// Every device of a survey's fixtures, sub-devices too, by UID and sub-device.
std::map<QString, QJsonObject> devices_of(const QJsonObject& survey)
{
    // Flattens the nesting, so that a sub-device added or lost shows up as a change by itself. A
    // survey without a "fixtures" array gives an empty map.
    std::map<QString, QJsonObject> devices;
    // Sub-device 0 is the fixture itself and keeps the bare UID; sub-device 2 gets the UID
    // followed by " sub-device 2", which keeps the two apart in the map.
    const auto key = [](const QJsonObject& device) {
        const int sub = device.value(QStringLiteral("sub_device")).toInt();
        return device.value(QStringLiteral("uid")).toString() + (sub ? QStringLiteral(" sub-device %1").arg(sub) : QString());
    };
    for (const QJsonValue& value : survey.value(QStringLiteral("fixtures")).toArray()) {
        const QJsonObject fixture = value.toObject();
        devices.emplace(key(fixture), fixture);
        for (const QJsonValue& sub : fixture.value(QStringLiteral("sub_devices")).toArray())
            devices.emplace(key(sub.toObject()), sub.toObject());
    }
    return devices;
}

// Escapes angle brackets, ampersands and double quotes, so the result may stand between tags and
// inside a double-quoted attribute, as in loop_svg's aria-label.
QString h(const QString& text) { return text.toHtmlEscaped(); }

// Universe `on`'s 512 slots as a strip: each fixture in a colour of its own, overlaps red.
QString patch_svg(const RigUniverse& on)
{
    // One viewBox unit is one slot, so slot n starts at x = n - 1; the page stretches the strip to
    // its full width.
    constexpr int WIDTH = 512;
    constexpr int HEIGHT = 18;
    QString svg = QStringLiteral("<svg class=\"strip\" viewBox=\"0 0 %1 %2\" width=\"100%\" height=\"%2\" "
                                 "role=\"img\"><rect width=\"%1\" height=\"%2\" fill=\"#eef0f3\"/>")
                      .arg(WIDTH)
                      .arg(HEIGHT);
    // How many patch entries take each slot. 513 elements let slot 512 be indexed by its own
    // number.
    std::array<int, 513> taken{};
    int hue = 0;
    for (const auto& [surveyed, entry] : on.patch) {
        // The bound of 512 keeps an entry that runs past the universe's end from writing beyond
        // the array: first 510, last 515 counts slots 510 to 512.
        for (int slot = entry.first; slot <= entry.last && slot <= 512; ++slot)
            ++taken[std::size_t(slot)];
        // First 10, last 12 gives x 9 and width 3, as both ends belong to the fixture. The title
        // shows as a tooltip; its text goes in with the last arg, so a "%1" in it is not taken for
        // a place marker.
        svg += QStringLiteral("<rect x=\"%1\" y=\"2\" width=\"%2\" height=\"%3\" fill=\"hsl(%4,55%,55%)\"><title>%5</title></rect>")
                   .arg(entry.first - 1)
                   .arg(entry.last - entry.first + 1)
                   .arg(HEIGHT - 4)
                   .arg(hue)
                   .arg(h(entry.text()));
        // 67 shares no factor with 360, so a hue comes back only after 360 entries. The hues run
        // 0, 67, 134 and on, with 335 followed by 42, which sets neighbours in the patch well
        // apart.
        hue = (hue + 67) % 360;
    }
    // Drawn after the fixtures, since later SVG shapes cover earlier ones: a slot taken more than
    // once gets a red mark one unit wide over the strip's full height.
    for (int slot = 1; slot <= 512; ++slot)
        if (taken[std::size_t(slot)] > 1)
            svg += QStringLiteral("<rect x=\"%1\" y=\"0\" width=\"1\" height=\"%2\" fill=\"#d32f2f\"/>").arg(slot - 1).arg(HEIGHT);
    return svg + QStringLiteral("</svg>");
}

// A path's loop test: {"way_back", "at", and the run's figures (loop_json)}, "why_not" where it
// proved nothing.
QJsonObject loop_entry(const SurveyedLoop& loop)
{
    QJsonObject entry = loop.figures ? loop_json(*loop.figures) : QJsonObject();
    if (!loop.way_back.isEmpty())
        entry.insert(QStringLiteral("way_back"), loop.way_back);
    if (loop.at.isValid())
        entry.insert(QStringLiteral("at"), loop.at.toUTC().toString(Qt::ISODateWithMs));
    if (!loop.why_not.isEmpty())
        entry.insert(QStringLiteral("why_not"), loop.why_not);
    return entry;
}

// A loop test's latencies as a chart: one dot a frame in the order sent, its height the latency;
// frames not back marked red along the top.
QString loop_svg(const SurveyedLoop& loop)
{
    constexpr int WIDTH = 512, HEIGHT = 80, TOP = 8;
    // A negative latency marks a frame that did not come back. Starting from 0 keeps those out of
    // the maximum, which stays 0 when no frame returned.
    float highest = 0;
    for (const float ms : loop.latencies)
        highest = std::max(highest, ms);
    // The highest latency spans 70 units: 0 ms sits at y = 79 and the highest at y = 9, just below
    // the red marks at y 1 to 7. A maximum of 0 gives scale 0 instead of a division by zero.
    const double scale = highest > 0 ? double(HEIGHT - TOP - 2) / highest : 0;
    // Spreads the frames from x = 1 to x = 511, so 52 frames stand 10 units apart. A single frame
    // gets step 0, again to avoid dividing by zero.
    const double step = loop.latencies.size() > 1 ? double(WIDTH - 2) / double(loop.latencies.size() - 1) : 0;
    QString svg = QStringLiteral("<svg class=\"loop\" viewBox=\"0 0 %1 %2\" width=\"100%\" "
                                 "role=\"img\" aria-label=\"latency of each frame, 0 to %3\">"
                                 "<rect width=\"%1\" height=\"%2\" fill=\"#f5f6f8\" stroke=\"#c2cad6\"/>")
                      .arg(WIDTH)
                      .arg(HEIGHT)
                      .arg(h(loop_milliseconds_text(double(highest))));
    for (std::size_t i = 0; i < loop.latencies.size(); ++i) {
        const double x = 1 + step * double(i);
        const float ms = loop.latencies[i];
        // With a highest of 10 ms the scale is 7, so a frame of 4 ms gets y = 79 - 28 = 51.0.
        svg += ms < 0 ? QStringLiteral("<rect x=\"%1\" y=\"1\" width=\"2\" height=\"%2\" fill=\"#d32f2f\"/>").arg(x, 0, 'f', 1).arg(TOP - 2)
                      : QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"1.2\" fill=\"#1565c0\"/>")
                            .arg(x, 0, 'f', 1)
                            .arg(double(HEIGHT - 1) - double(ms) * scale, 0, 'f', 1);
    }
    return svg + QStringLiteral("</svg>");
}

// A table of `rows` under `headers`; each column as wide as `widths` says (in per cent of the
// page) where it says.
QString table(const QStringList& headers, const std::vector<QStringList>& rows, const std::vector<int>& widths = {})
{
    // Headers and cells are escaped here, so callers hand over plain text; text already through
    // h() would show its entities on the page. Each row must list its cells in the order of the
    // headers, as nothing else ties them together.
    QString html = QStringLiteral("<table>");
    // Without widths no colgroup is written, and the page's fixed table layout shares the width
    // equally among the columns.
    if (!widths.empty()) {
        html += QStringLiteral("<colgroup>");
        for (const int width : widths)
            html += QStringLiteral("<col style=\"width:%1%\">").arg(width);
        html += QStringLiteral("</colgroup>");
    }
    html += QStringLiteral("<tr>");
    for (const QString& header : headers)
        html += QStringLiteral("<th>") + h(header) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>") + h(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

// Holds what is worked out from the findings (rig_universes, rig_attention) beside the findings
// themselves. rig_changes and intensity_channels read this form back, so a key renamed here must
// be renamed there too, or they take it as missing without an error.
QJsonObject rig_json(const RigFindings& findings)
{
    QJsonArray nodes;
    for (const ArtNode& node : findings.nodes) {
        QJsonArray ports;
        for (std::size_t i = 0; i < node.ports.size(); ++i) {
            const ArtPort& port = node.ports[i];
            QJsonObject entry{{QStringLiteral("port"), int(i + 1)},
                              {QStringLiteral("output"), port_outputs(port)},
                              {QStringLiteral("port_address"), port_outputs(port) ? QJsonValue(PortAddress::nearest(port_output_universe(node, port)).parts_text()) : QJsonValue()},
                              {QStringLiteral("universe"), port_outputs(port) ? QJsonValue(port_output_universe(node, port)) : QJsonValue()},
                              {QStringLiteral("status"), QJsonArray::fromStringList(port_status_words(port))}};
            // The input side has keys of its own, absent rather than null where the port takes no
            // input, so a port working both ways shows both universes.
            if (port_inputs(port)) {
                entry.insert(QStringLiteral("input_port_address"), PortAddress::nearest(port_input_universe(node, port)).parts_text());
                entry.insert(QStringLiteral("input_universe"), port_input_universe(node, port));
            }
            ports.append(entry);
        }
        nodes.append(QJsonObject{{QStringLiteral("address"), dotted_ipv4(node.ip)},
                                 {QStringLiteral("short_name"), node.short_name},
                                 {QStringLiteral("long_name"), node.long_name},
                                 {QStringLiteral("mac"), mac_text(node.mac)},
                                 {QStringLiteral("firmware"), node.firmware},
                                 {QStringLiteral("report"), node.report},
                                 {QStringLiteral("status"), QJsonArray::fromStringList(node_status_words(node))},
                                 {QStringLiteral("ports"), ports}});
    }
    QJsonArray sources;
    for (const SurveyedSource& source : findings.sources) {
        // The rate is rounded to one decimal: 43.96 times 10 is 439.6, which rounds to 440 and
        // gives 44.
        QJsonObject entry{{QStringLiteral("name"), source.name},      {QStringLiteral("address"), dotted_ipv4(source.address)},
                          {QStringLiteral("universe"), source.universe}, {QStringLiteral("fps"), std::round(source.fps * 10) / 10},
                          {QStringLiteral("sequence_errors"), double(source.sequence_errors)}};
        // source_key falls back on the address where there is no CID, so sources of other kinds
        // must go without this key.
        if (source.sacn()) {
            entry.insert(QStringLiteral("cid"), source.cid);
            entry.insert(QStringLiteral("priority"), source.priority);
        }
        sources.append(entry);
    }
    QJsonArray ola;
    for (const auto& [number, name] : findings.ola_universes)
        ola.append(QJsonObject{{QStringLiteral("universe"), number}, {QStringLiteral("name"), name}});
    // Keyed by the universe number as text. A QJsonObject keeps its keys in text order, so
    // universe 10 comes before universe 2.
    QJsonObject universes;
    for (const auto& [number, on] : rig_universes(findings)) {
        QJsonArray sent_by;
        for (const SurveyedSource& source : on.sent_by)
            sent_by.append(named_address(source.name, source.address));
        QJsonArray patch;
        for (const auto& [surveyed, entry] : on.patch)
            patch.append(QJsonObject{{QStringLiteral("uid"), rdm_target_text(entry.uid, entry.sub_device)},
                                     {QStringLiteral("first"), entry.first},
                                     {QStringLiteral("last"), entry.last}});
        universes.insert(QString::number(number), QJsonObject{{QStringLiteral("sent_by"), sent_by},
                                                              {QStringLiteral("taken_by"), QJsonArray::fromStringList(on.taken_by)},
                                                              {QStringLiteral("patch"), patch}});
    }
    QJsonArray paths;
    QJsonArray fixtures;
    for (const SurveyedPath& path : findings.paths) {
        // Indexed by the enum's value, so the words must stand in the order of its enumerators. A
        // new enumerator needs words here and in the array in rig_report_html, or the index runs
        // past the end.
        static const char* const RDM[] = {"answered", "no answer", "not carried"};
        QJsonObject entry{{QStringLiteral("name"), path.name},
                          {QStringLiteral("universe"), path.universe},
                          {QStringLiteral("rdm"), QLatin1String(RDM[int(path.rdm)])},
                          {QStringLiteral("why"), path.why},
                          {QStringLiteral("fixtures"), int(path.fixtures.size())}};
        if (path.loop)
            entry.insert(QStringLiteral("loop"), loop_entry(*path.loop));
        paths.append(entry);
        for (const SurveyedFixture& surveyed : path.fixtures)
            fixtures.append(fixture_json(surveyed, path));
    }
    QJsonArray steps;
    for (const auto& [at, step] : findings.steps)
        steps.append(QJsonObject{{QStringLiteral("at"), at.toUTC().toString(Qt::ISODateWithMs)}, {QStringLiteral("step"), step}});
    // "survey" marks the form: intensity_channels accepts 1 and throws on other values, so a new
    // number here needs that check changed too.
    return {{QStringLiteral("survey"), 1},
            {QStringLiteral("tester"), QLatin1String(TESTER_DMX_VERSION)},
            {QStringLiteral("taken"), findings.taken.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("took_ms"), double(findings.took.count())},
            {QStringLiteral("attention"), attention_array(rig_attention(findings))},
            {QStringLiteral("nodes"), nodes},
            {QStringLiteral("sources"), sources},
            {QStringLiteral("ola_universes"), ola},
            {QStringLiteral("interfaces"), QJsonArray::fromStringList(findings.interfaces)},
            {QStringLiteral("universes"), universes},
            {QStringLiteral("paths"), paths},
            {QStringLiteral("fixtures"), fixtures},
            {QStringLiteral("not_checked"), QJsonArray::fromStringList(findings.not_checked)},
            {QStringLiteral("steps"), steps}};
}

// Compares two surveys in their JSON form, so one read from a file and one just taken go through
// the same code. Fixtures, nodes and sources come in the text order of their keys, overlaps last.
// A list missing from `before` reads as empty, and all that `now` holds of that kind is then
// reported as new.
std::vector<RigAttention> rig_changes(const QJsonObject& before, const QJsonObject& now)
{
    std::vector<RigAttention> changes;
    const auto changed = [&](const QString& kind, const QString& about, const QString& text) {
        changes.push_back({kind, about, QStringLiteral("changed"), text});
    };
    const std::map<QString, QJsonObject> was = devices_of(before);
    const std::map<QString, QJsonObject> is = devices_of(now);
    // The three texts go in through one arg call, which fills all the markers at once; in a chain
    // of calls a device name containing "%2" would be filled in by the next one.
    for (const auto& [key, device] : was)
        if (!is.count(key))
            changed(QStringLiteral("fixture"), key,
                    QStringLiteral("%1 (%2) is gone from %3").arg(device.value(QStringLiteral("name")).toString(), key,
                                                                   device.value(QStringLiteral("path")).toString()));
    for (const auto& [key, device] : is) {
        const auto old = was.find(key);
        const QString name = device.value(QStringLiteral("name")).toString();
        // A new device has no earlier entry, and the comparisons below read through `old`, which
        // must not be the end iterator there.
        if (old == was.end()) {
            changed(QStringLiteral("fixture"), key,
                    QStringLiteral("%1 (%2) is new, on %3").arg(name, key, device.value(QStringLiteral("path")).toString()));
            continue;
        }
        // Nothing where the field is equal in both, else the old text and the new one, in that
        // order. An address that went from 12 to null gives "12" and "none", which the message
        // turns round into "address none, was 12".
        const auto field = [&](const char* what) {
            const QJsonValue a = old->second.value(QLatin1String(what));
            const QJsonValue b = device.value(QLatin1String(what));
            return a == b ? std::optional<std::pair<QString, QString>>()
                          : std::pair{a.isNull() ? QStringLiteral("none") : a.toVariant().toString(),
                                      b.isNull() ? QStringLiteral("none") : b.toVariant().toString()};
        };
        // Each pair is the JSON key and the words for the message. A device whose address and
        // label both changed gets a change for each.
        for (const auto& [what, words] : {std::pair{"address", "address"}, std::pair{"personality", "personality"}, std::pair{"label", "label"}})
            if (const auto moved = field(what))
                changed(QStringLiteral("fixture"), key,
                        QStringLiteral("%1 (%2): %3 %4, was %5").arg(name, key, QLatin1String(words), moved->second, moved->first));
    }
    // Nodes are known by address alone: one that moves to another address is reported as gone and
    // as new, and a new name at the same address is no change.
    const auto node_key = [](const QJsonObject& node) { return node.value(QStringLiteral("address")).toString(); };
    const std::map<QString, QJsonObject> nodes_was = keyed(before.value(QStringLiteral("nodes")).toArray(), node_key);
    const std::map<QString, QJsonObject> nodes_is = keyed(now.value(QStringLiteral("nodes")).toArray(), node_key);
    // A text that does not parse as an address counts as 0, so an odd entry in an earlier file
    // does not stop the comparison.
    const auto node_words = [](const QJsonObject& node) {
        return named_address(node.value(QStringLiteral("short_name")).toString(), parse_dotted_ipv4(node.value(QStringLiteral("address")).toString()).value_or(0));
    };
    for (const auto& [key, node] : nodes_was)
        if (!nodes_is.count(key))
            changed(QStringLiteral("node"), key, QStringLiteral("The node %1 is gone").arg(node_words(node)));
    for (const auto& [key, node] : nodes_is)
        if (!nodes_was.count(key))
            changed(QStringLiteral("node"), key, QStringLiteral("The node %1 is new").arg(node_words(node)));
    // A source with a CID stays the same source when its address changes, but one that moves to
    // another universe is reported as gone and as new, since the universe is part of the key.
    const std::map<QString, QJsonObject> sources_was = keyed(before.value(QStringLiteral("sources")).toArray(), source_key);
    const std::map<QString, QJsonObject> sources_is = keyed(now.value(QStringLiteral("sources")).toArray(), source_key);
    const auto source_words = [](const QJsonObject& source) {
        return QStringLiteral("%1 on universe %2")
            .arg(named_address(source.value(QStringLiteral("name")).toString(),
                               parse_dotted_ipv4(source.value(QStringLiteral("address")).toString()).value_or(0)))
            .arg(source.value(QStringLiteral("universe")).toInt());
    };
    for (const auto& [key, source] : sources_was)
        if (!sources_is.count(key))
            changed(QStringLiteral("source"), key.section(QLatin1Char('/'), 0, 0), QStringLiteral("The source %1 is gone").arg(source_words(source)));
    for (const auto& [key, source] : sources_is)
        if (!sources_was.count(key))
            changed(QStringLiteral("source"), key.section(QLatin1Char('/'), 0, 0), QStringLiteral("The source %1 is new").arg(source_words(source)));
    // Overlaps are compared by their whole text, so one worded differently from the earlier
    // survey's counts as new.
    std::set<QString> old_overlaps;
    for (const QJsonValue& item : before.value(QStringLiteral("attention")).toArray())
        if (item.toObject().value(QStringLiteral("rule")).toString() == QLatin1String("overlap"))
            old_overlaps.insert(item.toObject().value(QStringLiteral("text")).toString());
    // An overlap that has gone is not reported; the loop looks for those `before` did not have.
    for (const QJsonValue& item : now.value(QStringLiteral("attention")).toArray()) {
        const QJsonObject entry = item.toObject();
        if (entry.value(QStringLiteral("rule")).toString() == QLatin1String("overlap") && !old_overlaps.count(entry.value(QStringLiteral("text")).toString()))
            changed(QStringLiteral("fixture"), entry.value(QStringLiteral("about")).toString(),
                    QStringLiteral("A new overlap: ") + entry.value(QStringLiteral("text")).toString());
    }
    return changes;
}

// Returns the path of the JSON, which goes next to the page under its name: "rig.v2.html" gives
// "rig.v2.json", as completeBaseName cuts off the last suffix alone. `json` is written as given,
// so the caller must pass the one that belongs to these findings.
QString write_rig_report(const QString& path, const RigFindings& findings, const QJsonObject& json, const std::vector<RigAttention>& changes)
{
    const QFileInfo page(path);
    const QString beside = page.dir().filePath(page.completeBaseName() + QStringLiteral(".json"));
    // Page and JSON are both rendered before the first file is opened, so an exception while
    // rendering leaves the files on disk as they were.
    for (const auto& [to, bytes] : {std::pair{path, rig_report_html(findings, changes)},
                                    std::pair{beside, QJsonDocument(json).toJson(QJsonDocument::Indented)}}) {
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or
        // short write leaves an earlier file of that name intact. Without commit() nothing would
        // appear under the name.
        QSaveFile file(to);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw DMXError(QStringLiteral("%1: %2").arg(to, file.errorString()));
    }
    return beside;
}

// Without an earlier survey there is no "changes" key, and `*changes` is left untouched. With one,
// the key is there even when the list is empty, so a reader can tell "nothing changed" from
// "nothing to compare with".
QJsonObject rig_json_since(const RigFindings& findings, const std::optional<QJsonObject>& before, std::vector<RigAttention>* changes)
{
    QJsonObject json = rig_json(findings);
    if (!before)
        return json;
    const std::vector<RigAttention> found = rig_changes(*before, json);
    QJsonArray changed;
    for (const RigAttention& item : found)
        changed.append(QJsonObject{{QStringLiteral("kind"), item.kind}, {QStringLiteral("about"), item.about}, {QStringLiteral("text"), item.text}});
    json.insert(QStringLiteral("changes"), changed);
    if (changes)
        *changes = found;
    return json;
}

namespace {

// A fixture's address and the offsets of its intensity slots.
using IntensitySlots = std::pair<int, std::vector<int>>;

// The channels those slots take on the universe, ascending, and how many fixtures they belong to.
std::vector<int> channels_of(const std::vector<IntensitySlots>& on, int* fixtures)
{
    // The set sorts the channels and merges those that fixtures share, while the fixtures are
    // counted apart: two fixtures at address 10, each with offset 0, give the one channel 10 and a
    // count of 2.
    std::set<int> channels;
    int counted = 0;
    for (const auto& [address, offsets] : on) {
        bool any = false;
        // Offsets count from 0, so address 10 with offsets 0 and 2 takes channels 10 and 12.
        // Address 0 stands for none: without the test on it, its offset 5 would come out as
        // channel 5. Channels past CHANNELS are dropped.
        for (const int offset : offsets)
            if (const int channel = address + offset; address >= 1 && channel >= 1 && channel <= CHANNELS) {
                channels.insert(channel);
                any = true;
            }
        // A fixture counts once however many of its slots landed on the universe, and not at all
        // if none did.
        counted += any ? 1 : 0;
    }
    if (fixtures)
        *fixtures = counted;
    return {channels.begin(), channels.end()};
}

} // namespace

// Works from a saved survey. It reads the top-level fixtures alone, so sub-devices play no part.
std::vector<int> intensity_channels(const QJsonObject& survey, int universe, int* fixtures)
{
    // A missing or non-numeric "survey" reads as 0, so other JSON is refused too instead of giving
    // an empty list of channels.
    if (survey.value(QStringLiteral("survey")).toInt() != 1)
        throw DMXError(QStringLiteral("not a survey's JSON"));
    std::vector<IntensitySlots> on;
    for (const QJsonValue& value : survey.value(QStringLiteral("fixtures")).toArray()) {
        const QJsonObject fixture = value.toObject();
        if (fixture.value(QStringLiteral("universe")).toInt() != universe)
            continue;
        // The next emplace_back may move the vector's elements, so this reference must not be kept
        // beyond the current pass.
        IntensitySlots& slots_of = on.emplace_back(fixture.value(QStringLiteral("address")).toInt(), std::vector<int>{});
        for (const QJsonValue& slot : fixture.value(QStringLiteral("slots")).toArray())
            if (slot.toObject().value(QStringLiteral("intensity")).toBool())
                slots_of.second.push_back(slot.toObject().value(QStringLiteral("offset")).toInt());
    }
    return channels_of(on, fixtures);
}

// Works from findings still in memory. Several paths on the same universe are gathered into one
// list before channels_of merges their channels.
std::vector<int> intensity_channels(const RigFindings& findings, int universe, int* fixtures)
{
    std::vector<IntensitySlots> on;
    for (const SurveyedPath& path : findings.paths)
        if (path.universe == universe)
            for (const SurveyedFixture& surveyed : path.fixtures) {
                IntensitySlots& slots_of = on.emplace_back(surveyed.fixture.address().value_or(0), std::vector<int>{});
                for (const RdmSlotInfo& info : surveyed.slot_info)
                    if (rdm_slot_is_intensity(info))
                        slots_of.second.push_back(info.offset);
            }
    return channels_of(on, fixtures);
}

// Builds the page front to back in one string, with its style and SVG inside, so it needs no other
// file to be shown. Text from devices and the network goes through h() or through table(), which
// escapes by itself; new text must take one of these ways, and not both.
QByteArray rig_report_html(const RigFindings& findings, const std::vector<RigAttention>& changes)
{
    const std::vector<RigAttention> attention = rig_attention(findings);
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Rig check</title><style>"
        "@page{size:A4;margin:15mm}body{font-family:sans-serif;font-size:10pt;color:#1b1f24;margin:0 auto;max-width:180mm}"
        "h1{font-size:16pt}h2{font-size:12pt;margin-top:8mm;border-bottom:1px solid #9da5b4}"
        "table{border-collapse:collapse;width:100%;margin:2mm 0;table-layout:fixed;font-size:8.5pt}"
        "th,td{border:1px solid #c2cad6;padding:1mm 1.5mm;text-align:left;vertical-align:top;overflow-wrap:anywhere}"
        "th{background:#eef0f3;overflow-wrap:normal;font-size:8pt}.attention li,.bad{color:#b71c1c}.good{color:#1b5e20}.strip{display:block;margin:1mm 0 3mm}"
        "section{break-inside:avoid}</style></head><body>\n");
    html += QStringLiteral("<h1>Rig check</h1><p>Surveyed %1 by ZELQO DMX Tester %2, in %3.</p>\n")
                .arg(h(findings.taken.toUTC().toString(Qt::ISODate)), QLatin1String(TESTER_DMX_VERSION), h(seconds_text(findings.took)));
    html += QStringLiteral("<section id=\"attention\"><h2>Needs attention</h2>");
    // This section stays even with nothing to list, while the changes below are left out when
    // empty: an empty `changes` can mean no difference or no earlier survey, and the page claims
    // neither.
    if (attention.empty()) {
        html += QStringLiteral("<p class=\"good\">Nothing needs attention.</p>");
    } else {
        html += QStringLiteral("<ul class=\"attention\">");
        for (const RigAttention& item : attention)
            html += QStringLiteral("<li>") + h(item.text) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</section>\n");
    if (!changes.empty()) {
        html += QStringLiteral("<section id=\"changes\"><h2>Changed since the last survey</h2><ul>");
        for (const RigAttention& item : changes)
            html += QStringLiteral("<li>") + h(item.text) + QStringLiteral("</li>");
        html += QStringLiteral("</ul></section>\n");
    }
    std::vector<QStringList> node_rows;
    for (const ArtNode& node : findings.nodes) {
        QStringList ports;
        // A port that works neither way is left out, but the others keep their numbers: where just
        // the third of four ports is used, for universe 5, the cell begins "3: out universe 5".
        for (std::size_t i = 0; i < node.ports.size(); ++i) {
            const ArtPort& port = node.ports[i];
            QStringList ways;
            if (port_outputs(port))
                ways << QStringLiteral("out universe %1").arg(port_output_universe(node, port));
            if (port_inputs(port))
                ways << QStringLiteral("in universe %1").arg(port_input_universe(node, port));
            if (!ways.isEmpty())
                ports << QStringLiteral("%1: %2 (%3)").arg(i + 1).arg(ways.join(QStringLiteral(", ")), port_status_words(port).join(QStringLiteral("; ")));
        }
        node_rows.push_back({dotted_ipv4(node.ip), node.short_name, node.long_name, mac_text(node.mac), QString::number(node.firmware),
                             ports.join(QStringLiteral("; ")), node_status_words(node).join(QStringLiteral(", ")), node.report});
    }
    html += QStringLiteral("<section id=\"nodes\"><h2>Art-Net nodes</h2>") +
            (node_rows.empty() ? QStringLiteral("<p>No node answered the poll.</p>")
                               : table({QStringLiteral("Address"), QStringLiteral("Short name"), QStringLiteral("Long name"),
                                        QStringLiteral("MAC"), QStringLiteral("Firmware"), QStringLiteral("Ports"), QStringLiteral("Status"),
                                        QStringLiteral("Report")},
                                       node_rows)) +
            QStringLiteral("</section>\n");
    html += QStringLiteral("<section id=\"universes\"><h2>Universes</h2>");
    for (const auto& [number, on] : rig_universes(findings)) {
        QStringList senders;
        // An sACN sender has its priority after the address, as in " @100"; other senders go
        // without.
        for (const SurveyedSource& source : on.sent_by)
            senders << named_address(source.name, source.address) + (source.sacn() ? QStringLiteral(" @%1").arg(source.priority) : QString());
        // Senders and takers go in with one arg call, so a sender named "%3" is not filled with
        // the list of takers.
        html += QStringLiteral("<h3>Universe %1</h3><p>Sent by: %2<br>Taken by: %3</p>")
                    .arg(number)
                    .arg(h(senders.isEmpty() ? QStringLiteral("nobody") : senders.join(QStringLiteral(", "))),
                         h(on.taken_by.isEmpty() ? QStringLiteral("nothing found") : on.taken_by.join(QStringLiteral(", "))));
        if (!on.patch.empty())
            html += patch_svg(on);
    }
    html += QStringLiteral("</section>\n");
    std::vector<QStringList> fixture_rows;
    for (const SurveyedPath& path : findings.paths)
        for (const SurveyedFixture& surveyed : path.fixtures) {
            // The fixture first, then its sub-devices, each to have a row. The pointers reach into
            // `findings`, which is not changed while they are in use.
            std::vector<const RdmFixture*> devices{&surveyed.fixture};
            for (const RdmFixture& sub : surveyed.fixture.sub_devices)
                devices.push_back(&sub);
            for (const RdmFixture* device : devices) {
                const std::optional<int> address = device->address();
                QStringList sensors;
                // The sensors are held for the fixture as a whole, so they stand in its own row.
                // Comparing addresses tells it from its sub-devices, whose cell stays empty.
                if (device == &surveyed.fixture)
                    for (const RdmSensor& sensor : surveyed.sensors)
                        sensors << rdm_sensor_text(sensor.definition, sensor.value);
                fixture_rows.push_back({device->target_text(), device->name(), device->manufacturer, device->model,
                                        path.name + QStringLiteral(" (universe %1)").arg(path.universe),
                                        address ? QString::number(*address) : QStringLiteral("none"),
                                        device->info ? QString::number(device->info->footprint) : QString(), personality_text(*device),
                                        device->software, sensors.join(QStringLiteral("; "))});
            }
        }
    // Ten widths for ten columns, adding up to 100 per cent; a new column needs a width of its own
    // and the others narrowed.
    html += QStringLiteral("<section id=\"fixtures\"><h2>Fixtures</h2>") +
            (fixture_rows.empty() ? QStringLiteral("<p>No fixture answered RDM.</p>")
                                  : table({QStringLiteral("UID"), QStringLiteral("Name"), QStringLiteral("Manufacturer"), QStringLiteral("Model"),
                                           QStringLiteral("Line"), QStringLiteral("Address"), QStringLiteral("Footprint"),
                                           QStringLiteral("Personality"), QStringLiteral("Software"), QStringLiteral("Sensors")},
                                          fixture_rows, {14, 10, 12, 8, 9, 8, 9, 11, 9, 10})) +
            QStringLiteral("</section>\n");
    // The heading appears where at least one path has a loop test; paths without one are passed
    // over inside.
    if (std::any_of(findings.paths.begin(), findings.paths.end(), [](const SurveyedPath& path) { return path.loop.has_value(); })) {
        html += QStringLiteral("<section id=\"loops\"><h2>Loop tests</h2>");
        for (const SurveyedPath& path : findings.paths) {
            if (!path.loop)
                continue;
            const SurveyedLoop& loop = *path.loop;
            html += QStringLiteral("<h3>") + h(path.name) + QStringLiteral("</h3>");
            if (!loop.way_back.isEmpty())
                html += QStringLiteral("<p>Back on %1%2</p>")
                            .arg(h(loop.way_back), loop.at.isValid() ? QStringLiteral(", run at ") + h(loop.at.toUTC().toString(Qt::ISODate)) : QString());
            // Way back, figures and reason are tested separately, so a test shows whichever of
            // them it has. The chart goes with the figures, and pass() picks the green or the red
            // class.
            if (loop.figures)
                html += QStringLiteral("<p class=\"%1\">%2</p>")
                            .arg(loop.figures->pass() ? QStringLiteral("good") : QStringLiteral("bad"), h(loop_result_line(*loop.figures))) +
                        loop_svg(loop);
            if (!loop.why_not.isEmpty())
                html += QStringLiteral("<p>") + h(loop.why_not) + QStringLiteral("</p>");
        }
        html += QStringLiteral("</section>\n");
    }
    std::vector<QStringList> path_rows;
    for (const SurveyedPath& path : findings.paths) {
        // Indexed like rig_json's array, with words for the page; both must keep to the order of
        // the enum.
        static const char* const RDM[] = {"answered", "no RDM answer", "carries no RDM"};
        path_rows.push_back({path.name, QString::number(path.universe), QLatin1String(RDM[int(path.rdm)]),
                             QString::number(path.fixtures.size()), path.why});
    }
    html += QStringLiteral("<section id=\"checked\"><h2>What was checked</h2>") +
            table({QStringLiteral("Line"), QStringLiteral("Universe"), QStringLiteral("RDM"), QStringLiteral("Fixtures"), QStringLiteral("Why")},
                  path_rows);
    if (!findings.steps.empty()) {
        html += QStringLiteral("<p>Each figure above was measured in this pass, in these steps (UTC):</p><ul>");
        for (const auto& [at, step] : findings.steps)
            html += QStringLiteral("<li>%1 %2</li>").arg(h(at.toUTC().toString(QStringLiteral("HH:mm:ss.zzz"))), h(step));
        html += QStringLiteral("</ul>");
    }
    if (!findings.not_checked.isEmpty()) {
        html += QStringLiteral("<p>Not checked:</p><ul>");
        for (const QString& why : findings.not_checked)
            html += QStringLiteral("<li>") + h(why) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</section>\n</body></html>\n");
    // UTF-8, as the page's meta element declares; another encoding here would garble names outside
    // ASCII.
    return html.toUtf8();
}
