#include "OutputConfig.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "drivers/ArtNetDiscovery.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/SacnDriver.h"
#include "drivers/UDMXDriver.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "platform/SourceIdentity.h"

namespace {

constexpr long long WHOLE_LIMIT = 1LL << 62;

// Beyond the range of int only the Port-Address bits reach the wire (universe - 1, low 16 bits);
// keep those, so that any number the operator types gives the bytes it would give in full.
int wire_universe(long double whole)
{
    if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
        return static_cast<int>(whole);
    if (whole < 0)
        return 0;
    const long remainder = static_cast<long>(std::fmod(whole, 65536.0L)); // exact
    return static_cast<int>((remainder + 65535) % 65536) + 1;
}

// (digits - 1) mod 65536 + 1 for a decimal number of any length.
int wire_universe_of_digits(const QString& digits)
{
    long remainder = 0;
    for (const QChar digit : digits)
        remainder = (remainder * 10 + digit.digitValue()) % 65536;
    return static_cast<int>((remainder + 65535) % 65536) + 1;
}

int read_sacn_universe(const QString& text)
{
    bool ok = false;
    const int universe = text.trimmed().toInt(&ok);
    if (!ok || universe < SACN_MIN_UNIVERSE || universe > SACN_MAX_UNIVERSE)
        throw DMXError(QStringLiteral("sACN universe must be a whole number from 1 to 63999, not \"%1\"").arg(text));
    return universe;
}

// SACN_MULTICAST; SACN_MULTICAST_VIA and an address of one of `interfaces`; or a receiver's address.
SacnDestination read_sacn_target(const QString& text, NetworkInterfaces* interfaces)
{
    const QString target = text.trimmed();
    if (target.compare(QLatin1String(SACN_MULTICAST), Qt::CaseInsensitive) == 0)
        return {};
    const QString via_prefix = QString::fromLatin1(SACN_MULTICAST_VIA);
    if (target.startsWith(via_prefix, Qt::CaseInsensitive)) {
        const QString via = target.mid(via_prefix.size()).trimmed();
        const auto address = parse_dotted_ipv4(via);
        if (!address)
            throw DMXError(QStringLiteral("\"%1\" is not an IPv4 address").arg(via));
        const std::vector<Ipv4Interface> table = interfaces ? interfaces->ipv4_interfaces() : std::vector<Ipv4Interface>{};
        if (std::none_of(table.begin(), table.end(), [&](const Ipv4Interface& i) { return i.address == *address; }))
            throw DMXError(QStringLiteral("%1 is not an address of this machine").arg(via));
        return {std::nullopt, address};
    }
    const auto address = parse_dotted_ipv4(target);
    if (!address)
        throw DMXError(QStringLiteral("sACN target \"%1\" is not an IPv4 address").arg(text));
    return {address, std::nullopt};
}

const DetectedDevice* with_identity(const std::vector<DetectedDevice>& devices, const QString& identity)
{
    if (identity.isEmpty())
        return nullptr;
    for (const DetectedDevice& device : devices)
        if (device.identity == identity)
            return &device;
    return nullptr;
}

bool is_udmx(const DetectedDevice& device) { return device.type == QLatin1String(DEVICE_UDMX); }

// `chosen` among `devices`: by its identity; one that the listing never knew (a port named by hand),
// by its port's name.
const DetectedDevice* match_of(const std::vector<DetectedDevice>& devices, const DetectedDevice& chosen)
{
    if (!chosen.identity.isEmpty())
        return with_identity(devices, chosen.identity);
    for (const DetectedDevice& device : devices)
        if (device.port == chosen.port && device.type == chosen.type)
            return &device;
    return nullptr;
}

} // namespace

OutputConfig::OutputConfig(ChannelControl& control, const Platform& platform, LogSink log)
    : control_(control), platform_(platform), log_(std::move(log))
{
}

