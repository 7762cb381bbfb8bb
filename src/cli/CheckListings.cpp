// dmxcheck's listings: devices, nodes, sources and universes, each as tab-separated lines or as
// one JSON value.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CheckSession.h"
#include "config/DeviceDiscovery.h"
#include "core/Ipv4.h"
#include "config/OlaUniverses.h"
#include "drivers/OlaDriver.h"
#include "monitor/ArtNetDiscovery.h"
#include "monitor/Monitor.h"

namespace {

using std::chrono::milliseconds;

// Runs one dmxcheck listing: picks it by the command, gathers what it finds and prints it once at
// the end. The four listings differ in how they gather: devices are scanned, OLA's universes are
// fetched from its daemon, while nodes and sources are collected by listening until a deadline or
// an interruption. Each turns its finds into entries that hold both output forms, so one print
// step serves text and JSON alike. The two that listen share the rule for their exit status, which
// reads the interruption their wait loop left in stop_.
class Listing final : public CheckSession {
public:
    using CheckSession::CheckSession;

    int run()
    {
        switch (args_.command) {
        case CheckCommand::Devices: return list_devices();
        case CheckCommand::Nodes: return list_nodes();
        case CheckCommand::Sources: return list_sources();
        // Any other command lands here, so the caller must pass only listing commands; a new
        // listing needs its own case above.
        default: return list_universes();
        }
    }

private:
    // One thing found: its JSON object and its tab-separated columns.
    struct Entry {
        QJsonObject json;
        QStringList columns;
    };

    // The entries as --json asks: one JSON array, or a line each (and `none` on stderr for none).
    void print(const std::vector<Entry>& entries, const QString& none)
    {
        // The JSON branch returns before the empty message: with nothing found, a script still
        // reads a valid [] on stdout and gets no line on stderr.
        if (args_.json) {
            QJsonArray list;
            for (const Entry& entry : entries)
                list.append(entry.json);
            io_.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
            return;
        }
        for (const Entry& entry : entries)
            io_.out(entry.columns.join(QLatin1Char('\t')));
        if (entries.empty())
            io_.err(none);
    }

    // What a listing that listens ends with: the interruption's status, else whether it found any.
    int listened(bool found_any) const
    {
        // The enumerators of Interruption double as exit statuses. An interruption wins even when
        // something was found, so a script can tell a list cut short from a full one.
        if (stop_ != Interruption::None)
            return static_cast<int>(stop_);
        // Finding nothing counts as a failure here, unlike in the device and universe listings,
        // which can succeed with an empty list.
        return found_any ? EXIT_DONE : EXIT_OUTPUT_ERROR;
    }

    static QJsonArray json_numbers(const auto& numbers)
    {
        QJsonArray list;
        for (const int number : numbers)
            list.append(number);
        return list;
    }

    // Joins with commas because tabs already part the columns: 1, 2 and 5 give "1,2,5". An empty
    // list gives an empty column, so the columns after it keep their places.
    static QString text_numbers(const auto& numbers)
    {
        QStringList list;
        for (const int number : numbers)
            list << QString::number(number);
        return list.join(QLatin1Char(','));
    }

    // Each universe's Port-Address as the node shows it, "0:0:1".
    static QJsonArray port_addresses_json(const QList<int>& universes)
    {
        QJsonArray parts;
        for (const int universe : universes)
            parts.append(PortAddress::nearest(universe).parts_text());
        return parts;
    }

    int list_devices()
    {
        // A backend the platform lacks is passed as null, so the serial and USB halves are chosen
        // independently of each other.
        const std::vector<DetectedDevice> devices =
            scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                 platform_.has_usb() ? platform_.usb.get() : nullptr, sink());
        std::vector<Entry> entries;
        for (const DetectedDevice& device : devices) {
            // An empty mode means the suggested driver has no mode option to name. It becomes null
            // in JSON and "-" in text, which keeps the text at four columns.
            const QString mode = mode_option_name(device.suggested_driver);
            // The first inner braces fill the JSON object, the second the text columns. Type and
            // identity appear only in the JSON. The order of the columns is what a script
            // splitting on tabs relies on.
            entries.push_back({{{QStringLiteral("label"), device.label},
                                {QStringLiteral("type"), QLatin1String(device_kind_name(device.type))},
                                {QStringLiteral("port"), device.port},
                                {QStringLiteral("suggested_driver"), QLatin1String(driver_mode(device.suggested_driver).text)},
                                {QStringLiteral("identity"), device.identity},
                                {QStringLiteral("mode"), mode.isEmpty() ? QJsonValue() : QJsonValue(mode)}},
                               {device.label, device.port, QLatin1String(driver_mode(device.suggested_driver).text), mode.isEmpty() ? QStringLiteral("-") : mode}});
        }
        print(entries, QStringLiteral("No USB DMX devices found"));
        // The status follows failed_, not the count: a scan that found no device still ends with
        // EXIT_DONE unless a failure was noted.
        return failed_ ? EXIT_OUTPUT_ERROR : EXIT_DONE;
    }

