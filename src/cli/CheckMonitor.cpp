// dmxcheck monitor: what the network or an Enttec Pro's DMX input carries on one universe or a set
// of them, as lines while it runs or as one JSON value at its end.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <map>
#include <set>

#include "CheckSession.h"
#include "control/ChannelControl.h"
#include "core/Ipv4.h"
#include "capture/CaptureWriter.h"
#include "engine/MonitorRecording.h"
#include "monitor/Monitor.h"

namespace {

using std::chrono::milliseconds;

class MonitorRun final : public CheckSession {
public:
    using CheckSession::CheckSession;

    // Shows what the network carries on one universe until the duration ends or the run is ended:
    // the sources as they come and go, and each channel whose merged level changes; or, as JSON,
    // one object at the end.
    int monitor()
    {
        const bool input = !args_.port.isEmpty();
        Monitor listening(
            platform_,
            [this](const QString& line, bool warning) {
                if (args_.json)
                    return;
                warning ? io_.err(line) : io_.out(line);
            });
        bool input_lost = false;
        if (const int status = start_listening(listening, input_lost); status != EXIT_DONE)
            return status;
        const bool set = listening.monitored().size() > 1;
        // Every frame that changes the merged levels shows each channel it changed, as it comes.
        // Once every source has gone the levels are nobody's: that is said, not their zeros.
        // A set's lines name the universe of each.
        std::map<int, std::array<std::uint8_t, CHANNELS>> shown;
        std::set<int> none_said;
        const auto show_changes = [&](int universe) {
            if (const std::optional<QString> none = listening.no_source_left(universe)) {
                if (none_said.insert(universe).second)
                    io_.out((input ? QStringLiteral("DMX input on %1: ").arg(args_.port) : QStringLiteral("Universe %1: ").arg(universe)) +
                            *none);
                shown[universe].fill(0); // the next source's levels show as they come
                return;
            }
            none_said.erase(universe);
            const QString where = set ? QStringLiteral("Universe %1: ").arg(universe) : QString();
            const auto& levels = input ? listening.levels() : listening.levels_of(universe);
            auto& before = shown[universe];
            for (int channel = 0; channel < CHANNELS; ++channel)
                if (levels[std::size_t(channel)] != before[std::size_t(channel)])
                    io_.out(where + ChannelControl::channel_line(channel, levels[std::size_t(channel)]));
            before = levels;
        };
        if (!args_.json) {
            if (input)
                listening.levels_changed = [&] { show_changes(0); };
            else
                listening.universe_levels_changed = show_changes;
        }
        start_ = io_.now();
        while (stop_ == Interruption::None && !input_lost) {
            auto wait = std::chrono::duration_cast<milliseconds>(MONITOR_TICK);
            if (args_.duration) {
                const auto left = std::chrono::ceil<milliseconds>(start_ + *args_.duration - io_.now());
                if (left.count() <= 0)
                    break;
                wait = std::min(wait, left);
            }
            stop_ = io_.wait(wait); // the monitor ticks on the clock's timers meanwhile
        }
        listening.levels_changed = nullptr;
        listening.universe_levels_changed = nullptr;
        fresh_line_after_interrupt();
        if (stop_ == Interruption::OutputClosed) // what it found never reached its reader
            return static_cast<int>(stop_);
        if (args_.json)
            io_.out(monitor_json(listening));
        else if (set && listening.frames() > 0)
            for (const QString& line : listening.identity_lines())
                io_.out(line);
        if (listening.frames() == 0 && !input_lost)
            say_error(heard_nothing(listening));
        // Ctrl+C is a monitor's usual end; a termination or a hang-up says so by its status.
        if (stop_ == Interruption::Terminate || stop_ == Interruption::HangUp)
            return static_cast<int>(stop_);
        // A universe that could not be listened to is a monitor that did not do what it was asked.
        return listening.frames() > 0 && listening.unjoined().empty() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

    // Keeps what the set or the DMX input carries in a capture file until the duration ends or the
    // run is ended: the sources' lines as they come and go, the figures on a terminal, and what
    // was recorded at the end.
    int record()
    {
        Monitor listening(platform_, [this](const QString& line, bool warning) { warning ? io_.err(line) : io_.out(line); });
        bool input_lost = false;
        if (const int status = start_listening(listening, input_lost); status != EXIT_DONE)
            return status;
        std::unique_ptr<MonitorRecording> recording;
        start_ = io_.now();
        try {
            recording = std::make_unique<MonitorRecording>(listening, open_capture_file(args_.out), args_.out,
                                                           QStringLiteral("dmxcheck ") + QLatin1String(TESTER_DMX_VERSION),
                                                           platform_.source_cid ? platform_.source_cid() : SacnCid{},
                                                           QDateTime::currentDateTimeUtc(), start_);
        } catch (const DMXError& error) {
            return fail_command(error.message(), error.kind());
        }
        io_.out(recording->start_line());
        while (stop_ == Interruption::None && !input_lost && !recording->failure()) {
            auto wait = std::chrono::duration_cast<milliseconds>(RECORDING_WRITE_EVERY);
            if (args_.duration) {
                const auto left = std::chrono::ceil<milliseconds>(start_ + *args_.duration - io_.now());
                if (left.count() <= 0)
                    break;
                wait = std::min(wait, left);
            }
            stop_ = io_.wait(wait);
            recording->write_if_due(io_.now());
            if (io_.progress)
                io_.progress(recording->figures_text(io_.now()));
        }
        recording->stop(io_.now());
        if (io_.progress)
            io_.progress(QString());
        fresh_line_after_interrupt();
        if (const std::optional<QString> failure = recording->failure()) {
            say_error(*failure);
            return EXIT_OUTPUT_ERROR;
        }
        io_.out(recording->end_line(io_.now()));
        if (listening.frames() == 0 && !input_lost)
            say_error(heard_nothing(listening));
        if (stop_ == Interruption::Terminate || stop_ == Interruption::HangUp || stop_ == Interruption::OutputClosed)
            return static_cast<int>(stop_);
        return listening.frames() > 0 && listening.unjoined().empty() ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

private:
    // Starts listening as the command line says, its warnings said; a widget pulled out later is
    // said at once, even with --json, and sets `input_lost`. The exit status of a start that failed.
    int start_listening(Monitor& listening, bool& input_lost)
    {
        const bool input = !args_.port.isEmpty();
        listening.input_ended = [this, &input_lost](const QString& reason, bool gone) {
            input_lost = true;
            say_error(input_ended_text(args_.port, reason, gone));
        };
        try {
            if (input)
                listening.start_input(args_.port);
            else
                listening.start(args_.sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet, args_.listened_universes(), via_address());
        } catch (const DMXError& error) {
            // A DMX input's error names its port, as an output's does.
            return fail_command(MONITOR_START_ERROR + (input ? args_.port + QStringLiteral(": ") : QString()) + error.message(),
                                error.kind());
        }
        for (const QString& warning : listening.start_warnings())
            io_.err(warning);
        return EXIT_DONE;
    }

    // A run that heard no frame says so, and where to look next: the universe (naming those heard
    // on the network), the card, the firewall; for a DMX input, the line.
    QString heard_nothing(const Monitor& listening) const
    {
        const QString waited = seconds_text(io_.now() - start_);
        if (listening.protocol() == MonitorProtocol::DmxInput)
            return QStringLiteral("no DMX frame arrived at the input on %1 in %2: check that the cable reaches the widget's "
                                  "DMX in and that the console sends")
                .arg(listening.input_port(), waited);
        const bool sacn = listening.protocol() == MonitorProtocol::Sacn;
        QString text = QStringLiteral("no %1 frame heard on %2 in %3")
                           .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"), listening.monitored().words(), waited);
        const std::vector<AnnouncedUniverse> heard = listening.universes();
        if (!heard.empty())
            text += QStringLiteral("; universes on the network: ") + announced_universes_text(heard);
        // One off from the universe asked: most likely a node or console that counts from 0.
        if (!sacn)
            for (const AnnouncedUniverse& near : heard)
                if (std::abs(near.universe - listening.universe()) == 1)
                    text += QStringLiteral("; %1 reports Port-Address %2, which is universe %3 here")
                                .arg(near.by.join(QStringLiteral(", ")), PortAddress::nearest(near.universe).parts_text())
                                .arg(near.universe);
        return text + QStringLiteral(": check the universe the console sends, ") + network_hint(sacn);
    }

    // Every source heard during the run on `universe` (the DMX input's, for an input): those still
    // sending, then those lost, each with when it was last heard (seconds into the run) and, once
    // lost, why.
    QJsonObject universe_json(const Monitor& listening, int universe) const
    {
        const bool input = listening.protocol() == MonitorProtocol::DmxInput;
        const std::vector<MonitorSource>& now = input ? listening.sources() : listening.sources_of(universe);
        const std::vector<MonitorSource>& lost = input ? listening.lost_sources() : listening.lost_sources_of(universe);
        std::vector<MonitorSource> heard = now;
        heard.insert(heard.end(), lost.begin(), lost.end());
        QJsonArray sources;
        for (const MonitorSource& source : heard) {
            QJsonObject entry{{QStringLiteral("frames"), double(source.frames)},
                              {QStringLiteral("fps"), std::round(source.fps * 10) / 10}};
            if (input) {
                entry.insert(QStringLiteral("port"), source.port);
                entry.insert(QStringLiteral("receive_errors"), double(source.receive_errors));
            } else {
                entry.insert(QStringLiteral("address"), dotted_ipv4(source.address));
                entry.insert(QStringLiteral("name"), source.name);
                entry.insert(QStringLiteral("sequence_errors"), double(source.sequence_errors));
            }
            if (source.cid)
                entry.insert(QStringLiteral("cid"), cid_text(*source.cid));
            if (source.priority)
                entry.insert(QStringLiteral("priority"), *source.priority);
            if (!source.merged) // heard, and left out of the levels (Art-Net merges two)
                entry.insert(QStringLiteral("ignored"), true);
            entry.insert(QStringLiteral("last_heard"),
                         std::round(std::chrono::duration<double>(source.last_frame - start_).count() * 10) / 10);
            if (!source.lost.isEmpty())
                entry.insert(QStringLiteral("lost"), source.lost);
            sources.append(entry);
        }
        // A universe no source sends to has no levels.
        QJsonValue levels = QJsonValue::Null;
        if (!now.empty()) {
            QJsonArray sent;
            for (const std::uint8_t level : input ? listening.levels() : listening.levels_of(universe))
                sent.append(level);
            levels = sent;
        }
        QJsonObject result{{QStringLiteral("sources"), sources}, {QStringLiteral("levels"), levels}};
        result.insert(QStringLiteral("protocol"), monitor_protocol_name(listening.protocol()));
        if (input)
            result.insert(QStringLiteral("port"), listening.input_port());
        else
            result.insert(QStringLiteral("universe"), universe);
        return result;
    }

    // One universe's object; a set's, each under its universe with the universe its frames' ID
    // pattern names (null for none), and where nothing could be heard, why.
    QString monitor_json(const Monitor& listening) const
    {
        QJsonObject result;
        if (listening.monitored().size() <= 1) {
            result = universe_json(listening, listening.universe());
        } else {
            QJsonObject universes;
            for (const int universe : listening.monitored().universes()) {
                QJsonObject entry = universe_json(listening, universe);
                const UniverseWatch* watch = listening.watch_of(universe);
                entry.insert(QStringLiteral("identity"),
                             watch && watch->identity ? QJsonValue(watch->identity->universe) : QJsonValue(QJsonValue::Null));
                if (watch && watch->unjoined)
                    entry.insert(QStringLiteral("not_listened"), QStringLiteral("the system refused its multicast group"));
                universes.insert(QString::number(universe), entry);
            }
            result.insert(QStringLiteral("universes"), universes);
        }
        return QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    }

    std::chrono::steady_clock::time_point start_{};
};

} // namespace

int run_monitor(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    MonitorRun run(arguments, platform, io);
    return arguments.command == CheckCommand::Record ? run.record() : run.monitor();
}
