// dmxcheck set, sweep and loop: the output opened through the window's own settings and lines,
// levels set and held, swept, or test frames sent and read back on another path; and the rig left
// dark however the run ends.

#include <QJsonDocument>
#include <algorithm>

#include "CheckSession.h"
#include "control/ChannelControl.h"
#include "control/ChannelSweep.h"
#include "core/Ipv4.h"
#include "capture/Capture.h"
#include "engine/LoopSession.h"
#include "engine/Playback.h"
#include "engine/RigSurvey.h"
#include <QFile>
#include "monitor/Snapshot.h"
#include "output/OutputConfig.h"
#include "platform/InlineDispatcher.h"

namespace {

// Holds and sweep steps this long and longer show their progress on a terminal.
constexpr std::chrono::seconds PROGRESS_FROM{2};
// How often a loop test's progress is brought up to date.
constexpr std::chrono::milliseconds LOOP_PROGRESS_EVERY{250};

using std::chrono::milliseconds;

class OutputRun final : public CheckSession {
public:
    OutputRun(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
        : CheckSession(arguments, platform, io),
          control_(sink(), {ChannelControl::KeepAliveTimer::Caller, platform.clock, platform.output_threads}),
          config_(control_, platform, sink())
    {
        config_.take_outcomes([this](const OutputOutcome& outcome) { take(outcome); });
        // A receiver away during a hold (olad restarting) is ridden through: said, and the run
        // fails only if it is still away at the end.
        control_.away_lines = [this](const QString& line, bool is_error) { is_error ? say_error(line) : io_.out(line); };
        control_.error_lines = [this](const QString& line, ErrorKind kind) { report_error(line, kind); };
    }

    int run()
    {
        if (args_.command == CheckCommand::Loop)
            return loop();
        if (args_.command == CheckCommand::Play)
            return play();
        if (open_output()) {
            if (args_.command == CheckCommand::Set)
                set_levels();
            else
                sweep();
        }
        if (failed_ || control_.output_missing())
            return EXIT_OUTPUT_ERROR;
        return stop_ != Interruption::None ? static_cast<int>(stop_) : EXIT_DONE;
    }

private:
    // An interface pulled out is waited for: it fails the run only if it stays away.
    bool error_is_awaited() const override { return control_.output_missing(); }

    // What opening the output did. A failure names the port or host it was opened on:
    // "Error initializing controller: /dev/ttyUSB9: No such file or directory".
    void take(const OutputOutcome& outcome)
    {
        // "… enabled on …" is said once the output has sent a frame: an output that never does
        // (no route for its multicast) was never enabled.
        if (outcome.kind == OutputOutcome::Kind::Enabled) {
            enabled_line_ = outcome.console_line();
            return;
        }
        if (!outcome.is_error())
            return sink()(outcome.console_line(), false);
        if (outcome.kind != OutputOutcome::Kind::Failed || outcome.where.isEmpty())
            return report_error(outcome.console_line(), outcome.error);
        report_error(QLatin1String(OPEN_ERROR) + outcome.where + QStringLiteral(": ") + outcome.text, outcome.error);
    }

    // Opens the output through the window's own settings, with the window's lines; false when it
    // failed, or the run was ended before it was open.
    bool open_output()
    {
        if (!args_.artnet.isEmpty()) {
            config_.choose_artnet(ArtNetChoice{args_.artnet, args_.universe, args_.universe_set});
        } else if (args_.ola) {
            QString why;
            const std::optional<OlaServer> server = ola_server(why);
            if (!server) {
                if (!why.isEmpty())
                    take(OutputOutcome::failed(why, {}, ErrorKind::NotFound));
                return false;
            }
            config_.choose_ola(OlaChoice{*server, *args_.ola, args_.ola_set});
        } else if (args_.sacn) {
            // --via was checked to be an address of this machine before anything opened.
            SacnDestination destination;
            if (!args_.to.isEmpty()) {
                destination.unicast = parse_dotted_ipv4(args_.to);
                if (!destination.unicast && !(destination.unicast = looked_up(args_.to)))
                    return false;
            } else if (!args_.via.isEmpty())
                destination.via = parse_dotted_ipv4(args_.via);
            config_.choose_sacn(SacnChoice{destination, *args_.sacn, args_.priority, args_.sacn_set});
        } else {
            DetectedDevice device;
            if (!args_.port.isEmpty()) {
                device = {args_.port, DeviceKind::Serial, args_.port, *args_.mode};
            } else if (args_.udmx) {
                device = {UDMX_LABEL, DeviceKind::Udmx, UDMX_PORT, DriverModeId::Udmx};
            } else {
                const std::vector<DetectedDevice> found = config_.usb().scan();
                const auto match = std::find_if(found.begin(), found.end(),
                                                [&](const DetectedDevice& d) { return d.label == args_.device; });
                if (match == found.end()) {
                    take(OutputOutcome::failed(QStringLiteral("no device \"%1\" found (dmxcheck devices lists them)").arg(args_.device)));
                    return false;
                }
                device = *match;
            }
            config_.choose_device(device, args_.mode.value_or(device.suggested_driver));
            // Pulled out and plugged back during a hold or a sweep: the run rides through it.
            if (!failed_)
                config_.usb().start_following(platform_.device_watcher);
        }
        // A target given by name is looked up in the background; its line (or error) comes then.
        while (!failed_ && config_.output_pending()) {
            if ((stop_ = io_.wait(LOOKUP_POLL)) != Interruption::None)
                return false;
        }
        return !failed_;
    }

    // A receiver given by name, as look_up(); its failure is the output's.
    std::optional<std::uint32_t> looked_up(const QString& name)
    {
        QString why;
        const std::optional<std::uint32_t> address = look_up(name, why);
        if (!address && !why.isEmpty())
            take(OutputOutcome::failed(why, {}, ErrorKind::NotFound));
        return address;
    }

    void set_levels()
    {
        if (ended_early()) { // before the look went out: it never does
            end_dark();
            return;
        }
        if (args_.intensity_only) {
            if (!send_intensity())
                return;
        } else if (args_.universe_ids) {
            // Each universe's frame names it; the levels stand aside until the end goes dark.
            control_.set_universe_ids(true);
            if (send_frame())
                io_.out(ChannelControl::universe_ids_line(sent_universes()));
        } else if (args_.all) {
            send_all(*args_.all);
        } else {
            for (const auto& [index, level] : args_.levels)
                control_.channel_values[std::size_t(index)] = static_cast<std::uint8_t>(level);
            if (send_frame())
                for (const auto& [index, level] : args_.levels)
                    io_.out(ChannelControl::channel_line(index, level));
        }
        if (failed_)
            return;
        if (!args_.hold || args_.leave_on)
            say_what_stays();
        if (!args_.hold)
            return;
        // Left on only when the hold has run its time; any early end goes dark.
        if (keep_alive_for(*args_.hold) && args_.leave_on)
            return;
        end_dark();
    }

    // The intensity slots of the fixtures --patch found on the output's universe at the level
    // (--all, default full), the rest at 0: one frame, its line. False, with why, where the file
    // is no survey or names no intensity slot there (nothing is sent then).
    bool send_intensity()
    {
        const int universe = args_.sacn || args_.ola || !args_.artnet.isEmpty()
                                 ? (args_.output_universes().empty() ? args_.universe : args_.output_universes().first())
                                 : 1;
        std::vector<int> channels;
        int fixtures = 0;
        QFile file(args_.patch);
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw DMXError(file.errorString());
            channels = intensity_channels(QJsonDocument::fromJson(file.readAll()).object(), universe, &fixtures);
        } catch (const DMXError& error) {
            report_error(args_.patch + QStringLiteral(": ") + error.message(), ErrorKind::Other);
            return false;
        }
        if (channels.empty()) {
            report_error(QStringLiteral("%1: no fixture on universe %2 says which of its slots are intensity (SLOT_INFO): nothing sent")
                             .arg(args_.patch)
                             .arg(universe),
                         ErrorKind::Other);
            return false;
        }
        const int level = args_.all.value_or(MAX_LEVEL);
        control_.channel_values.fill(0);
        for (const int channel : channels)
            control_.channel_values[std::size_t(channel - 1)] = static_cast<std::uint8_t>(level);
        if (!send_frame(ChannelControl::ALL_ERROR))
            return false;
        io_.out(intensity_only_line(level, channels.size(), fixtures, universe));
        return true;
    }