UniverseNumber OutputConfig::read_universe(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression integer(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    if (const auto match = integer.match(trimmed); match.hasMatch()) {
        const bool negative = match.captured(1) == QLatin1String("-");
        const QString digits = match.captured(2);
        const bool zero = digits == QLatin1String("0");
        const QString shown = (negative && !zero ? QStringLiteral("-") : QString()) + digits;
        bool fits = false;
        const int value = shown.toInt(&fits);
        if (fits)
            return {value, shown, value};
        return {negative ? 0 : wire_universe_of_digits(digits), shown, negative ? -WHOLE_LIMIT : WHOLE_LIMIT};
    }
    bool is_number = false;
    const double number = trimmed.toDouble(&is_number);
    if (!is_number || std::isnan(number))
        throw DMXError(QStringLiteral("expected floating-point number but got \"%1\"").arg(text));
    if (std::isinf(number))
        throw DMXError(QStringLiteral("cannot convert float infinity to integer"));
    const long double whole = std::trunc(static_cast<long double>(number));
    return {wire_universe(whole), QString::number(static_cast<double>(whole), 'f', 0),
            static_cast<long long>(std::clamp<long double>(whole, -WHOLE_LIMIT, WHOLE_LIMIT))};
}

QStringList OutputConfig::get_local_ips(NetworkInterfaces* cards)
{
    QStringList ips{QString::fromLatin1(DEFAULT_ARTNET_TARGET), QStringLiteral("127.0.0.1"),
                    QStringLiteral("255.255.255.255")};
    if (!cards)
        return ips;
    QStringList broadcasts{ips};
    for (const Ipv4Interface& card : cards->ipv4_interfaces()) {
        if (!card.up || card.loopback)
            continue;
        const QString broadcast = dotted_ipv4(directed_broadcast(card));
        if (broadcasts.contains(broadcast))
            continue;
        broadcasts << broadcast;
        ips << QStringLiteral("%1 (%2, %3/%4)")
                   .arg(broadcast, card.name, dotted_ipv4(card.address))
                   .arg(std::popcount(card.netmask));
    }
    return ips;
}

QString OutputConfig::artnet_target_address(const QString& entry)
{
    // An entry of the list: the address, then a blank and a label; nothing typed holds a blank.
    const QString text = entry.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0 && looks_dotted(text.left(blank)) &&
        (text.mid(blank + 1).startsWith(QLatin1Char('(')) || text.mid(blank + 1).startsWith(QChar(0x2014))))
        return text.left(blank);
    return text;
}

QStringList OutputConfig::artnet_node_entries() const
{
    QStringList entries;
    if (discovery_)
        for (const FoundNode& found : discovery_->nodes())
            entries << node_entry(found);
    return entries;
}

bool OutputConfig::on_artnet_entry_chosen()
{
    if (!discovery_)
        return false;
    for (const FoundNode& found : discovery_->nodes()) {
        if (node_entry(found) != artnet_ip.trimmed() || found.node.universes.size() != 1)
            continue;
        const QString number = QString::number(found.node.universes.first());
        if (universe == number)
            return false;
        universe = number;
        return true;
    }
    return false;
}

void OutputConfig::update_discovery()
{
    if (!find_nodes || main_category != QLatin1String(MODE_ARTNET) || !platform_.open_datagram_listener) {
        if (discovery_)
            discovery_->stop();
        return;
    }
    if (!discovery_) {
        discovery_ = std::make_unique<ArtNetDiscovery>(platform_);
        discovery_->on_node_found = [this](const FoundNode& found) { log_("Art-Net node found: " + node_description(found), false); };
        discovery_->on_nodes_changed = [this] {
            if (artnet_nodes_changed)
                artnet_nodes_changed();
        };
    }
    if (discovery_->running())
        return;
    try {
        discovery_->start();
    } catch (const DMXError&) {
        // Another program holds Art-Net's port alone: frames still go out, nodes are not listed.
        return;
    }
    if (discovery_->port_shared() && !said_port_shared_) {
        said_port_shared_ = true;
        log_(QString::fromLatin1(ARTNET_PORT_SHARED), false);
    }
}

void OutputConfig::apply_driver_config()
{
    chosen_missing_ = false;
    control_.close_driver();
    update_discovery();
    try {
        if (main_category == QLatin1String(MODE_ARTNET))
            apply_artnet();
        else if (main_category == QLatin1String(MODE_USB_DMX))
            apply_usb();
        else if (main_category == QLatin1String(MODE_SACN))
            apply_sacn();
    } catch (const std::exception& error) {
        log_("Error initializing controller: " + error_message(error), true);
    }
    update_polling();
}

