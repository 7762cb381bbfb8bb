#include "DmxCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "monitor/ArtNetDiscovery.h"
#include "monitor/Monitor.h"
#include "drivers/OlaDriver.h"
#include "drivers/UDMXDriver.h"
#include "output/OutputConfig.h"
#include "core/Ipv4.h"
#include "control/ChannelControl.h"

namespace {

// Holds and sweep steps this long and longer show their progress on a terminal.
constexpr std::chrono::seconds PROGRESS_FROM{2};

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// This machine's addresses, "10.0.0.2, 127.0.0.1", of the cards that are up or of every card;
// "none" for none.
QString machine_addresses(const Platform& platform, bool up_only)
{
    QStringList own;
    if (platform.interfaces)
        for (const Ipv4Interface& card : platform.interfaces->ipv4_interfaces())
            if (card.up || !up_only)
                own << dotted_ipv4(card.address);
    return own.isEmpty() ? QStringLiteral("none") : own.join(QStringLiteral(", "));
}

// How often a wait looks whether a target's name has been looked up.
constexpr milliseconds LOOKUP_POLL{10};

class Check {
public:
    Check(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
        : args_(arguments), io_(io), platform_(platform),
          control_(sink(), {ChannelControl::KeepAliveTimer::Caller, io.now, platform.output_threads}),
          config_(control_, platform, sink())
    {
        config_.take_outcomes([this](const OutputOutcome& outcome) { take(outcome); });
    }

    int run()
    {
        if (args_.command == CheckCommand::Devices)
            return list_devices();
        if (args_.command == CheckCommand::Nodes)
            return list_nodes();
        if (args_.command == CheckCommand::Sources)
            return list_sources();
        if (args_.command == CheckCommand::Monitor)
            return monitor();
        if (args_.command == CheckCommand::Universes)
            return list_universes();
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
    LogSink sink()
    {
        return [this](const QString& message, bool is_error) {
            if (!is_error) {
                io_.out(message);
                return;
            }
            // An interface pulled out is waited for: it fails the run only if it stays away.
            if (!control_.output_missing())
                failed_ = true;
            say_error(message);
        };
    }

    // What opening the output did. A failure names the port or host it was opened on:
    // "Error initializing controller: /dev/ttyUSB9: No such file or directory".
    void take(const OutputOutcome& outcome)
    {
        if (outcome.kind != OutputOutcome::Kind::Failed || outcome.where.isEmpty())
            return sink()(outcome.console_line(), outcome.is_error());
        sink()(QLatin1String(OPEN_ERROR) + outcome.where + QStringLiteral(": ") + outcome.text, true);
    }

    // Every error on stderr in one shape, "dmxcheck: " and the window's own words, with the next
    // step a technician can take from a shell where there is one.
    void say_error(const QString& message) { io_.err(QStringLiteral("dmxcheck: ") + message + next_step(message)); }

    QString next_step(const QString& message) const
    {
        if (message.endsWith(QLatin1String(UDMX_NOT_DETECTED)))
            return QStringLiteral("; plug it in ('dmxcheck devices' lists what is seen)");
        if (args_.sacn && args_.to.isEmpty() && args_.via.isEmpty() && message.endsWith(QLatin1String("Network is unreachable")))
            return QStringLiteral("; no card routes multicast: choose one with --via ADDRESS (this machine's: %1)")
                .arg(machine_addresses(platform_, true));
        return QString();
    }

    // An error that ends a command whose output is JSON: said on stderr, and on stdout as the one
    // JSON value a script reads, `{"error": …, "exit": 1}`.
    int fail_command(const QString& message)
    {
        say_error(message);
        if (args_.json)
            io_.out(json_error(message, EXIT_OUTPUT_ERROR));
        return EXIT_OUTPUT_ERROR;
    }

    int list_devices()
    {
        const std::vector<DetectedDevice> devices = config_.usb().scan();
        if (args_.json) {
            QJsonArray list;
            for (const DetectedDevice& device : devices) {
                const QString mode = mode_option_name(device.suggested_driver);
                list.append(QJsonObject{{QStringLiteral("label"), device.label},
                                        {QStringLiteral("type"), device.type},
                                        {QStringLiteral("port"), device.port},
                                        {QStringLiteral("suggested_driver"), device.suggested_driver},
                                        {QStringLiteral("identity"), device.identity},
                                        {QStringLiteral("mode"), mode.isEmpty() ? QJsonValue() : QJsonValue(mode)}});
            }
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } else {
            for (const DetectedDevice& device : devices) {
                const QString mode = mode_option_name(device.suggested_driver);
                io_.out(QStringList{device.label, device.port, device.suggested_driver, mode.isEmpty() ? QStringLiteral("-") : mode}
                            .join(QLatin1Char('\t')));
            }
            if (devices.empty())
                io_.err(QStringLiteral("No USB DMX devices found"));
        }
        return failed_ ? EXIT_OUTPUT_ERROR : EXIT_DONE;
    }

    // Polls for Art-Net nodes and lists those that answered while it listened.
    int list_nodes()
    {
        // Polled from this loop alone: its waits run the event loop, where a timer would poll too.
        if (args_.via.isEmpty() && usable_cards(platform_.interfaces.get()).empty())
            return fail_command(QStringLiteral("no network card to poll through; only the loopback is up "
                                               "(--via 127.0.0.1 polls programs on this machine)"));
        ArtNetDiscovery discovery(platform_, io_.now, ArtNetDiscovery::Schedule::Caller);
        try {
            discovery.start(via_address());
        } catch (const DMXError& error) {
            return fail_command(QStringLiteral("Error polling for Art-Net nodes: ") + error.message());
        }
        if (discovery.port_shared())
            io_.err(QString::fromLatin1(ARTNET_PORT_SHARED));
        const auto end = io_.now() + args_.wait;
        for (auto now = io_.now(); now < end && stop_ == Interruption::None; now = io_.now()) {
            stop_ = io_.wait(std::chrono::ceil<milliseconds>(std::min(end, discovery.next_poll()) - now));
            discovery.poll_when_due();
        }
        const std::vector<FoundNode>& found = discovery.nodes();
        if (args_.json) {
            QJsonArray list;
            for (const FoundNode& node : found) {
                QJsonArray universes;
                for (const int universe : node.node.universes)
                    universes.append(universe);
                list.append(QJsonObject{{QStringLiteral("ip"), dotted_ipv4(node.address)},
                                        {QStringLiteral("short_name"), node.node.short_name},
                                        {QStringLiteral("long_name"), node.node.long_name},
                                        {QStringLiteral("report"), node.node.report},
                                        {QStringLiteral("universes"), universes},
                                        {QStringLiteral("mac"), mac_text(node.node.mac)},
                                        {QStringLiteral("firmware"), node.node.firmware}});
            }
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } else {
            for (const FoundNode& node : found) {
                QStringList universes;
                for (const int universe : node.node.universes)
                    universes << QString::number(universe);
                io_.out(QStringList{dotted_ipv4(node.address), node.node.short_name, node.node.long_name,
                                    universes.join(QLatin1Char(',')), mac_text(node.node.mac), QString::number(node.node.firmware)}
                            .join(QLatin1Char('\t')));
            }
            if (found.empty())
                io_.err(QStringLiteral("No Art-Net node answered"));
        }
        if (stop_ != Interruption::None)
            return static_cast<int>(stop_);
        return found.empty() ? EXIT_OUTPUT_ERROR : EXIT_DONE;
    }

    std::optional<std::uint32_t> via_address() const
    {
        if (args_.via.isEmpty())
            return std::nullopt;
        return parse_dotted_ipv4(args_.via);
    }

    // Listens to sACN universe discovery and lists the sources that announced themselves.
    int list_sources()
    {
        Monitor listening(platform_, [](const QString&, bool) {}, io_.now, Monitor::Schedule::Caller);
        try {
            listening.start_discovery(via_address());
        } catch (const DMXError& error) {
            return fail_command(QStringLiteral("Error starting the monitor: ") + error.message());
        }
        if (listening.port_shared())
            io_.err(QStringLiteral("sACN port 5568 is in use by another program: only announcements to the discovery group are heard"));
        const auto end = io_.now() + args_.wait;
        for (auto now = io_.now(); now < end && stop_ == Interruption::None; now = io_.now())
            stop_ = io_.wait(std::chrono::ceil<milliseconds>(end - now));
        const auto& found = listening.announcers();
        const auto universe_numbers = [](const std::vector<int>& universes) {
            QStringList numbers;
            for (const int universe : universes)
                numbers << QString::number(universe);
            return numbers;
        };
        if (args_.json) {
            QJsonArray list;
            for (const auto& [cid, source] : found) {
                QJsonArray universes;
                for (const int universe : source.universes)
                    universes.append(universe);
                list.append(QJsonObject{{QStringLiteral("name"), source.name},
                                        {QStringLiteral("address"), dotted_ipv4(source.address)},
                                        {QStringLiteral("cid"), cid_text(cid)},
                                        {QStringLiteral("universes"), universes}});
            }
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } else {
            for (const auto& [cid, source] : found)
                io_.out(QStringList{source.name, dotted_ipv4(source.address), cid_text(cid), universe_numbers(source.universes).join(QLatin1Char(','))}
                            .join(QLatin1Char('\t')));
            if (found.empty())
                io_.err(QStringLiteral("No sACN source announced itself"));
        }
        if (stop_ != Interruption::None)
            return static_cast<int>(stop_);
        return found.empty() ? EXIT_OUTPUT_ERROR : EXIT_DONE;
    }

    // Lists the universes of the OLA daemon: number and name, tab-separated, or as JSON.
    int list_universes()
    {
        std::vector<OlaUniverse> universes;
        try {
            universes = fetch_ola_universes(args_.ola_server);
        } catch (const DMXError& error) {
            return fail_command(QStringLiteral("Error listing OLA universes: ") + error.message());
        }
        if (args_.json) {
            QJsonArray list;
            for (const OlaUniverse& universe : universes)
                list.append(QJsonObject{{QStringLiteral("universe"), universe.id}, {QStringLiteral("name"), universe.name}});
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } else {
            for (const OlaUniverse& universe : universes)
                io_.out(QString::number(universe.id) + QLatin1Char('\t') + universe.name);
            if (universes.empty())
                io_.err(QStringLiteral("OLA has no universe: patch a port to one in OLA first"));
        }
        return EXIT_DONE;
    }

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

    // A CID as a UUID: "6fa1c2d0-…".
    static QString cid_text(const std::array<std::uint8_t, 16>& cid)
    {
        QString text;
        for (std::size_t i = 0; i < cid.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                text += QLatin1Char('-');
            text += QStringLiteral("%1").arg(cid[i], 2, 16, QLatin1Char('0'));
        }
        return text;
    }

    static QString mac_text(const std::array<std::uint8_t, 6>& mac)
    {
        QStringList parts;
        for (const std::uint8_t byte : mac)
            parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
        return parts.join(QLatin1Char(':'));
    }

    // Opens the output through the window's own settings, with the window's lines; false when it
    // failed, or the run was ended before it was open.
    bool open_output()
    {
        if (!args_.artnet.isEmpty()) {
            config_.choose_artnet(ArtNetChoice{args_.artnet, args_.universe});
        } else if (args_.ola) {
            config_.choose_ola(OlaChoice{args_.ola_server, *args_.ola});
        } else if (args_.sacn) {
            // --via was checked to be an address of this machine before anything opened.
            SacnDestination destination;
            if (!args_.to.isEmpty())
                destination.unicast = parse_dotted_ipv4(args_.to);
            else if (!args_.via.isEmpty())
                destination.via = parse_dotted_ipv4(args_.via);
            config_.choose_sacn(SacnChoice{destination, *args_.sacn, args_.priority});
        } else {
            DetectedDevice device;
            if (!args_.port.isEmpty()) {
                device = {args_.port, DEVICE_SERIAL, args_.port, args_.mode};
            } else if (args_.udmx) {
                device = {UDMX_LABEL, DEVICE_UDMX, UDMX_PORT, DRIVER_UDMX};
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
            config_.choose_device(device, args_.mode.isEmpty() ? device.suggested_driver : args_.mode);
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

    void set_levels()
    {
        if (ended_early()) { // before the look went out: it never does
            end_dark();
            return;
        }
        if (args_.all) {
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

    // A sweep's place and the time it has left, in place on a terminal.
    void show_sweep_progress(int pass, int channel)
    {
        if (!io_.progress)
            return;
        const int per_pass = args_.last_channel - args_.first_channel + 1;
        const long long steps_left = (args_.passes - pass - 1) * per_pass + (args_.last_channel - channel + 1);
        const long long seconds_left = (steps_left * args_.delay.count() + 999) / 1000;
        progress_ = QStringLiteral("channel %1 of %2").arg(channel - args_.first_channel + 1).arg(per_pass);
        if (args_.passes > 1)
            progress_ += QStringLiteral(", pass %1 of %2").arg(pass + 1).arg(args_.passes);
        io_.progress(QStringLiteral("%1, %2 s left").arg(progress_).arg(seconds_left));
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
        else if (control_.time_to_keep_alive())
            note = QStringLiteral("no frame reaches the line once dmxcheck ends: fixtures keep this look only as long "
                                  "as their loss-of-signal setting says");
        if (note.isEmpty())
            return;
        io_.err(QStringLiteral("Note: ") + note +
                (args_.hold ? QString() : QStringLiteral("; --hold SECONDS keeps it on that long")));
    }

    void sweep()
    {
        for (int pass = 0; pass < args_.passes; ++pass) {
            if (args_.passes > 1)
                io_.out(QStringLiteral("pass %1 of %2").arg(pass + 1).arg(args_.passes));
            for (int channel = args_.first_channel; channel <= args_.last_channel; ++channel) {
                if (ended_early())
                    return end_dark();
                show_sweep_progress(pass, channel);
                auto& levels = control_.channel_values;
                levels.fill(0);
                levels[std::size_t(channel - 1)] = MAX_LEVEL;
                if (send_frame())
                    io_.out(ChannelControl::channel_line(channel - 1, MAX_LEVEL));
                else if (!control_.output_missing())
                    return end_dark();
                if (!keep_alive_for(args_.delay))
                    return end_dark();
            }
        }
        end_dark();
    }

    // Every channel at `level`: one frame, then its line in the window's words (ALL ON, ALL OFF, and
    // ALL AT N for a level between); only the error line if it failed.
    void send_all(int level)
    {
        control_.channel_values.fill(static_cast<std::uint8_t>(level));
        if (!send_frame(QStringLiteral("Error: ")))
            return;
        io_.out(level == MAX_LEVEL ? QStringLiteral("ALL ON executed")
                : level == 0       ? QStringLiteral("ALL OFF executed")
                                   : QStringLiteral("ALL AT %1 executed").arg(level));
    }

    // Hands the current levels to the output and waits until their frame has left: a line is
    // printed only for what is on the wire, and no early end is answered before its frame is out.
    // False when the frame failed (its error line printed) or the output is missing.
    bool send_frame(const QString& error_prefix = QStringLiteral("Error sending DMX: "))
    {
        control_.send_current_frame(error_prefix);
        return control_.finish_frames();
    }

    // However the run ends, the rig is left with every channel at 0 (its line says whether it was).
    void end_dark()
    {
        if (io_.progress)
            io_.progress(QString());
        fresh_line_after_interrupt();
        send_all(0);
    }

    // Ctrl+C on a terminal leaves "^C" where the next line starts: the closing lines start on a
    // line of their own ("^CALL OFF executed" would read as "CALL OFF").
    void fresh_line_after_interrupt()
    {
        if (stop_ != Interruption::Interrupt || !io_.terminal || fresh_line_)
            return;
        fresh_line_ = true;
        io_.out(QString());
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
                const long long left = std::chrono::ceil<std::chrono::seconds>(end - now).count();
                io_.progress(progress_.isEmpty() ? QStringLiteral("%1 s left").arg(left)
                                                 : QStringLiteral("%1, %2 s left").arg(progress_).arg(left));
                until = std::min(until, now + std::chrono::seconds(1));
            }
            if (control_.output_missing()) // looked for meanwhile: its keep-alives start again with it
                until = std::min(until, now + DEVICE_POLL_INTERVAL);
            if ((stop_ = io_.wait(std::max(milliseconds(0), std::chrono::ceil<milliseconds>(until - now)))) != Interruption::None)
                return false;
            if (const auto error = control_.keep_alive()) {
                sink()(QStringLiteral("Error sending DMX: ") + *error, true);
                if (!control_.output_missing())
                    return false;
            }
        }
    }

    const CheckArguments& args_;
    const CheckIo& io_;
    const Platform& platform_;
    bool failed_ = false;
    Interruption stop_ = Interruption::None;
    bool fresh_line_ = false;
    QString progress_; // where a sweep stands ("channel 5 of 24, pass 1 of 2")
    ChannelControl control_;
    OutputConfig config_;
};

} // namespace

// A --via address must be one of this machine's, the loopback included: a slip of the finger is
// a usage error in every command, before anything opens.
void check_via(const CheckArguments& checked, const Platform& platform)
{
    if (checked.via.isEmpty() || !platform.interfaces)
        return;
    if (const std::optional<std::uint32_t> via = parse_dotted_ipv4(checked.via); via && own_card(platform.interfaces.get(), *via))
        return;
    throw UsageError(QStringLiteral("--via %1 is not an address of this machine (its addresses: %2)")
                         .arg(checked.via, machine_addresses(platform, false)));
}

QString json_error(const QString& message, int status)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("exit"), status}}).toJson(QJsonDocument::Compact));
}

int run_dmxcheck(const QStringList& arguments, const Platform& platform, const CheckIo& io)
{
    CheckArguments checked;
    try {
        checked = read_check_arguments(arguments);
        check_via(checked, platform);
    } catch (const UsageError& error) {
        io.err(QStringLiteral("dmxcheck: ") + error.message());
        // The help of the command that was being given, when it was one.
        QString help = QStringLiteral("--help");
        for (const CheckCommand command : dmxcheck_commands())
            if (arguments.value(0) == command_name(command))
                help = command_name(command) + QStringLiteral(" --help");
        io.err(QStringLiteral("Try 'dmxcheck %1'.").arg(help));
        // Asked for JSON: stdout holds one JSON value whatever happens.
        if (arguments.contains(QLatin1String("--json")))
            io.out(json_error(error.message(), EXIT_USAGE));
        return EXIT_USAGE;
    }
    if (checked.help) {
        io.out(checked.help_command ? dmxcheck_help(*checked.help_command) : dmxcheck_help());
        return EXIT_DONE;
    }
    if (checked.version) {
        io.out(QStringLiteral("dmxcheck ") + QLatin1String(TESTER_DMX_VERSION));
        return EXIT_DONE;
    }
    return Check(checked, platform, io).run();
}