    // A sweep's place and the time it has left, in place on a terminal; `turns` are the universes
    // of an in-turn sweep (none for every universe together), `turn` the place of the one lit.
    void show_sweep_progress(long long pass, int channel, const std::vector<int>& turns = {}, int turn = 0)
    {
        const int universes = int(turns.size());
        if (!io_.progress)
            return;
        const int per_universe = args_.last_channel - args_.first_channel + 1;
        const int per_pass = per_universe * std::max(1, universes);
        const long long done_in_pass = qint64(turn) * per_universe + (channel - args_.first_channel);
        const long long steps_left = (args_.passes - pass - 1) * per_pass + (per_pass - done_in_pass);
        const long long seconds_left = (steps_left * args_.delay.count() + 999) / 1000;
        after_this_step_ = args_.delay * (steps_left - 1); // the steps after this one
        progress_ = QStringLiteral("channel %1 of %2").arg(channel - args_.first_channel + 1).arg(per_universe);
        if (universes > 0)
            progress_ = QStringLiteral("universe %1 (%2 of %3), ").arg(turns[std::size_t(turn)]).arg(turn + 1).arg(universes) + progress_;
        if (args_.passes > 1)
            progress_ += QStringLiteral(", pass %1 of %2").arg(pass + 1).arg(args_.passes);
        io_.progress(QStringLiteral("%1, %2 s left").arg(progress_).arg(seconds_left));
    }