void OutputConfig::apply_artnet()
{
    const QString address = artnet_target_address(artnet_ip);
    const UniverseNumber number = read_universe(universe);
    auto driver = std::make_unique<ArtNetDriver>(platform_.open_datagram_socket, platform_.resolver, address, number.wire);
    driver->cards = platform_.interfaces;
    ArtNetDriver& artnet = *driver;
    control_.driver = std::move(driver);
    artnet.open();
    const QString enabled = QStringLiteral("Art-Net enabled on %1 (Universe %2)").arg(address, number.shown);
    if (!artnet.target.pending()) {
        log_(enabled, false);
        return;
    }
    // A host name: the line comes when the resolver answers; the window goes on meanwhile.
    artnet.target.on_first_answer = [log = log_, enabled](const QString& error) {
        if (error.isEmpty())
            log(enabled, false);
        else
            log("Error initializing controller: " + error, true);
    };
}

bool OutputConfig::output_pending() const
{
    const auto* artnet = dynamic_cast<const ArtNetDriver*>(control_.driver.get());
    return artnet && artnet->target.pending();
}

void OutputConfig::choose_artnet(const QString& target, const QString& universe_text)
{
    main_category = MODE_ARTNET;
    artnet_ip = target;
    universe = universe_text;
    apply_driver_config();
}

void OutputConfig::choose_device(const DetectedDevice& given, const QString& driver_mode)
{
    main_category = MODE_USB_DMX;
    DetectedDevice device = given;
    if (device.identity.isEmpty() && device.type == QLatin1String(DEVICE_SERIAL)) {
        // A port named by hand: the interface behind it, if the listing knows the port.
        for (const DetectedDevice& listed : scan_usb_dmx_devices())
            if (listed.port == device.port)
                device.identity = listed.identity;
    }
    const auto known = std::find_if(detected_devices.begin(), detected_devices.end(),
                                    [&](const DetectedDevice& d) { return d.label == device.label; });
    if (known == detected_devices.end())
        detected_devices.push_back(device);
    else
        *known = device;
    selected_usb_device = device.label;
    take_mode(device, driver_mode);
    show_usb_settings();
    apply_driver_config();
}

void OutputConfig::on_universe_change()
{
    auto* artnet = dynamic_cast<ArtNetDriver*>(control_.driver.get());
    if (!artnet)
        return;
    try {
        artnet->universe = read_universe(universe).wire;
    } catch (const DMXError&) {
        // A step always leaves a number in the box; nothing to change otherwise.
    }
}

// --- sACN ------------------------------------------------------------------------------------

QStringList OutputConfig::sacn_targets() const
{
    QStringList targets{QString::fromLatin1(SACN_MULTICAST)};
    if (!platform_.interfaces)
        return targets;
    for (const Ipv4Interface& card : platform_.interfaces->ipv4_interfaces()) {
        if (!card.up)
            continue;
        const QString entry = QString::fromLatin1(SACN_MULTICAST_VIA) + dotted_ipv4(card.address);
        if (!targets.contains(entry))
            targets << entry;
    }
    return targets;
}

void OutputConfig::apply_sacn()
{
    const int number = read_sacn_universe(sacn_universe);
    const SacnDestination destination = read_sacn_target(sacn_target, platform_.interfaces.get());
    SacnSource source{platform_.source_cid, QString::fromLatin1(SOURCE_PROGRAM)};
    try {
        if (platform_.host_info)
            source.name += QStringLiteral(" (%1)").arg(platform_.host_info->host_name());
    } catch (const DMXError&) {
        // A host without a name: the program's name alone.
    }
    auto driver = std::make_unique<SacnDriver>(platform_.open_datagram_socket, source, destination, number, sacn_priority);
    SacnDriver& sacn = *driver;
    control_.driver = std::move(driver);
    sacn.open();
    log_(sacn_enabled_line(sacn), false);
}

