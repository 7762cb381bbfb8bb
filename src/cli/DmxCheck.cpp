#include "DmxCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <optional>

#include "config/OutputConfig.h"
#include "control/ChannelControl.h"
#include "control/ChannelSweep.h"
#include "platform/UdpSocket.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int ARTNET_MAX_UNIVERSE = 32768; // 15-bit Port-Address, counted from 1
constexpr int MAX_HOLD_SECONDS = 24 * 3600;
// How often a wait looks whether a target's name has been looked up.
constexpr milliseconds LOOKUP_POLL{10};

const QMap<QString, QString>& mode_names()
{
    static const QMap<QString, QString> names{{QStringLiteral("open-dmx"), QString::fromLatin1(DRIVER_OPENDMX)},
                                              {QStringLiteral("enttec-pro"), QString::fromLatin1(DRIVER_ENTTEC_PRO)},
                                              {QStringLiteral("generic"), QString::fromLatin1(DRIVER_SERIAL_GENERIC)}};
    return names;
}

int whole_number(const QString& text, const QString& what, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw UsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(what).arg(low).arg(high).arg(text));
    return value;
}

int channel_number(const QString& text, const QString& item)
{
    bool ok = false;
    const int channel = text.toInt(&ok);
    if (!ok || channel < 1 || channel > CHANNELS)
        throw UsageError(QStringLiteral("channel \"%1\" in \"%2\" is not a channel from 1 to 512").arg(text, item));
    return channel;
}

// First and last channel of "A" or "A-B".
std::pair<int, int> channel_range(const QString& text, const QString& item)
{
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() > 2)
        throw UsageError(QStringLiteral("\"%1\" is no channel or channel range").arg(item));
    const int first = channel_number(ends.first(), item);
    const int last = channel_number(ends.last(), item);
    if (last < first)
        throw UsageError(QStringLiteral("the range in \"%1\" runs backwards").arg(item));
    return {first, last};
}

struct Options {
    QString command;
    bool json = false;
    QString artnet, port, mode, device;
    std::optional<int> universe;
    bool udmx = false;
    std::optional<int> all;
    QString levels;
    std::optional<double> hold_seconds;
    bool leave_on = false;
    std::optional<int> delay_ms, passes;
    QString channels;
    bool help = false;
    // Read from `levels` and `channels` once they have been checked.
    std::vector<std::pair<int, int>> level_items;
    std::pair<int, int> sweep_range{1, CHANNELS};
};

Options parse_options(const QStringList& arguments)
{
    Options options;
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    qsizetype i = 0;
    const QString first = arguments[i++];
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        options.help = true;
        return options;
    }
    if (first != QLatin1String("devices") && first != QLatin1String("set") && first != QLatin1String("sweep"))
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(first));
    options.command = first;

    const auto value = [&](const QString& option) {
        if (i >= arguments.size())
            throw UsageError(option + QStringLiteral(" needs a value"));
        return arguments[i++];
    };
    while (i < arguments.size()) {
        const QString argument = arguments[i++];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            options.help = true;
        else if (argument == QLatin1String("--json"))
            options.json = true;
        else if (argument == QLatin1String("--artnet"))
            options.artnet = value(argument);
        else if (argument == QLatin1String("--universe"))
            options.universe = whole_number(value(argument), argument, 1, ARTNET_MAX_UNIVERSE);
        else if (argument == QLatin1String("--port"))
            options.port = value(argument);
        else if (argument == QLatin1String("--mode"))
            options.mode = value(argument);
        else if (argument == QLatin1String("--udmx"))
            options.udmx = true;
        else if (argument == QLatin1String("--device"))
            options.device = value(argument);
        else if (argument == QLatin1String("--all"))
            options.all = whole_number(value(argument), argument, 0, 255);
        else if (argument == QLatin1String("--hold")) {
            const QString text = value(argument);
            bool ok = false;
            const double seconds = text.toDouble(&ok);
            if (!ok || !(seconds > 0) || seconds > MAX_HOLD_SECONDS)
                throw UsageError(QStringLiteral("--hold takes seconds above 0 and up to %1, not \"%2\"").arg(MAX_HOLD_SECONDS).arg(text));
            options.hold_seconds = seconds;
        } else if (argument == QLatin1String("--leave-on"))
            options.leave_on = true;
        else if (argument == QLatin1String("--delay"))
            options.delay_ms = whole_number(value(argument), argument, MIN_SCAN_DELAY_MS, 3'600'000);
        else if (argument == QLatin1String("--passes"))
            options.passes = whole_number(value(argument), argument, 1, 1'000'000);
        else if (argument == QLatin1String("--channels"))
            options.channels = value(argument);
        else if (argument.startsWith(QLatin1Char('-')))
            throw UsageError(QStringLiteral("unknown option \"%1\"").arg(argument));
        else if (options.command == QLatin1String("set") && options.levels.isEmpty())
            options.levels = argument;
        else
            throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(argument));
    }
    return options;
}