    // The universes a sweep --across in-turn lights one after the other; none for every universe together.
    std::vector<int> in_turn_universes() const
    {
        if (!args_.in_turn)
            return {};
        return args_.output_universes().universes();
    }

    // Where the look cannot outlive the run, says what becomes of it, and the remedy. An Enttec
    // Pro, a uDMX and OLA go on sending the last frame by themselves: nothing to say there.
    void say_what_stays()
    {
        QString note;
        if (args_.sacn)
            note = QStringLiteral("sACN receivers let go of this look as dmxcheck ends (it terminates its stream)");
        else if (!args_.artnet.isEmpty())
            note = QStringLiteral("Art-Net nodes keep this look only as their fail-safe setting says once frames stop "
                                  "(most hold the last frame, some go dark after a few seconds)");
        else if (!args_.ola && control_.time_to_keep_alive()) // OLA's watch is no line to keep alive
            note = QStringLiteral("no frame reaches the line once dmxcheck ends: fixtures keep this look only as long "
                                  "as their loss-of-signal setting says");
        if (note.isEmpty())
            return;
        io_.err(QStringLiteral("Note: ") + note +
                (args_.hold ? QString() : QStringLiteral("; --hold SECONDS keeps it on that long")));
    }

    // The window's sweep over the channels asked, its passes run here, each step's frame waited
    // for until it has left; the rig dark however it ends.
    void sweep()
    {
        long long pass = 0;
        bool running = true;
        std::optional<QString> pass_line; // said with the pass's first step on the wire
        // In turn: the steps run over each universe's channels, one universe after the other.
        const std::vector<int> turns = in_turn_universes();
        int turn = -1; // the universe lit, in turn: its place in `turns`
        ChannelSweep::Steps steps{.read_delay = [this] { return int(args_.delay.count()); },
                                  .step =
                                      [&](int index) {
                                          if (ended_early())
                                              return void(running = false);
                                          show_sweep_progress(pass, index + 1, turns, std::max(turn, 0));
                                          control_.light_alone(index);
                                          if (send_frame()) {
                                              if (pass_line)
                                                  io_.out(*std::exchange(pass_line, std::nullopt));
                                              io_.out(control_.step_line(index));
                                          } else if (!control_.output_missing())
                                              running = false;
                                      },
                                  .finish = [this] { end_dark(); },
                                  .universe_starts =
                                      [&](std::optional<int> universe) {
                                          turn = universe ? int(std::find(turns.begin(), turns.end(), *universe) - turns.begin()) : -1;
                                          control_.light_universe(universe);
                                      }};
        steps.pass_starts = [&](long long starting) {
            pass = starting;
            if (args_.passes > 1)
                pass_line = QStringLiteral("pass %1 of %2").arg(pass + 1).arg(args_.passes);
        };
        ChannelSweep* sweeping = nullptr;
        ChannelSweep sweep(std::make_shared<InlineDispatcher>(), std::move(steps),
                           [&](milliseconds delay) {
                               if (!running || !keep_alive_for(delay))
                                   sweeping->stop();
                           },
                           SweepPlan{args_.first_channel - 1, args_.last_channel - 1, args_.passes, turns});
        sweeping = &sweep;
        sweep.run_here();
    }