    // Polls for Art-Net nodes and lists those that answered while it listened.
    int list_nodes()
    {
        // The card check applies only without --via; an address given there skips it, which is how
        // loopback can be polled.
        if (args_.via.isEmpty() && usable_cards(platform_.interfaces.get()).empty())
            return fail_command(QStringLiteral("no network card to poll through; only the loopback is up "
                                               "(--via 127.0.0.1 polls programs on this machine)"));
        ArtNetDiscovery discovery(platform_); // it polls on the clock's timers, while the waits run
        try {
            discovery.start(via_address());
        } catch (const DMXError& error) {
            return fail_command(QStringLiteral("Error polling for Art-Net nodes: ") + error.message(), error.kind());
        }
        if (discovery.port_shared())
            io_.err(QString::fromLatin1(ARTNET_PORT_SHARED));
        const auto end = io_.now() + args_.wait.value_or(NODES_WAIT);
        // A wait may end before the deadline, so the time left is worked out afresh each round. It
        // is rounded up: 2.4 ms left waits 3 ms, while rounding down would turn a last 0.4 ms into
        // waits of 0 and spin until the deadline.
        for (auto now = io_.now(); now < end && stop_ == Interruption::None; now = io_.now())
            stop_ = io_.wait(std::chrono::ceil<milliseconds>(end - now));
        // An interruption also arrives here, so the nodes that answered before it are still
        // listed.
        std::vector<Entry> entries;
        for (const FoundNode& found : discovery.nodes()) {
            const ArtNode& node = found.node;
            // Where a controller sends: the universes the node's outputs take.
            const QList<int> universes = node_output_universes(node);
            // Text shows the universes in one column; the node's report and its Port-Addresses are
            // given only in the JSON.
            entries.push_back({{{QStringLiteral("ip"), dotted_ipv4(found.address)},
                                {QStringLiteral("short_name"), node.short_name},
                                {QStringLiteral("long_name"), node.long_name},
                                {QStringLiteral("report"), node.report},
                                {QStringLiteral("universes"), json_numbers(universes)},
                                {QStringLiteral("port_addresses"), port_addresses_json(universes)},
                                {QStringLiteral("mac"), mac_text(node.mac)},
                                {QStringLiteral("firmware"), node.firmware}},
                               {dotted_ipv4(found.address), node.short_name, node.long_name, node_universes_text(universes, true),
                                mac_text(node.mac), QString::number(node.firmware)}});
        }
        print(entries, QStringLiteral("No Art-Net node answered"));
        return listened(!entries.empty());
    }

    // Listens to sACN universe discovery and lists the sources that announced themselves.
    int list_sources()
    {
        // The monitor's own lines are dropped, as they would mix with the listing on stdout; the
        // shared port warning is fetched and printed separately below.
        Monitor listening(platform_, [](const QString&, bool) {});
        try {
            listening.start_discovery(via_address());
        } catch (const DMXError& error) {
            return fail_command(MONITOR_START_ERROR + error.message(), error.kind());
        }
        if (const std::optional<QString> shared = listening.shared_port_warning())
            io_.err(*shared);
        // The start is kept apart from the deadline so that the empty message can give the time
        // really spent listening, which is shorter than the wait asked when the run is
        // interrupted.
        const auto start = io_.now();
        const auto end = start + args_.wait.value_or(SOURCES_WAIT);
        for (auto now = io_.now(); now < end && stop_ == Interruption::None; now = io_.now())
            stop_ = io_.wait(std::chrono::ceil<milliseconds>(end - now));
        std::vector<Entry> entries;
        for (const auto& [cid, source] : listening.announcers())
            entries.push_back({{{QStringLiteral("name"), source.name},
                                {QStringLiteral("address"), dotted_ipv4(source.address)},
                                {QStringLiteral("cid"), cid_text(cid)},
                                {QStringLiteral("universes"), json_numbers(source.universes)}},
                               {source.name, dotted_ipv4(source.address), cid_text(cid), text_numbers(source.universes)}});
        print(entries, QStringLiteral("No sACN source announced itself in ") + seconds_text(io_.now() - start));
        return listened(!entries.empty());
    }

    // Lists the universes of the OLA daemon: number and name, tab-separated, or as JSON.
    int list_universes()
    {
        std::vector<OlaUniverse> universes;
        QString why;
        const std::optional<OlaServer> server = ola_server(why);
        // No server has two meanings, told apart by why: text in it is a failure to report, while
        // an empty one means the search was interrupted, and stop_ holds the status. The check
        // must also come before server is dereferenced below.
        if (!server)
            return why.isEmpty() ? static_cast<int>(stop_) : fail_command(OLA_LIST_ERROR + why, ErrorKind::NotFound);
        try {
            universes = fetch_ola_universes(platform_.connect_ola, *server);
        } catch (const DMXError& error) {
            return fail_command(OLA_LIST_ERROR + error.message(), error.kind());
        }
        std::vector<Entry> entries;
        for (const OlaUniverse& universe : universes)
            entries.push_back({{{QStringLiteral("universe"), universe.id}, {QStringLiteral("name"), universe.name}},
                               {QString::number(universe.id), universe.name}});
        print(entries, QStringLiteral("OLA has no universe: patch a port to one in OLA first"));
        // A daemon that answered with no universes is a success; the hint on stderr is the only
        // difference in text mode.
        return EXIT_DONE;
    }
};

} // namespace

int run_listing(const CheckArguments& arguments, const Platform& platform, const CheckIo& io)
{
    return Listing(arguments, platform, io).run();
}