// Refuses what cannot be carried out as written, before anything is opened; reads the levels and
// the sweep's channels on the way.
void check_options(Options& o)
{
    const bool devices = o.command == QLatin1String("devices");
    const bool set = o.command == QLatin1String("set");
    const int outputs = int(!o.artnet.isEmpty()) + int(!o.port.isEmpty()) + int(o.udmx) + int(!o.device.isEmpty());
    const auto refuse_with = [&](bool given, const char* option) {
        if (given)
            throw UsageError(QStringLiteral("%1 does not go with %2").arg(QLatin1String(option), o.command));
    };
    if (devices) {
        refuse_with(outputs > 0 || o.universe || !o.mode.isEmpty(), "an output");
        refuse_with(o.all || !o.levels.isEmpty() || o.hold_seconds || o.leave_on, "levels or --hold");
        refuse_with(o.delay_ms || o.passes || !o.channels.isEmpty(), "--delay, --passes or --channels");
        return;
    }
    refuse_with(o.json, "--json");
    if (outputs != 1)
        throw UsageError(QStringLiteral("choose one output: --artnet HOST, --port NAME --mode MODE, --udmx or --device LABEL"));
    if (o.universe && o.artnet.isEmpty())
        throw UsageError(QStringLiteral("--universe goes with --artnet"));
    if (!o.port.isEmpty() && o.mode.isEmpty())
        throw UsageError(QStringLiteral("--port needs --mode open-dmx, enttec-pro or generic"));
    if (!o.mode.isEmpty() && o.port.isEmpty() && o.device.isEmpty())
        throw UsageError(QStringLiteral("--mode goes with --port or --device"));
    if (!o.mode.isEmpty() && !mode_names().contains(o.mode))
        throw UsageError(QStringLiteral("--mode is open-dmx, enttec-pro or generic, not \"%1\"").arg(o.mode));
    if (set) {
        if (o.all.has_value() == !o.levels.isEmpty())
            throw UsageError(QStringLiteral("give the levels as --all N or as a channel list such as 1-16@255,20@128"));
        if (!o.levels.isEmpty())
            o.level_items = parse_channel_levels(o.levels);
        if (o.leave_on && !o.hold_seconds)
            throw UsageError(QStringLiteral("--leave-on goes with --hold"));
        refuse_with(o.delay_ms || o.passes || !o.channels.isEmpty(), "--delay, --passes or --channels");
    } else {
        refuse_with(o.all || !o.levels.isEmpty() || o.hold_seconds || o.leave_on, "levels or --hold");
        if (!o.channels.isEmpty())
            o.sweep_range = channel_range(o.channels, o.channels);
    }
    if (!o.artnet.isEmpty()) {
        try {
            resolve_ipv4(o.artnet.trimmed());
        } catch (const DMXError& error) {
            throw UsageError(QStringLiteral("cannot send to \"%1\": %2").arg(o.artnet, error.message()));
        }
    }
}

class Check {
public:
    Check(const Options& options, const Platform& platform, const CheckIo& io)
        : options_(options), io_(io), control_(sink(), ChannelControl::KeepAliveTimer::Caller, io.now),
          config_(control_, platform, sink())
    {
    }

    int run()
    {
        if (options_.command == QLatin1String("devices"))
            return list_devices();
        if (!open_output())
            return interrupted_ ? EXIT_INTERRUPTED : EXIT_OUTPUT_ERROR;
        return options_.command == QLatin1String("set") ? set_levels() : sweep();
    }

private:
    LogSink sink()
    {
        return [this](const QString& message, bool is_error) {
            if (is_error) {
                failed_ = true;
                io_.err(message);
            } else {
                io_.out(message);
            }
        };
    }

    int list_devices()
    {
        const std::vector<DetectedDevice> devices = config_.scan_usb_dmx_devices();
        if (options_.json) {
            QJsonArray list;
            for (const DetectedDevice& device : devices)
                list.append(QJsonObject{{QStringLiteral("label"), device.label},
                                        {QStringLiteral("type"), device.type},
                                        {QStringLiteral("port"), device.port},
                                        {QStringLiteral("suggested_driver"), device.suggested_driver}});
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        } else {
            for (const DetectedDevice& device : devices)
                io_.out(device.label + QLatin1Char('\t') + device.port + QLatin1Char('\t') + device.suggested_driver);
            if (devices.empty())
                io_.err(QStringLiteral("No USB DMX devices found"));
        }
        return failed_ ? EXIT_OUTPUT_ERROR : EXIT_DONE;
    }

