#pragma once
// What a survey of a rig found, and what it makes of it: the Art-Net nodes with their ports, the
// sACN sources with their figures, the OLA daemon's universes, the interfaces, and for every path
// that carries RDM the fixtures on it, read whole. From these, the universes (who sends each, who
// takes it, its patch) and what needs attention, each entry naming what it is about; the same as
// one JSON value, and what changed since an earlier one.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "control/LoopTally.h"
#include "protocol/ArtNetPoll.h"
#include "protocol/RdmCodec.h"
#include "rdm/RdmPatch.h"
#include "rdm/RdmSession.h"

struct SurveyedSource {
    QString name;
    std::uint32_t address = 0;
    QString cid;
    int priority = 0;
    int universe = 0;
    double fps = 0;
    long long sequence_errors = 0;
    bool sacn() const { return !cid.isEmpty(); }
    friend bool operator==(const SurveyedSource&, const SurveyedSource&) = default;
};

struct SurveyedFixture {
    RdmFixture fixture;
    std::vector<RdmSensor> sensors;
    std::vector<RdmStatusMessage> status;
    std::optional<std::uint32_t> lamp_hours, device_hours;
    QStringList slot_names; // where it answers SLOT_DESCRIPTION, slot 1 first
    std::vector<RdmSlotInfo> slot_info; // where it answers SLOT_INFO
};

// A loop test of a path: the tester's frames sent through it and heard on its way back.
struct SurveyedLoop {
    QString way_back;   // "Art-Net universe 5 from Stage Left (10.0.0.7)"; empty where there is none
    QString why_not;    // where no run was made, or where it proved nothing: why
    QDateTime at;       // UTC, when the run began
    std::optional<LoopFigures> figures; // the run's, where one ran
    std::vector<float> latencies;       // each frame's in ms, in the order sent; negative: not back
    // The run went to its end, and the path lost, changed, moved or merged its frames.
    bool failed() const { return figures && !figures->stopped && !figures->pass() && (figures->received > 0 || figures->path); }
    // The run went to its end and nothing at all came back where it listened.
    bool nothing_back() const
    {
        return figures && !figures->stopped && figures->sent > 0 && figures->received == 0 && !figures->path && figures->foreign == 0;
    }
};

// A line that may carry RDM: an Art-Net node's output port, an OLA universe, an Enttec Pro.
struct SurveyedPath {
    enum class Rdm { Answered, NoAnswer, NotCarried };
    enum class Kind { NodeOutput, Ola, EnttecPro };
    QString name;      // "Stage Left (10.0.0.7) output 1", "OLA universe 1"
    QString node;      // the Art-Net node's address it is an output of; empty for others
    int universe = 0;  // the universe it takes
    Rdm rdm = Rdm::Answered;
    QString why;       // where it did not answer or carries none
    std::vector<SurveyedFixture> fixtures; // root devices, their sub-devices within
    Kind kind = Kind::NodeOutput;
    std::optional<SurveyedLoop> loop; // where loop tests were asked for
};

// A node's output port as a path is named: "Stage Left (10.0.0.7) output 1" (`port` from 0).
QString node_output_name(const ArtNode& node, std::size_t port);

struct RigFindings {
    QDateTime taken; // UTC, when the survey began
    std::chrono::milliseconds took{0};
    std::vector<ArtNode> nodes;
    std::vector<SurveyedSource> sources; // one per source and universe
    std::vector<std::pair<int, QString>> ola_universes;
    QStringList interfaces; // the USB and serial interfaces found, by label
    std::vector<SurveyedPath> paths;
    QStringList not_checked; // what could not be checked, and why
    // Each step of the pass as it began (UTC): what each figure was measured in, and when.
    std::vector<std::pair<QDateTime, QString>> steps;
};