// "sACN enabled on multicast 239.255.0.1 via 10.0.0.2 (Universe 1)", "sACN enabled on 10.0.0.5 (Universe 1)"
QString OutputConfig::sacn_enabled_line(const SacnDriver& driver) const
{
    const SacnDestination& to = driver.destination();
    QString where = dotted_ipv4(driver.address());
    if (!to.unicast) {
        where = QStringLiteral("multicast ") + where;
        if (to.via)
            where += QStringLiteral(" via ") + dotted_ipv4(*to.via);
    }
    QString universe = QStringLiteral("Universe %1").arg(driver.universe());
    if (sacn_priority != SACN_DEFAULT_PRIORITY)
        universe += QStringLiteral(", Priority %1").arg(sacn_priority);
    return QStringLiteral("sACN enabled on %1 (%2)").arg(where, universe);
}

void OutputConfig::choose_sacn(const QString& target, const QString& universe_text, int priority)
{
    main_category = MODE_SACN;
    sacn_target = target;
    sacn_universe = universe_text;
    sacn_priority = priority;
    apply_driver_config();
}

void OutputConfig::on_sacn_universe_change()
{
    auto* sacn = dynamic_cast<SacnDriver*>(control_.driver.get());
    if (!sacn)
        return;
    int number = 0;
    try {
        number = read_sacn_universe(sacn_universe);
    } catch (const DMXError&) {
        return; // a step always leaves a number in the box
    }
    if (number == sacn->universe())
        return;
    sacn->set_universe(number);
    log_(sacn_enabled_line(*sacn), false);
    control_.send_current_frame();
}

// --- USB / COM -------------------------------------------------------------------------------

std::vector<DetectedDevice> OutputConfig::scan_usb_dmx_devices() { return scan_usb_dmx_devices(log_); }

std::vector<DetectedDevice> OutputConfig::scan_usb_dmx_devices(const LogSink& log)
{
    return ::scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                  platform_.has_usb() ? platform_.usb.get() : nullptr, log);
}

const DetectedDevice* OutputConfig::chosen_device() const
{
    for (const DetectedDevice& device : detected_devices)
        if (device.label == selected_usb_device)
            return &device;
    return nullptr;
}

void OutputConfig::show_usb_settings()
{
    update_polling();
    if (usb_settings_changed)
        usb_settings_changed();
}

void OutputConfig::refresh_usb_devices(bool initial)
{
    std::vector<DetectedDevice> found = scan_usb_dmx_devices();
    const std::size_t count = found.size();
    const auto refreshed = [&] {
        if (!initial)
            log_(QStringLiteral("Devices refreshed: %1 device(s) found").arg(count), false);
    };
    const DetectedDevice* chosen = chosen_device();
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    if (chosen_missing_ && main_category == QLatin1String(MODE_USB_DMX)) {
        // The chosen interface is away: found again, it is reopened; else it stays chosen, quietly.
        follow_interfaces(std::move(found));
        refreshed();
        return;
    }
    set_device_list(std::move(found));
    if (detected_devices.empty()) {
        selected_usb_device = device_entries.first();
        show_usb_settings();
        apply_driver_config();
        if (!initial)
            log_(QStringLiteral("No USB DMX devices found. Connect hardware and click \u21BB Refresh"), false);
        return;
    }
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        // The same interface, maybe under another name: the mode in use stays.
        selected_usb_device = same->label;
        show_usb_settings();
        apply_driver_config();
    } else {
        selected_usb_device = device_entries.first();
        on_usb_device_selected();
    }
    refreshed();
}

void OutputConfig::take_mode(const DetectedDevice& device, const QString& driver_mode)
{
    driver_list_enabled = device.type != QLatin1String(DEVICE_UDMX);
    selected_driver = driver_list_enabled ? driver_mode : QString::fromLatin1(DRIVER_UDMX);
}

void OutputConfig::on_usb_device_selected()
{
    if (const DetectedDevice* device = chosen_device())
        take_mode(*device, device->suggested_driver);
    show_usb_settings();
    apply_driver_config();
}

