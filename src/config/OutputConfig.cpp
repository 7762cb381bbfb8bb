#include "OutputConfig.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "drivers/ArtNetDriver.h"
#include "platform/DMXError.h"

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
            log_(QStringLiteral("No USB DMX device selected"), false);
    } catch (const std::exception& error) {
        log_("Error initializing controller: " + error_message(error), true);
    }
}

void OutputConfig::apply_artnet()
{
    const QString address = artnet_ip.trimmed();
    const UniverseNumber number = read_universe(universe);
    control_.driver = std::make_unique<ArtNetDriver>(platform_.open_datagram_socket, address, number.wire);
    control_.driver->open();
    log_(QStringLiteral("Art-Net enabled on %1 (Universe %2)").arg(address, number.shown), false);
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
