/*
 * Runs a whole survey as one straight sequence, survey_rig calling the helpers above it and
 * gathering what they find in one RigFindings. Later steps feed on earlier ones: the nodes and OLA
 * universes found become the paths read over RDM, and the paths read become the candidates for
 * loop tests. Time passes in hooks.wait, whose false answer travels back through the flag `going`
 * and skips the remaining waits, RDM paths and loop tests. A DMXError caught in a step becomes a
 * line of text in the findings, so the steps after it still run.
 */
#include "RigSurveyRun.h"

#include <map>

#include "config/DeviceDiscovery.h"
#include "control/ChannelControl.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "drivers/ArtNetDriver.h"
#include "engine/LoopSession.h"
#include "engine/RdmLine.h"
#include "monitor/ArtNetDiscovery.h"
#include "monitor/Monitor.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/ByteFields.h"
#include "protocol/RdmParameters.h"
#include "rdm/EnttecProRdm.h"
#include "rdm/RdmSession.h"

namespace {

using std::chrono::milliseconds;

// Waits `total` in steps, the progress told at each but the first (the step's start, which the
// caller has told); false when ended early.
bool wait_with_progress(const SurveyHooks& hooks, milliseconds total, const QString& step, double from, double to)
{
    constexpr milliseconds STEP{250};
    // A total of 600 ms is waited as 250, 250 and 100. Over 2500 ms with progress from 0.4 to
    // 0.55, the second step tells 0.415 and the last 0.535; `to` itself is never told, as the
    // caller's next step does that.
    for (milliseconds waited{0}; waited < total; waited += STEP) {
        if (waited > milliseconds(0) && hooks.progress)
            hooks.progress(step, from + (to - from) * double(waited.count()) / double(total.count()));
        // The last step is cut to what is left, so the total is not overrun. A total of zero never
        // gets here and counts as waited.
        if (!hooks.wait(std::min(STEP, total - waited)))
            return false;
    }
    return true;
}

// A fixture read whole: its devices, sensors, status, hours and slot names, each as far as it answers.
SurveyedFixture read_whole(RdmSession& session, RdmUid uid)
{
    // This first read stands outside `quietly`: if it throws, the fixture is not kept and
    // survey_path notes why.
    SurveyedFixture surveyed{session.read(uid), {}, {}, {}, {}, {}, {}};
    const RdmFixture& fixture = surveyed.fixture;
    // Each part is asked in a call of its own, so a fixture that refuses one parameter still gives
    // the others.
    const auto quietly = [](const auto& ask) {
        try {
            ask();
        } catch (const std::exception&) {
            // Not answered, or refused: that part stays empty.
        }
    };
    // Without device info the number of sensors is unknown, so none are asked for.
    if (fixture.info && fixture.info->sensors > 0)
        quietly([&] { surveyed.sensors = session.sensors(uid, fixture.info->sensors); });
    quietly([&] { surveyed.status = session.status(uid); });
    // Both hour counters come in the same form, so one body serves them, writing through the
    // pointer paired with each parameter.
    for (const auto& [pid, hours] : {std::pair{rdm_pid::LAMP_HOURS, &surveyed.lamp_hours}, std::pair{rdm_pid::DEVICE_HOURS, &surveyed.device_hours}})
        quietly([&, pid = pid, hours = hours] {
            const std::vector<std::uint8_t> data = session.get(uid, pid);
            // get_be32 needs four bytes; a shorter answer leaves the hours unset rather than zero.
            // The bytes 00 00 04 D2 give 1234.
            if (data.size() >= 4)
                *hours = get_be32(data, 0);
        });
    quietly([&] {
        if (const auto info = parse_rdm_slot_info(session.get(uid, rdm_pid::SLOT_INFO)))
            surveyed.slot_info = *info;
    });
    // With no device info the footprint counts as 0, which passes the limit below but asks for no
    // slot.
    const int footprint = fixture.info ? fixture.info->footprint : 0;
    if (footprint <= SURVEY_SLOT_NAMES_UP_TO)
        quietly([&] {
            // One `quietly` spans the whole loop: the first slot that throws ends the asking, and
            // the names gathered before it stay.
            for (int slot = 0; slot < footprint; ++slot) {
                const std::vector<std::uint8_t> data =
                    session.get(uid, rdm_pid::SLOT_DESCRIPTION, {std::uint8_t(slot >> 8), std::uint8_t(slot & 0xFF)});
                // The answer repeats the slot number in its first two bytes, so the text starts at
                // the third. An answer with no text still adds an empty name, which keeps the
                // list's index equal to the slot's number.
                surveyed.slot_names << (data.size() > 2 ? parse_rdm_text(std::span(data).subspan(2)) : QString());
            }
        });
    return surveyed;
}

// RDM on one path: discovery, then every fixture read whole.
void survey_path(const Platform& platform, const RdmOutput& output, SurveyedPath& path, const std::atomic<bool>* stopping)
{
    // The path arrives marked as Answered and is only changed if planning, opening or discovery
    // fails with a DMXError. A failure while reading one fixture is caught inside the loop, so the
    // others are still read.
    try {
        const RdmLinePlan plan = plan_rdm_line(output, platform);
        const std::unique_ptr<RdmTransport> transport = plan.open();
        // Given before discovery starts, so that discovery too can be cut short.
        if (stopping)
            transport->stop_when(stopping);
        // The session works on the transport by reference and is declared after it, so it is
        // destroyed first.
        RdmSession session(*transport);
        for (const RdmUid uid : session.discover(true)) {
            try {
                path.fixtures.push_back(read_whole(session, uid));
            } catch (const std::exception&) {
                // The path stays marked as Answered, since discovery did get a reply on it.
                path.why = QStringLiteral("%1 was discovered but answered nothing more").arg(uid.text());
            }
        }
    } catch (const DMXError& error) {
        path.rdm = SurveyedPath::Rdm::NoAnswer;
        path.why = error.message();
    }
}

// A short loop test of a node's output: the frames go to the node on its universe, and are
// listened for on the way back. What it measured, or why it proved nothing. False once the pass
// is to end.
bool loop_path(const Platform& platform, const SurveySettings& settings, const SurveyHooks& hooks, const PathWayBack& back,
               SurveyedPath& path)
{
    // The caller must have emplaced path.loop: it is dereferenced unchecked.
    SurveyedLoop& loop = *path.loop;
    loop.way_back = back.words;
    loop.at = QDateTime::currentDateTimeUtc();
    QStringList errors;
    // Only error lines are kept; the first of them may become the reason the test proved nothing.
    // `errors` is declared before the control and the session that write to it, so it outlives
    // both.
    const LogSink collect = [&errors](const QString& line, bool error) {
        if (error)
            errors << line;
    };
    ChannelControl control(collect, {ChannelControl::KeepAliveTimer::Caller, platform.clock, platform.output_threads});
    control.set_driver(std::make_unique<ArtNetDriver>(platform.open_datagram_socket, platform.resolver, path.node, path.universe, platform.clock));
    LoopSession::Hooks loop_hooks;
    loop_hooks.log = collect;
    loop_hooks.send = [&control] {
        control.send_current_frame();
        return control.finish_frames();
    };
    LoopSession session(control, platform, std::move(loop_hooks));
    // A way back that cannot be listened on spoils this path's test alone: the true returned lets
    // the survey go on to the next path.
    if (const std::optional<DMXError> error = session.listen(LoopWayBack{LoopInput::ArtNet, back.universe, settings.via, {}})) {
        loop.why_not = error->message();
        return true;
    }
    session.start(settings.loop_run);
    bool going = true;
    while (going) {
        // Each advance does what is due and gives the time of the next call; no time means the run
        // is over.
        const std::optional<LoopSession::Clock::time_point> next = session.advance();
        if (!next)
            break;
        const auto now = platform.clock->now();
        // Rounded up, so that the wait does not end before the frame is due: 10.4 ms becomes 11.
        // When already late, a wait of zero is still made, because it is also how an early end is
        // noticed.
        going = hooks.wait(*next > now ? std::chrono::ceil<milliseconds>(*next - now) : milliseconds(0));
    }
    // The frames are finished before the figures are read. A run ended early comes through here as
    // well, so its partial figures are kept.
    session.stop();
    control.finish_frames();
    loop.figures = session.result();
    loop.latencies = session.run()->latencies();
    // An error reported during the run goes before any reading of the figures. Otherwise, frames
    // that came back but were all foreign, with no path found, are told as such. The figures stay
    // set beside the reason.
    if (!errors.isEmpty())
        loop.why_not = errors.first();
    else if (loop.figures->received == 0 && loop.figures->foreign > 0 && !loop.figures->path)
        loop.why_not = QStringLiteral("what came back on %1 was another source's frames: that input is no way back of this output").arg(back.words);
    return going;
}

} // namespace