QString OutputConfig::usb_output_name(const DetectedDevice& device, const QString& mode)
{
    if (device.type == QLatin1String(DEVICE_UDMX) || mode == QLatin1String(DRIVER_UDMX))
        return QStringLiteral("uDMX (Anyma)");
    if (mode == QLatin1String(DRIVER_ENTTEC_PRO))
        return QStringLiteral("Enttec DMX USB Pro");
    if (mode == QLatin1String(DRIVER_OPENDMX))
        return QStringLiteral("Open DMX FTDI");
    if (mode == QLatin1String(DRIVER_SERIAL_GENERIC))
        return QStringLiteral("Generic Serial COM");
    return {};
}

std::unique_ptr<BaseDMXDriver> OutputConfig::usb_driver(const DetectedDevice& device, const QString& mode, QString& name) const
{
    name = usb_output_name(device, mode);
    if (device.type == QLatin1String(DEVICE_UDMX) || mode == QLatin1String(DRIVER_UDMX))
        return std::make_unique<UDMXDriver>(platform_.usb);
    const bool serial_mode = mode == QLatin1String(DRIVER_ENTTEC_PRO) || mode == QLatin1String(DRIVER_OPENDMX) ||
                             mode == QLatin1String(DRIVER_SERIAL_GENERIC);
    if (serial_mode && !platform_.make_serial_port)
        throw DMXError("serial ports are not available on this system");
    if (mode == QLatin1String(DRIVER_ENTTEC_PRO))
        return std::make_unique<EnttecProDriver>(platform_.make_serial_port, device.port);
    if (mode == QLatin1String(DRIVER_OPENDMX))
        return std::make_unique<OpenDMXDriver>(platform_.make_serial_port, device.port);
    if (mode == QLatin1String(DRIVER_SERIAL_GENERIC))
        return std::make_unique<GenericCOMDriver>(platform_.make_serial_port, device.port);
    return nullptr;
}

void OutputConfig::apply_usb()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        log_(QStringLiteral("No USB DMX device selected"), false);
        return;
    }
    open_usb(*device);
}

void OutputConfig::open_usb(const DetectedDevice& device)
{
    QString name;
    control_.driver = usb_driver(device, selected_driver, name);
    if (!control_.driver) {
        log_("Unknown driver mode: " + selected_driver, true);
        return;
    }
    control_.driver->open();
    if (const auto* udmx = dynamic_cast<const UDMXDriver*>(control_.driver.get())) {
        log_(QStringLiteral("uDMX (Anyma) connected successfully via Native USB"), false);
        // Found but not to be opened (most often: no access right): said now, not at the first level.
        if (udmx->open_error())
            log_("Error initializing controller: " + *udmx->open_error(), true);
        return;
    }
    log_(QStringLiteral("%1 connected on %2").arg(name, device.port), false);
}

// --- Interfaces plugged in and pulled out ----------------------------------------------------

void OutputConfig::set_device_list(std::vector<DetectedDevice> devices)
{
    detected_devices = std::move(devices);
    device_entries.clear();
    for (const DetectedDevice& device : detected_devices)
        device_entries << device.label;
    if (device_entries.isEmpty())
        device_entries << QString::fromUtf8(NO_DEVICE_PLACEHOLDER);
}

// The channel control may be gone already (its owner closes its output itself).
OutputConfig::~OutputConfig() { go_quiet(); }

void OutputConfig::go_quiet()
{
    artnet_nodes_changed = nullptr;
    usb_settings_changed = nullptr;
    log_ = [](const QString&, bool) {};
    discovery_.reset(); // quietly: it tells nobody
    if (poll_)
        poll_->stop();
    if (watcher_)
        watcher_->stop();
    watcher_.reset();
}

void OutputConfig::shut_down()
{
    go_quiet();
    control_.on_output_gone = nullptr;
    control_.close_driver();
}

void OutputConfig::start_following(std::shared_ptr<DeviceWatcher> watcher)
{
    if (!poll_) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(DEVICE_POLL_INTERVAL);
        poll_->callOnTimeout([this] { follow_interfaces(); });
        control_.on_output_gone = [this] { mark_chosen_missing(); };
    }
    watcher_ = std::move(watcher);
    if (watcher_)
        watcher_->start([this] { follow_interfaces(); });
    update_polling();
}

bool OutputConfig::waiting_for_device() const
{
    return chosen_missing_ || device_entries == QStringList{QString::fromUtf8(NO_DEVICE_PLACEHOLDER)};
}

