/*
 * Builds the list of Art-Net targets from fixed entries and the usable cards, and takes the bare
 * address back out of a chosen entry.
 */
#include "ArtNetTargets.h"

#include <bit>

#include "OutputModes.h"
#include "core/Ipv4.h"

QStringList get_local_ips(NetworkInterfaces* cards)
{
    QStringList ips{QString::fromLatin1(DEFAULT_ARTNET_TARGET), QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.255")};
    QStringList broadcasts{ips};
    for (const Ipv4Interface& card : usable_cards(cards)) {
        const QString broadcast = dotted_ipv4(directed_broadcast(card));
        if (broadcasts.contains(broadcast))
            continue;
        broadcasts << broadcast;
        ips << QStringLiteral("%1 (%2, %3/%4)").arg(broadcast, card.name, dotted_ipv4(card.address)).arg(std::popcount(card.netmask));
    }
    return ips;
}

QString artnet_target_address(const QString& entry)
{
    // An entry of the list: the address, then a blank and a label; nothing typed holds a blank.
    const QString text = entry.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0 && looks_dotted(text.left(blank)) &&
        (text.mid(blank + 1).startsWith(QLatin1Char('(')) || text.mid(blank + 1).startsWith(QChar(0x2014))))
        return text.left(blank);
    return text;
}
