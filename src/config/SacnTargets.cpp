#include "SacnTargets.h"

#include <algorithm>

#include "OutputModes.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"

QString sacn_target_text(const SacnDestination& destination)
{
    if (destination.unicast)
        return dotted_ipv4(*destination.unicast);
    if (destination.via)
        return QString::fromLatin1(SACN_MULTICAST_VIA) + dotted_ipv4(*destination.via);
    return QString::fromLatin1(SACN_MULTICAST);
}

QStringList sacn_target_list(NetworkInterfaces* interfaces)
{
    QStringList targets{QString::fromLatin1(SACN_MULTICAST)};
    if (!interfaces)
        return targets;
    for (const Ipv4Interface& card : interfaces->ipv4_interfaces()) {
        if (!multicast_card(card))
            continue;
        const QString entry = sacn_target_text({std::nullopt, card.address});
        if (!targets.contains(entry))
            targets << entry;
    }
    return targets;
}

SacnDestination read_sacn_target(const QString& text, NetworkInterfaces* interfaces)
{
    const QString target = text.trimmed();
    if (target.compare(QLatin1String(SACN_MULTICAST), Qt::CaseInsensitive) == 0)
        return {};
    const QString via_prefix = QString::fromLatin1(SACN_MULTICAST_VIA);
    // The prefix ends in a blank that trimming removes, so "Multicast via" with no address falls
    // through and is refused as a target below.
    if (target.startsWith(via_prefix, Qt::CaseInsensitive)) {
        const QString via = target.mid(via_prefix.size()).trimmed();
        const auto address = parse_dotted_ipv4(via);
        if (!address)
            throw DMXError(QStringLiteral("\"%1\" is not an IPv4 address").arg(via));
        if (!own_card(interfaces, *address))
            throw DMXError(QStringLiteral("%1 is not an address of this machine").arg(via));
        return {std::nullopt, address};
    }
    const auto address = parse_dotted_ipv4(target);
    if (!address)
        throw DMXError(QStringLiteral("sACN target \"%1\" is not an IPv4 address").arg(text));
    return {address, std::nullopt};
}