    // Builds and opens the output through the window's own settings, with the window's lines.
    bool open_output()
    {
        const Options& o = options_;
        if (!o.artnet.isEmpty()) {
            config_.choose_artnet(o.artnet, QString::number(o.universe.value_or(1)));
        } else {
            DetectedDevice device;
            if (!o.port.isEmpty()) {
                device = {o.port, DEVICE_SERIAL, o.port, mode_names().value(o.mode)};
            } else if (o.udmx) {
                device = {UDMX_LABEL, DEVICE_UDMX, UDMX_PORT, DRIVER_UDMX};
            } else {
                const std::vector<DetectedDevice> found = config_.scan_usb_dmx_devices();
                const auto match = std::find_if(found.begin(), found.end(),
                                                [&](const DetectedDevice& d) { return d.label == o.device; });
                if (match == found.end()) {
                    io_.err(QStringLiteral("Error initializing controller: no device \"%1\" found (dmxcheck devices lists them)")
                                .arg(o.device));
                    return false;
                }
                device = *match;
            }
            config_.choose_device(device, o.mode.isEmpty() ? device.suggested_driver : mode_names().value(o.mode));
        }
        // A target given by name is looked up in the background; its line (or error) comes then.
        while (!failed_ && config_.output_pending()) {
            if (io_.wait(LOOKUP_POLL)) {
                interrupted_ = true;
                return false;
            }
        }
        return !failed_;
    }

    int set_levels()
    {
        auto& levels = control_.channel_values;
        if (options_.all) {
            const int level = *options_.all;
            if (level == 255) {
                control_.all_on();
            } else if (level == 0) {
                control_.all_off();
            } else {
                levels.fill(static_cast<std::uint8_t>(level));
                if (control_.send_current_frame())
                    io_.out(QStringLiteral("All channels = %1").arg(level));
            }
        } else {
            const auto& items = options_.level_items;
            for (const auto& [index, level] : items)
                levels[std::size_t(index)] = static_cast<std::uint8_t>(level);
            if (control_.send_current_frame()) {
                for (const auto& [index, level] : items)
                    io_.out(ChannelControl::channel_line(index, level));
            }
        }
        if (failed_)
            return EXIT_OUTPUT_ERROR;
        if (!options_.hold_seconds)
            return EXIT_DONE;

        if (options_.leave_on && control_.time_to_keep_alive())
            io_.err(QStringLiteral("Note: this output needs frames to stay lit; once dmxcheck has ended, "
                                   "the receivers may take the line as lost"));
        const bool interrupted = wait(std::chrono::duration<double>(*options_.hold_seconds));
        if (!failed_ && !options_.leave_on)
            control_.all_off();
        return failed_ ? EXIT_OUTPUT_ERROR : interrupted ? EXIT_INTERRUPTED : EXIT_DONE;
    }

    // Waits `duration`, keeping the output alive by its own rule meanwhile; true when interrupted.
    // A keep-alive that fails ends the wait with its error line.
    bool wait(std::chrono::duration<double> duration)
    {
        const auto end = io_.now() + std::chrono::duration_cast<Clock::duration>(duration);
        for (;;) {
            const auto now = io_.now();
            if (now >= end)
                return false;
            auto until = end;
            if (const auto due = control_.time_to_keep_alive())
                until = std::min(end, now + *due);
            if (io_.wait(std::max(milliseconds(0), std::chrono::ceil<milliseconds>(until - now))))
                return true;
            if (const auto error = control_.keep_alive()) {
                sink()("Error sending DMX: " + *error, true);
                return false;
            }
        }
    }

    int sweep()
    {
        const auto [first, last] = options_.sweep_range;
        const milliseconds delay{options_.delay_ms.value_or(DEFAULT_SCAN_DELAY_MS)};
        bool interrupted = false;
        for (int pass = 0; pass < options_.passes.value_or(1) && !interrupted && !failed_; ++pass) {
            for (int channel = first; channel <= last && !interrupted && !failed_; ++channel) {
                control_.channel_values.fill(0);
                control_.channel_values[std::size_t(channel - 1)] = 255;
                control_.send_dmx(channel - 1, 255, true);
                if (!failed_)
                    interrupted = wait(delay);
            }
        }
        control_.all_off();
        return failed_ ? EXIT_OUTPUT_ERROR : interrupted ? EXIT_INTERRUPTED : EXIT_DONE;
    }

