#include "OutputConfig.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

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

QStringList OutputConfig::get_local_ips(HostInfo* host)
{
    QStringList ips{QString::fromLatin1(DEFAULT_ARTNET_TARGET), QStringLiteral("127.0.0.1"),
                    QStringLiteral("255.255.255.255")};
    if (!host)
        return ips;
    try {
        for (const QString& address : host->ipv4_addresses(host->host_name())) {
            if (!ips.contains(address))
                ips << address;
            const QStringList parts = address.split(QLatin1Char('.'));
            if (parts.size() == 4) {
                const QString broadcast = QStringList(parts.mid(0, 3)).join(QLatin1Char('.')) + QStringLiteral(".255");
                if (!ips.contains(broadcast))
                    ips << broadcast;
            }
        }
    } catch (...) {
        // Without the host's addresses the defaults are still offered.
    }
    return ips;
}

void OutputConfig::apply_driver_config()
{
    control_.close_driver();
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
}

void OutputConfig::apply_artnet()
{
    const QString address = artnet_ip.trimmed();
    const UniverseNumber number = read_universe(universe);
    auto driver = std::make_unique<ArtNetDriver>(platform_.open_datagram_socket, platform_.resolver, address, number.wire);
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

void OutputConfig::choose_device(const DetectedDevice& device, const QString& driver_mode)
{
    main_category = MODE_USB_DMX;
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
    for (const Ipv4Interface& interface : platform_.interfaces->ipv4_interfaces()) {
        const QString entry = QString::fromLatin1(SACN_MULTICAST_VIA) + dotted_ipv4(interface.address);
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

std::vector<DetectedDevice> OutputConfig::scan_usb_dmx_devices()
{
    return ::scan_usb_dmx_devices(platform_.has_serial() ? platform_.port_lister.get() : nullptr,
                                  platform_.has_usb() ? platform_.usb.get() : nullptr, log_);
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
    if (usb_settings_changed)
        usb_settings_changed();
}

void OutputConfig::refresh_usb_devices(bool initial)
{
    detected_devices = scan_usb_dmx_devices();
    QStringList labels;
    for (const DetectedDevice& device : detected_devices)
        labels << device.label;

    if (labels.isEmpty()) {
        device_entries = QStringList{QString::fromUtf8(NO_DEVICE_PLACEHOLDER)};
        selected_usb_device = device_entries.first();
        show_usb_settings();
        apply_driver_config();
        if (!initial)
            log_(QStringLiteral("No USB DMX devices found. Connect hardware and click \u21BB Refresh"), false);
        return;
    }
    device_entries = labels;
    if (!labels.contains(selected_usb_device)) {
        selected_usb_device = labels.first();
        on_usb_device_selected();
    } else {
        show_usb_settings();
        apply_driver_config();
    }
    if (!initial)
        log_(QStringLiteral("Devices refreshed: %1 device(s) found").arg(detected_devices.size()), false);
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

template <typename Driver>
void OutputConfig::open_serial(const DetectedDevice& device, const char* connected)
{
    if (!platform_.make_serial_port)
        throw DMXError("serial ports are not available on this system");
    control_.driver = std::make_unique<Driver>(platform_.make_serial_port, device.port);
    control_.driver->open();
    log_(QString::fromLatin1(connected) + device.port, false);
}

void OutputConfig::apply_usb()
{
    const DetectedDevice* device = chosen_device();
    if (!device) {
        log_(QStringLiteral("No USB DMX device selected"), false);
        return;
    }
    const QString mode = selected_driver;
    if (device->type == QLatin1String(DEVICE_UDMX) || mode == QLatin1String(DRIVER_UDMX)) {
        control_.driver = std::make_unique<UDMXDriver>(platform_.usb);
        control_.driver->open();
        log_(QStringLiteral("uDMX (Anyma) connected successfully via Native USB"), false);
    } else if (mode == QLatin1String(DRIVER_ENTTEC_PRO)) {
        open_serial<EnttecProDriver>(*device, "Enttec DMX USB Pro connected on ");
    } else if (mode == QLatin1String(DRIVER_OPENDMX)) {
        open_serial<OpenDMXDriver>(*device, "Open DMX FTDI connected on ");
    } else if (mode == QLatin1String(DRIVER_SERIAL_GENERIC)) {
        open_serial<GenericCOMDriver>(*device, "Generic Serial COM connected on ");
    } else {
        log_("Unknown driver mode: " + mode, true);
    }
}