RigFindings survey_rig(const Platform& platform, const SurveySettings& settings, const SurveyHooks& hooks)
{
    RigFindings findings;
    findings.taken = QDateTime::currentDateTimeUtc();
    const auto start = hooks.now();
    const auto say = [&](const QString& line) {
        if (hooks.log)
            hooks.log(line, false);
    };
    bool going = true;
    // A step begins: kept with its time, and told.
    const auto step = [&](const QString& text, double done) {
        findings.steps.emplace_back(QDateTime::currentDateTimeUtc(), text);
        if (hooks.progress)
            hooks.progress(text, done);
    };

    // Nodes and announcements, heard together; the Art-Net frames heard meanwhile, by universe
    // and sender.
    ArtNetDiscovery discovery(platform);
    std::map<std::pair<int, std::uint32_t>, long long> artdmx;
    // Set before the start, so that frames are counted from the first datagram on. A pair not yet
    // in the map starts at zero, so two senders on one universe are counted apart.
    discovery.on_other_datagram = [&](std::uint32_t sender, std::span<const std::uint8_t> datagram) {
        if (const std::optional<ArtDmxIn> dmx = parse_artdmx(datagram))
            ++artdmx[{dmx->port_address.universe(), sender}];
    };
    // Failing to start is not the end of the pass: the node list stays empty and the sACN
    // listening goes on.
    try {
        discovery.start(settings.via);
    } catch (const DMXError& error) {
        findings.not_checked << QStringLiteral("Art-Net nodes: ") + error.message();
    }
    Monitor announcements(platform, [](const QString&, bool) {});
    try {
        announcements.start_discovery(settings.via);
    } catch (const DMXError& error) {
        findings.not_checked << QStringLiteral("sACN sources: ") + error.message();
    }
    // The start of the span over which the Art-Net frames are counted; their rates are worked out
    // from it further down.
    const auto heard_from = hooks.now();
    const QString polling = QStringLiteral("Polling for Art-Net nodes, listening for sACN sources");
    step(polling, 0);
    going = wait_with_progress(hooks, settings.discovery_wait, polling, 0, 0.4);
    // Copied while discovery still runs, since stopping it clears its list. The address the reply
    // came from replaces the one stated in it, and RDM and the loop test later send there.
    for (const FoundNode& found : discovery.nodes()) {
        ArtNode node = found.node;
        node.ip = found.address;
        findings.nodes.push_back(node);
    }
    say(QStringLiteral("Art-Net nodes: %1 answered").arg(findings.nodes.size()));
    // The universes asked for come first, then those announced that are not yet in the list: 1 and
    // 2 asked with 2 and 7 announced give 1, 2, 7.
    std::vector<int> listened = settings.universes.universes();
    for (const auto& [cid, announcer] : announcements.announcers())
        for (const int universe : announcer.universes)
            if (std::find(listened.begin(), listened.end(), universe) == listened.end())
                listened.push_back(universe);
    announcements.stop();

    // A short listen on those universes: each source with its priority, rate and sequence errors.
    if (going && !listened.empty()) {
        Monitor sources(platform, [](const QString&, bool) {});
        try {
            sources.start(MonitorProtocol::Sacn, UniverseSet::of(listened), settings.via);
            const QString listening = QStringLiteral("Listening to %1").arg(UniverseSet::of(listened).words());
            step(listening, 0.4);
            going = wait_with_progress(hooks, settings.listen, listening, 0.4, 0.55);
            // Sources that fell silent during the listen are reported beside those still sending.
            // One without a priority is given 0.
            for (const int universe : sources.monitored().universes())
                for (const auto* list : {&sources.sources_of(universe), &sources.lost_sources_of(universe)})
                    for (const MonitorSource& source : *list)
                        findings.sources.push_back({source.name, source.address, source.cid ? cid_text(*source.cid) : QString(),
                                                    source.priority.value_or(0), universe, source.fps, source.sequence_errors});
        } catch (const DMXError& error) {
            findings.not_checked << QStringLiteral("sACN universes: ") + error.message();
        }
    }
    // Discovery has gone on hearing frames through the sACN listen, so both waits count: 594
    // frames over 11 s and 2.5 s make 44 a second. The lower bound keeps the division from zero
    // when the waits are set to nothing.
    const double heard_seconds = std::max(0.001, std::chrono::duration<double>(hooks.now() - heard_from).count());
    for (const auto& [key, frames] : artdmx)
        findings.sources.push_back({QString(), key.second, QString(), 0, key.first, double(frames) / heard_seconds, 0});
    discovery.stop(); // Art-Net's port goes to RDM
    say(QStringLiteral("Sources: %1 heard").arg(findings.sources.size()));

    // An OLA server that was set but not reached because the pass ended early gets no line of its
    // own; the closing line about the early end covers it.
    if (going && settings.ola) {
        step(QStringLiteral("Asking the OLA daemon for its universes"), 0.55);
        try {
            for (const OlaUniverse& universe : fetch_ola_universes(platform.connect_ola, *settings.ola))
                findings.ola_universes.emplace_back(universe.id, universe.name);
            say(QStringLiteral("OLA universes: %1").arg(findings.ola_universes.size()));
        } catch (const DMXError& error) {
            findings.not_checked << QStringLiteral("OLA: ") + error.message();
        }
    } else if (!settings.ola) {
        findings.not_checked << QStringLiteral("OLA was not asked (--ola asks the running daemon)");
    }
    // From here to the RDM loop nothing looks at `going`: the interfaces and the list of paths are
    // put together even after an early end.
    if (settings.interfaces)
        findings.interfaces = *settings.interfaces;
    else
        for (const DetectedDevice& device : scan_usb_dmx_devices(platform.port_lister.get(), platform.usb.get(), [](const QString&, bool) {}))
            findings.interfaces << device.label;

    // RDM on every path that carries it: each node's output ports, each OLA universe.
    std::vector<std::pair<SurveyedPath, RdmOutput>> paths;
    for (const ArtNode& node : findings.nodes)
        for (std::size_t port = 0; port < node.ports.size(); ++port)
            if (port_outputs(node.ports[port])) {
                const int universe = port_output_universe(node, node.ports[port]);
                RdmOutput output;
                output.kind = OutputKind::ArtNet;
                output.artnet = ArtNetChoice{dotted_ipv4(node.ip), universe, {}};
                paths.push_back({SurveyedPath{node_output_name(node, port), dotted_ipv4(node.ip), universe, SurveyedPath::Rdm::Answered, {}, {},
                                              SurveyedPath::Kind::NodeOutput, {}},
                                 output});
            }
    for (const auto& [universe, name] : findings.ola_universes) {
        RdmOutput output;
        output.kind = OutputKind::Ola;
        // OLA universes are found only when settings.ola is set, so it holds a value whenever this
        // loop has anything to go through.
        output.ola = OlaChoice{*settings.ola, universe, {}};
        paths.push_back({SurveyedPath{QStringLiteral("OLA universe %1").arg(universe), {}, universe, SurveyedPath::Rdm::Answered, {}, {},
                                      SurveyedPath::Kind::Ola, {}},
                         output});
    }
    if (!settings.enttec_pro.isEmpty()) {
        RdmOutput output;
        output.kind = OutputKind::UsbCom;
        output.device = DetectedDevice{settings.enttec_pro, DeviceKind::Serial, settings.enttec_pro, DriverModeId::EnttecPro};
        output.mode = DriverModeId::EnttecPro;
        // The line is the one universe the widget puts out.
        paths.push_back({SurveyedPath{enttec_pro_rdm_line_name(settings.enttec_pro), {}, 1, SurveyedPath::Rdm::Answered, {}, {},
                                      SurveyedPath::Kind::EnttecPro, {}},
                         output});
    }
    // RDM takes the rest of the pass; with loop tests, they take its last 15 %.
    const double rdm_share = settings.loop ? 0.25 : 0.4;
    for (std::size_t i = 0; i < paths.size() && going; ++i) {
        auto& [path, output] = paths[i];
        // Four paths without loop tests are told at 0.6, 0.7, 0.8 and 0.9; with loop tests the
        // steps are smaller and stay below 0.85.
        step(QStringLiteral("RDM on %1").arg(path.name), 0.6 + rdm_share * double(i) / double(paths.size()));
        survey_path(platform, output, path, hooks.stopping);
        say(path.rdm == SurveyedPath::Rdm::NoAnswer ? QStringLiteral("%1: no RDM answer").arg(path.name)
                                                    : QStringLiteral("%1: %2 fixture(s)").arg(path.name).arg(path.fixtures.size()));
        // Only paths that were surveyed get into the findings, so the loop tests below go over
        // those alone. The entry is moved from, so its name must be used before this.
        findings.paths.push_back(std::move(path));
        // survey_path does not say whether it was cut short, so a wait of zero asks whether to go
        // on.
        going = hooks.wait(milliseconds(0));
    }
    // sACN carries no RDM: a universe heard only there had its fixtures read nowhere.
    std::vector<int> unread;
    // With sACN heard on 1 and 7 and a surveyed path on 1, only 7 is left as unread.
    for (const SurveyedSource& source : findings.sources)
        if (source.sacn() && std::none_of(findings.paths.begin(), findings.paths.end(),
                                          [&](const SurveyedPath& path) { return path.universe == source.universe; }))
            unread.push_back(source.universe);
    if (const UniverseSet unread_set = UniverseSet::of(unread); !unread.empty())
        findings.not_checked << QStringLiteral("sACN %1: sACN carries no RDM, and no node output or OLA universe found here "
                                               "takes %2: the fixtures on %2 were not read")
                                    .arg(unread_set.words(), unread_set.single() ? QStringLiteral("it") : QStringLiteral("them"));
    // Loop tests last: their frames light the rig, and RDM has read it by then.
    for (std::size_t i = 0; settings.loop && i < findings.paths.size() && going; ++i) {
        SurveyedPath& path = findings.paths[i];
        // Made for each path before a way back is looked for, so that a path without one can carry
        // the reason.
        path.loop.emplace();
        QString why;
        const std::optional<PathWayBack> back = path_way_back(findings, path, why);
        if (!back) {
            path.loop->why_not = why;
            say(QStringLiteral("%1: no loop test, %2").arg(path.name, why));
            continue;
        }
        // Three paths are told at 0.85, 0.90 and 0.95.
        step(QStringLiteral("Loop test on %1").arg(path.name), 0.85 + 0.15 * double(i) / double(findings.paths.size()));
        going = loop_path(platform, settings, hooks, *back, path);
        const SurveyedLoop& loop = *path.loop;
        // A reason goes before the figures, which may be missing altogether when the listening
        // failed.
        say(QStringLiteral("%1, back on %2: %3")
                .arg(path.name, loop.way_back, !loop.why_not.isEmpty() || !loop.figures ? loop.why_not : loop_result_line(*loop.figures)));
    }
    if (!going)
        findings.not_checked << QStringLiteral("The survey was ended early: what is here was found before");
    findings.took = std::chrono::duration_cast<milliseconds>(hooks.now() - start);
    return findings;
}