    const Options& options_;
    const CheckIo& io_;
    bool failed_ = false;
    bool interrupted_ = false;
    ChannelControl control_;
    OutputConfig config_;
};

} // namespace

std::vector<std::pair<int, int>> parse_channel_levels(const QString& text)
{
    if (text.trimmed().isEmpty())
        throw UsageError(QStringLiteral("the channel list is empty"));
    std::vector<std::pair<int, int>> levels;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        const qsizetype at = item.indexOf(QLatin1Char('@'));
        if (item.isEmpty() || at < 0 || item.indexOf(QLatin1Char('@'), at + 1) >= 0)
            throw UsageError(QStringLiteral("\"%1\" is not CHANNEL@LEVEL or FIRST-LAST@LEVEL").arg(item));
        const auto [first, last] = channel_range(item.left(at), item);
        bool ok = false;
        const QString level_text = item.mid(at + 1);
        const int level = level_text.toInt(&ok);
        if (!ok || level < 0 || level > 255)
            throw UsageError(QStringLiteral("level \"%1\" in \"%2\" is not a level from 0 to 255").arg(level_text, item));
        for (int channel = first; channel <= last; ++channel)
            levels.emplace_back(channel - 1, level);
    }
    return levels;
}

int run_dmxcheck(const QStringList& arguments, const Platform& platform, const CheckIo& io)
{
    Options options;
    try {
        options = parse_options(arguments);
        if (options.help) {
            io.out(dmxcheck_help());
            return EXIT_DONE;
        }
        check_options(options);
    } catch (const UsageError& error) {
        io.err(QStringLiteral("dmxcheck: ") + error.message());
        io.err(QStringLiteral("Try 'dmxcheck --help'."));
        return EXIT_USAGE;
    }
    return Check(options, platform, io).run();
}

QString dmxcheck_help()
{
    return QStringLiteral(
        "Usage: dmxcheck COMMAND [OPTIONS]\n"
        "Sends DMX frames through the ZELQO DMX Tester's outputs, without a window.\n"
        "\n"
        "Commands:\n"
        "  devices [--json]        list the interfaces found: label, port, proposed driver mode\n"
        "  set OUTPUT LEVELS       send the levels once, or hold them with --hold\n"
        "  sweep OUTPUT            light one channel after the other at 255, then all channels 0\n"
        "\n"
        "OUTPUT, exactly one of:\n"
        "  --artnet HOST [--universe N]   Art-Net to HOST (unicast or broadcast), universe 1 to 32768 (1)\n"
        "  --port NAME --mode MODE        a serial port; MODE is open-dmx, enttec-pro or generic\n"
        "  --udmx                         the first Anyma uDMX on the USB bus\n"
        "  --device LABEL [--mode MODE]   an interface as 'dmxcheck devices' lists it\n"
        "\n"
        "LEVELS (set):\n"
        "  --all N                 every channel at N (0 to 255)\n"
        "  LIST                    channels and levels, such as 1-16@255,20@128 (channels 1 to 512)\n"
        "  --hold SECONDS          keep the look alive that long, then all channels 0\n"
        "  --leave-on              with --hold: leave the levels on at the end; Enttec Pro and\n"
        "                          uDMX keep them, Open DMX and generic RS-485 lines do not (nothing\n"
        "                          sends breaks once dmxcheck has ended)\n"
        "\n"
        "Sweep options:\n"
        "  --delay MS              time per channel, at least 10 (100)\n"
        "  --channels A-B          the channels to sweep (1-512)\n"
        "  --passes N              how many times (1)\n"
        "\n"
        "While it holds or sweeps, dmxcheck keeps the line alive as its receivers expect\n"
        "(Open DMX and RS-485: a frame at least every 800 ms; Art-Net: every 4 s).\n"
        "Ctrl+C stops a hold or a sweep at once; all channels still go to 0.\n"
        "Exit status: 0 done, 1 an output error, 2 a usage error, 130 interrupted.\n"
        "\n"
        "Examples:\n"
        "  dmxcheck devices\n"
        "  dmxcheck set --artnet 192.168.1.255 --universe 2 --all 255 --hold 10\n"
        "  dmxcheck set --port /dev/ttyUSB0 --mode open-dmx 1-16@255,20@128 --hold 30\n"
        "  dmxcheck set --device \"[COM3] USB Serial Port (COM3) (FTDI (Open DMX / Pro))\" --mode enttec-pro --all 0\n"
        "  dmxcheck sweep --udmx --delay 250 --channels 1-24 --passes 2\n");
}