    // Every channel at `level`: one frame, then its line in the window's words (ALL ON, ALL OFF, and
    // ALL AT N for a level between); only the error line if it failed.
    void send_all(int level)
    {
        control_.channel_values.fill(static_cast<std::uint8_t>(level));
        if (!send_frame(ChannelControl::ALL_ERROR))
            return;
        sink()(control_.all_done_line(level), false);
    }

    // Hands the current levels to the output and waits until their frame has left, and been taken
    // by a receiver that queues frames (olad): a line is printed only for what is on the wire, and
    // no early end is answered before its frame is out. False when the frame failed (its error line
    // printed) or the output is missing.
    bool send_frame(const QString& error_prefix = ChannelControl::SEND_ERROR)
    {
        control_.send_current_frame(error_prefix);
        if (!control_.finish_frames())
            return false;
        try {
            control_.settle_output();
        } catch (const DMXError& error) {
            sink()(error_prefix + error.message(), true);
            return false;
        }
        // A receiver away (olad stopped) lets the frames after its first failure pass quietly:
        // none of them reached it.
        if (const std::optional<QString> away = control_.output_away()) {
            sink()(error_prefix + *away + QStringLiteral(" and is not back"), true);
            return false;
        }
        if (enabled_line_)
            sink()(*std::exchange(enabled_line_, std::nullopt), false);
        return true;
    }

    // "universes 1-4, 10", "universe 3"
    QString sent_universes() const
    {
        // Without --universe, Art-Net's default universe.
        return args_.output_universes().empty() ? UniverseSet(args_.universe).words() : args_.output_universes().words();
    }

    // However the run ends, the rig is left with every channel at 0 (its line says whether it was);
    // a sweep in turn has every universe carry the levels again before its end (ChannelSweep).
    void end_dark()
    {
        if (args_.universe_ids)
            control_.set_universe_ids(false); // dark is the levels at 0, not a pattern
        if (io_.progress)
            io_.progress(QString());
        fresh_line_after_interrupt();
        send_all(0);
    }

    // Whether the run is to end now: an interruption that has come meanwhile.
    bool ended_early()
    {
        if (stop_ == Interruption::None)
            stop_ = io_.wait(milliseconds(0));
        return stop_ != Interruption::None;
    }

    // Waits `duration`, keeping the output alive by its own rule meanwhile. False when the run
    // was ended early, or a keep-alive failed (with its error line).
    bool keep_alive_for(milliseconds duration)
    {
        const auto end = io_.now() + duration;
        for (;;) {
            const auto now = io_.now();
            if (now >= end)
                return true;
            auto until = end;
            if (const auto due = control_.time_to_keep_alive())
                until = std::min(end, now + *due);
            if (io_.progress && duration >= PROGRESS_FROM) { // the time left, once a second
                // A sweep's step counts what the whole sweep has left, as its progress line does.
                const long long left = std::chrono::ceil<std::chrono::seconds>(end - now + after_this_step_).count();
                io_.progress(progress_.isEmpty() ? QStringLiteral("%1 s left").arg(left)
                                                 : QStringLiteral("%1, %2 s left").arg(progress_).arg(left));
                until = std::min(until, now + std::chrono::seconds(1));
            }
            if (control_.output_missing()) // looked for meanwhile: its keep-alives start again with it
                until = std::min(until, now + DEVICE_POLL_INTERVAL);
            if ((stop_ = io_.wait(std::max(milliseconds(0), std::chrono::ceil<milliseconds>(until - now)))) != Interruption::None)
                return false;
            if (const auto failure = control_.keep_alive()) {
                report_error(ChannelControl::SEND_ERROR + failure->message, failure->kind);
                if (!control_.output_missing())
                    return false;
            }
        }
    }