// Where a node output's frames can come back to the tester: an input port of its own node on
// another universe, else the input of another node heard sending in this pass. The universe and
// the node's address; nothing where there is none, and then `why` says why.
struct PathWayBack {
    int universe = 0;
    std::uint32_t node = 0;
    QString words; // "Art-Net universe 5 from Stage Left (10.0.0.7)"
};
std::optional<PathWayBack> path_way_back(const RigFindings& findings, const SurveyedPath& path, QString& why);

// One thing that needs attention: what it is about (a universe's number, a node's address, a
// source's CID or address, a fixture's UID), the rule it breaks, in words.
struct RigAttention {
    QString kind;  // "universe", "node", "source", "fixture"; "rig" where nothing was found at all
    QString about;
    // "same_priority", "node_merges", "not_sent" (a node's line only), "overlap", "past_512", "duplicate_uid", "sensor",
    // "status", "no_rdm_answer", "sequence_errors", "loop_failed", "loop_nothing_back", "nothing_found";
    // "changed" for a change
    QString rule;
    QString text;
    friend bool operator==(const RigAttention&, const RigAttention&) = default;
};

// A universe as the survey pieces it together.
struct RigUniverse {
    int universe = 0;
    std::vector<SurveyedSource> sent_by;
    QStringList taken_by; // node outputs and RDM paths that take it
    std::vector<std::pair<const SurveyedFixture*, RdmPatchEntry>> patch; // every fixture on it and its slots
};
std::map<int, RigUniverse> rig_universes(const RigFindings& findings);

// Everything that needs attention, universes first, then nodes, sources and fixtures.
std::vector<RigAttention> rig_attention(const RigFindings& findings);

// {"survey": 1, "tester", "taken", "took_ms", "attention": [...], "nodes": [...], "sources": [...],
//  "ola_universes": [...], "interfaces": [...], "universes": {"N": {...}}, "paths": [...],
//  "fixtures": [...], "not_checked": [...], "steps": [{"at", "step"}]}
QJsonObject rig_json(const RigFindings& findings);

// What changed from `before` (a survey's JSON) to `now`: a fixture gone or new, its address,
// personality or label changed, a node or a source gone or new, an overlap that is new; each as
// an attention entry ("changed" its rule).
std::vector<RigAttention> rig_changes(const QJsonObject& before, const QJsonObject& now);

// The channels of `universe` whose slot is an intensity (rdm_slot_is_intensity) on the fixtures a
// survey's JSON found there (their root devices, which SLOT_INFO describes), ascending; how many fixtures they belong to in
// `fixtures`. Throws DMXError "not a survey's JSON" for anything else.
std::vector<int> intensity_channels(const QJsonObject& survey, int universe, int* fixtures = nullptr);
// The same of a survey's findings.
std::vector<int> intensity_channels(const RigFindings& findings, int universe, int* fixtures = nullptr);

// Each channel of `universe` a fixture found there names, as a fader's label: "Spot 3 · Tilt" (its
// slot's description, else the function SLOT_INFO gives it).
std::map<int, QString> rig_slot_labels(const RigFindings& findings, int universe);
// Every fixture a survey found on `universe` (root devices, their sub-devices within).
std::vector<RdmFixture> rig_fixtures_on(const RigFindings& findings, int universe);
// The line of ALL ON or ALL AT N brought up on the intensity slots alone: "ALL ON executed
// (intensity only: 24 channels of 9 fixtures on universe 1)".
QString intensity_only_line(int level, std::size_t channels, int fixtures, int universe);

// The report: one HTML page, nothing fetched from outside, printable on A4.
QByteArray rig_report_html(const RigFindings& findings, const std::vector<RigAttention>& changes = {});
// The page at `path` and `json` beside it (the same name with .json), each written whole or not
// at all; the JSON's path. Throws DMXError "PATH: why".
QString write_rig_report(const QString& path, const RigFindings& findings, const QJsonObject& json,
                         const std::vector<RigAttention>& changes = {});
// A survey's JSON with what changed since `before` under "changes" (and those changes in `changes`).
QJsonObject rig_json_since(const RigFindings& findings, const std::optional<QJsonObject>& before, std::vector<RigAttention>* changes);
