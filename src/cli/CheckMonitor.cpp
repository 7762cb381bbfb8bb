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
            },
            io_.now, Monitor::Schedule::Caller);
        // The widget pulled out: said at once, even with --json, and the run ends.
        bool input_lost = false;
        listening.input_ended = [&](const QString& reason, bool gone) {
            input_lost = true;
            say_error(gone ? QStringLiteral("Enttec DMX USB Pro disconnected from %1").arg(args_.port)
                           : QStringLiteral("Error reading the DMX input: ") + reason);
        };
        try {
            if (input)
                listening.start_input(args_.port);
            else
                listening.start(sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet,
                                sacn ? *args_.sacn : *args_.artnet_universe, via_address());
        } catch (const DMXError& error) {
            return fail_command(QStringLiteral("Error starting the monitor: ") + error.message());
        }
        if (listening.port_shared())
            io_.err(QStringLiteral("%1 port %2 is in use by another program: only frames sent to multicast or broadcast "
                                   "addresses are seen")
                        .arg(sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"))
                        .arg(sacn ? SACN_PORT : ARTNET_PORT));
        std::array<std::uint8_t, CHANNELS> shown{};
        const auto start = io_.now();
        while (stop_ == Interruption::None && !input_lost) {
            auto wait = std::chrono::duration_cast<milliseconds>(MONITOR_TICK);
            if (args_.duration) {
                const auto left = std::chrono::ceil<milliseconds>(start + *args_.duration - io_.now());
                if (left.count() <= 0)
                    break;
                wait = std::min(wait, left);
            }
            stop_ = io_.wait(wait);
            listening.tick();
            if (args_.json)
                continue;
            const auto& levels = listening.levels();
            for (int channel = 0; channel < CHANNELS; ++channel)
                if (levels[std::size_t(channel)] != shown[std::size_t(channel)])
                    io_.out(ChannelControl::channel_line(channel, levels[std::size_t(channel)]));
            shown = levels;
        }
        fresh_line_after_interrupt();
        if (args_.json)
            io_.out(monitor_json(listening));
        return listening.frames() > 0 ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

private:
    static QString monitor_json(const Monitor& listening)
    {
        const bool input = listening.protocol() == MonitorProtocol::DmxInput;
        QJsonArray sources;
        for (const MonitorSource& source : listening.sources()) {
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
            sources.append(entry);
        }
        QJsonArray levels;
        for (const std::uint8_t level : listening.levels())
            levels.append(level);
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
};

} // namespace

int run_monitor(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return MonitorRun(arguments, platform, io).monitor();
}