    // The file to play: a snapshot, or a capture with its frames; nothing (its error said) for one
    // that is neither, breaks off or holds no DMX.
    std::optional<Capture> play_file()
    {
        const QString& path = args_.files.first();
        try {
            return read_play_file(path);
        } catch (const DMXError& error) {
            say_error(error.message(), error.kind());
            return std::nullopt;
        }
    }

    // The universes played to: the network output's set (Art-Net's default universe without
    // --universe); universe 1 for an output of one line.
    UniverseSet play_targets() const
    {
        if (args_.sacn || args_.ola || !args_.artnet.isEmpty())
            return args_.output_universes().empty() ? UniverseSet(args_.universe) : args_.output_universes();
        return UniverseSet(1);
    }

    // Waits until `when`, keeping the output alive meanwhile: to the millisecond on the run's
    // waits, the last stretch exactly where the machine can. False as keep_alive_for().
    bool wait_until(std::chrono::steady_clock::time_point when)
    {
        const auto left = when - io_.now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return !ended_early();
        // The run's waits may end a little late: they stop short, and the pause finishes exactly.
        const auto coarse = std::chrono::floor<milliseconds>(left) - (io_.pause ? milliseconds(1) : milliseconds(0));
        if (coarse.count() > 0 && !keep_alive_for(coarse))
            return false;
        if (const auto rest = when - io_.now(); rest > std::chrono::steady_clock::duration::zero()) {
            if (io_.pause)
                io_.pause(std::chrono::ceil<std::chrono::microseconds>(rest));
            else if (!keep_alive_for(std::chrono::ceil<milliseconds>(rest)))
                return false;
        }
        return !ended_early();
    }

    // Plays the file through the output: each frame at its recorded time, the progress on a
    // terminal, the output kept alive between frames; then dark unless --leave-on (an early end
    // always goes dark). Nothing is opened for a file that cannot be played.
    int play()
    {
        const std::optional<Capture> capture = play_file();
        if (!capture)
            return EXIT_OUTPUT_ERROR;
        const UniverseSet targets = play_targets();
        Playback playback(*capture, PlaySettings{args_.universe_map, args_.speed, args_.loop_play}, targets,
                          [this](int universe, DMXFrame levels) { control_.send_universe_frame(universe, levels); });
        if (playback.played().empty()) {
            say_error(QStringLiteral("none of the universes of %1 (%2) plays to %3: send one there with --map, such as --map %4=%5")
                          .arg(args_.files.first(), capture->universes.text(), targets.words())
                          .arg(capture->universes.first())
                          .arg(targets.first()));
            return EXIT_USAGE;
        }
        if (const UniverseSet unfed = playback.unfed(); !unfed.empty())
            io_.err(QStringLiteral("Note: %1 of the output gets nothing from %2").arg(unfed.words(), args_.files.first()));
        if (!open_output())
            return failed_ ? EXIT_OUTPUT_ERROR : static_cast<int>(stop_);
        io_.out(QStringLiteral("Playing %1: %2").arg(args_.files.first(), capture_summary(*capture)));
        if (enabled_line_)
            sink()(*std::exchange(enabled_line_, std::nullopt), false);
        playback.start(io_.now());
        auto shown = io_.now() - std::chrono::seconds(1);
        bool held = false; // a snapshot looped stands until the run is ended
        while (!failed_) {
            const std::optional<std::chrono::steady_clock::time_point> next = playback.advance(io_.now());
            if (io_.progress && io_.now() - shown >= std::chrono::seconds(1)) {
                shown = io_.now();
                io_.progress(playback.progress_text(io_.now()));
            }
            if (failed_ && !control_.output_missing())
                break;
            if (!next) {
                if (!args_.loop_play || held)
                    break;
                held = true;
                io_.out(QStringLiteral("Holding the look of %1 until Ctrl+C").arg(args_.files.first()));
                while (keep_alive_for(std::chrono::hours(1))) {
                }
                break;
            }
            if (!wait_until(*next))
                break;
        }
        const bool early = stop_ != Interruption::None || failed_;
        if (io_.progress)
            io_.progress(QString());
        if (!early)
            io_.out(QStringLiteral("Played %1: %2 frames").arg(args_.files.first()).arg(playback.frames_sent()));
        if (early || !args_.leave_on) {
            end_dark();
        } else {
            control_.finish_frames(); // the last look on the line before the run lets go of the output
            say_what_stays();
        }
        if (failed_ || control_.output_missing())
            return EXIT_OUTPUT_ERROR;
        return stop_ != Interruption::None ? static_cast<int>(stop_) : EXIT_DONE;
    }