void OutputConfig::update_polling()
{
    if (!poll_)
        return;
    if (!waiting_for_device())
        poll_->stop();
    else if (!poll_->isActive())
        poll_->start();
}

// The frame that found the interface gone has said so; the list says it too from now on.
void OutputConfig::mark_chosen_missing()
{
    if (chosen_missing_)
        return;
    for (DetectedDevice& device : detected_devices) {
        if (device.label != selected_usb_device)
            continue;
        chosen_missing_ = true;
        device.label += QString::fromLatin1(MISSING_MARK);
        selected_usb_device = device.label;
        set_device_list(std::move(detected_devices));
        show_usb_settings();
        return;
    }
}

// Opens `found`, the chosen interface back under whatever name, in the mode it had; the current
// levels go out at once. A device that cannot be opened yet (its rights not set this early) stays
// missing, without a word, for the next scan.
bool OutputConfig::reopen_chosen(const DetectedDevice& found)
{
    control_.close_driver();
    QString name;
    try {
        control_.driver = usb_driver(found, selected_driver, name);
        if (!control_.driver)
            return false;
        control_.driver->open();
        if (const auto* udmx = dynamic_cast<const UDMXDriver*>(control_.driver.get()); udmx && udmx->open_error())
            throw DMXError(*udmx->open_error());
    } catch (const std::exception&) {
        control_.output_gone();
        return false;
    }
    chosen_missing_ = false;
    selected_usb_device = found.label;
    log_(is_udmx(found) ? name + QStringLiteral(" reconnected via Native USB")
                        : QStringLiteral("%1 reconnected on %2").arg(name, found.port),
         false);
    control_.send_current_frame();
    return true;
}

void OutputConfig::follow_interfaces() { follow_interfaces(scan_usb_dmx_devices([](const QString&, bool) {})); }

void OutputConfig::follow_interfaces(std::vector<DetectedDevice> found)
{
    const bool usb_output = main_category == QLatin1String(MODE_USB_DMX);
    const DetectedDevice* chosen = chosen_device();
    const DetectedDevice* back = chosen ? match_of(found, *chosen) : nullptr;
    // A port named by hand that the listing does not show cannot be seen leaving it.
    const bool pulled = chosen && !back && !chosen->identity.isEmpty();
    const bool renamed = chosen && back && back->port != chosen->port;

    if (usb_output && chosen && (chosen_missing_ || pulled || renamed)) {
        if (!chosen_missing_) {
            // Pulled out before any frame found it gone: let go of its port now, and say so once.
            const QString name = usb_output_name(*chosen, selected_driver);
            control_.output_gone();
            log_(is_udmx(*chosen) ? name + QStringLiteral(" disconnected")
                                  : QStringLiteral("%1 disconnected from %2").arg(name, chosen->port),
                 true);
            mark_chosen_missing();
            chosen = chosen_device();
        }
        const DetectedDevice missing = *chosen;
        if (back) {
            const DetectedDevice device = *back;
            set_device_list(found);
            selected_usb_device = device.label;
            if (reopen_chosen(device)) {
                show_usb_settings();
                return;
            }
        }
        // Still away: it stays chosen, first in the list, marked missing.
        found.insert(found.begin(), missing);
        selected_usb_device = missing.label;
        set_device_list(std::move(found));
        show_usb_settings();
        return;
    }

    const bool was_empty = waiting_for_device();
    if (chosen && !back && chosen->identity.isEmpty())
        found.insert(found.begin(), *chosen); // named by hand: it stays
    const std::optional<DetectedDevice> kept = chosen ? std::optional<DetectedDevice>(*chosen) : std::nullopt;
    set_device_list(std::move(found));
    if (const DetectedDevice* same = kept ? match_of(detected_devices, *kept) : nullptr) {
        selected_usb_device = same->label;
        show_usb_settings();
        return;
    }
    // Nothing chosen any more: the first interface, as the start-up scan would take it.
    selected_usb_device = device_entries.first();
    if (const DetectedDevice* first = chosen_device())
        take_mode(*first, first->suggested_driver);
    show_usb_settings();
    if (usb_output && was_empty && !detected_devices.empty())
        apply_driver_config();
}
