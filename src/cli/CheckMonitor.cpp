// dmxcheck monitor: what the network or an Enttec Pro's DMX input carries on one universe, as lines
// while it runs or as one JSON value at its end.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "CheckSession.h"
#include "control/ChannelControl.h"
#include "core/Ipv4.h"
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
        const bool sacn = args_.sacn.has_value();
        const bool input = !args_.port.isEmpty();
        Monitor listening(
            platform_,
            [this](const QString& line, bool warning) {
                if (args_.json)
                    return;
                warning ? io_.err(line) : io_.out(line);
            });
        // The widget pulled out: said at once, even with --json, and the run ends.
        bool input_lost = false;
        listening.input_ended = [&](const QString& reason, bool gone) {
            input_lost = true;
            say_error(input_ended_text(args_.port, reason, gone));
        };
        try {
            if (input)
                listening.start_input(args_.port);
            else
                listening.start(sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet,
                                sacn ? *args_.sacn : *args_.artnet_universe, via_address());
        } catch (const DMXError& error) {
            // A DMX input's error names its port, as an output's does.
            return fail_command(MONITOR_START_ERROR + (input ? args_.port + QStringLiteral(": ") : QString()) + error.message(),
                                error.kind());
        }
        if (const std::optional<QString> shared = listening.shared_port_warning())
            io_.err(*shared);
        // Every frame that changes the merged levels shows each channel it changed, as it comes.
        // Once every source has gone the levels are nobody's: that is said, not their zeros.
        std::array<std::uint8_t, CHANNELS> shown{};
        bool none_said = false;
        if (!args_.json)
            listening.levels_changed = [&] {
                if (const std::optional<QString> none = listening.no_source_left()) {
                    if (!std::exchange(none_said, true))
                        io_.out((input ? QStringLiteral("DMX input on %1: ").arg(args_.port)
                                       : QStringLiteral("Universe %1: ").arg(listening.universe())) +
                                *none);
                    shown.fill(0); // the next source's levels show as they come
                    return;
                }
                none_said = false;
                const auto& levels = listening.levels();
                for (int channel = 0; channel < CHANNELS; ++channel)
                    if (levels[std::size_t(channel)] != shown[std::size_t(channel)])
                        io_.out(ChannelControl::channel_line(channel, levels[std::size_t(channel)]));
                shown = levels;
            };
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
        fresh_line_after_interrupt();
        if (stop_ == Interruption::OutputClosed) // what it found never reached its reader
            return static_cast<int>(stop_);
        if (args_.json)
            io_.out(monitor_json(listening));
        if (listening.frames() == 0 && !input_lost)
            say_error(heard_nothing(listening));
        // Ctrl+C is a monitor's usual end; a termination or a hang-up says so by its status.
        if (stop_ == Interruption::Terminate || stop_ == Interruption::HangUp)
            return static_cast<int>(stop_);
        return listening.frames() > 0 ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

private:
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
        QString text = QStringLiteral("no %1 frame heard on universe %2 in %3")
                           .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"))
                           .arg(listening.universe())
                           .arg(waited);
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

    // Every source heard during the run: those still sending, then those lost, each with when it
    // was last heard (seconds into the run) and, once lost, why.
    QString monitor_json(const Monitor& listening) const
    {
        const bool input = listening.protocol() == MonitorProtocol::DmxInput;
        std::vector<MonitorSource> heard = listening.sources();
        heard.insert(heard.end(), listening.lost_sources().begin(), listening.lost_sources().end());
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
        if (!listening.sources().empty()) {
            QJsonArray sent;
            for (const std::uint8_t level : listening.levels())
                sent.append(level);
            levels = sent;
        }
        QJsonObject result{{QStringLiteral("sources"), sources}, {QStringLiteral("levels"), levels}};
        if (input) {
            result.insert(QStringLiteral("protocol"), QStringLiteral("enttec-pro"));
            result.insert(QStringLiteral("port"), listening.input_port());
        } else {
            result.insert(QStringLiteral("protocol"), listening.protocol() == MonitorProtocol::Sacn ? QStringLiteral("sacn")
                                                                                                    : QStringLiteral("artnet"));
            result.insert(QStringLiteral("universe"), listening.universe());
        }
        return QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    }

    std::chrono::steady_clock::time_point start_{};
};

} // namespace

int run_monitor(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return MonitorRun(arguments, platform, io).monitor();
}