    // A loop test: where the frames come back is listened to first (nothing goes out when it cannot
    // be), then the test frames go out at the rate, the rig goes dark, stragglers are waited for,
    // the input is let go of, and the result is the last line (or the one JSON value).
    int loop()
    {
        quiet_lines_ = args_.json;
        LoopSession::Hooks hooks;
        hooks.log = sink();
        hooks.warn = [this](const QString& line) { io_.err(line); };
        hooks.go_dark = [this] { // after a failure already said, the all-0 frame's own is not said again
            errors_quiet_ = failed_;
            end_dark();
            errors_quiet_ = false;
        };
        hooks.send = [this] { return send_frame(); }; // each frame waited for until it has left
        LoopSession session(control_, platform_, std::move(hooks));
        if (const std::optional<DMXError> error =
                session.listen({*args_.loop_in, args_.loop_in_universe, via_address(), args_.loop_in_port}))
            return fail_command(error->message(), error->kind());
        if (!open_output())
            return loop_failed();
        session.start(LoopSettings{args_.frames, args_.rate});
        auto last_progress = io_.now() - LOOP_PROGRESS_EVERY;
        while (!ended_early() && !failed_) {
            if (const auto now = io_.now(); io_.progress && now - last_progress >= LOOP_PROGRESS_EVERY) {
                io_.progress(loop_progress_text(session.run()->figures(now), args_.frames));
                last_progress = now;
            }
            const std::optional<LoopSession::Clock::time_point> next = session.advance();
            if (!next)
                break;
            if (const auto now = io_.now(); *next > now && (stop_ = io_.wait(std::chrono::ceil<milliseconds>(*next - now))) != Interruption::None)
                break;
        }
        session.stop();
        if (stop_ == Interruption::OutputClosed) // the result would never reach its reader
            return static_cast<int>(stop_);
        const LoopFigures figures = session.result();
        if (failed_ || control_.output_missing()) {
            if (!args_.json)
                io_.out(loop_result_line(figures, args_.frames));
            return loop_failed();
        }
        if (args_.json)
            io_.out(QString::fromUtf8(QJsonDocument(loop_json(figures)).toJson(QJsonDocument::Compact)));
        else
            io_.out(loop_result_line(figures, args_.frames));
        // Nothing back on the network: where to look, as the monitor says it.
        if (figures.received == 0 && figures.sent > 0 && !figures.path && *args_.loop_in != LoopInput::EnttecPro) {
            const bool sacn = *args_.loop_in == LoopInput::Sacn;
            say_error(QStringLiteral("no frame came back on %1 universe %2: check that the path sends them back there, ")
                          .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"))
                          .arg(args_.loop_in_universe) +
                      network_hint(sacn));
        }
        if (stop_ != Interruption::None)
            return static_cast<int>(stop_);
        return figures.pass() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

    // A loop test that could not run to its end for an error of the output or the input (its line
    // said): with --json, stdout's one value says which.
    int loop_failed()
    {
        if (stop_ != Interruption::None && !failed_)
            return static_cast<int>(stop_);
        if (args_.json)
            io_.out(json_error(first_error_.isEmpty() ? QStringLiteral("the output is missing") : first_error_, EXIT_OUTPUT_ERROR));
        return EXIT_OUTPUT_ERROR;
    }

    QString progress_; // where a sweep stands ("channel 5 of 24, pass 1 of 2")
    milliseconds after_this_step_{0}; // what a sweep has left after the step under way
    ChannelControl control_;
    OutputConfig config_;
    // The output's "enabled" line, until its first frame has gone out.
    std::optional<QString> enabled_line_;
};

} // namespace

int run_output(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return OutputRun(arguments, platform, io).run();
}
