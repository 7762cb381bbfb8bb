/*
 * Lists the machine's IPv4 addresses, one row per address, so a card with two addresses gives two
 * rows. The Windows build walks the adapter list and fills in the link speed with each row; the
 * other build walks getifaddrs and leaves the speed out, and link_speed reads it for one card by
 * its name. Addresses and netmasks are turned to host byte order on both paths. When the system
 * refuses the list, the table comes back empty and nothing is thrown.
 */
#include "SystemNetworkInterfaces.h"

#include <QFile>

#ifdef _WIN32
#include <winsock2.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>
#include <vector>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

#ifdef _WIN32
std::vector<Ipv4Interface> SystemNetworkInterfaces::ipv4_interfaces()
{
    std::vector<Ipv4Interface> table;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into `size`, and the next pass grows the
    // buffer to that. The list can grow between two calls, hence more than one retry.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return table;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
            if (address->sin_family != AF_INET)
                continue;
            const ULONG prefix = unicast->OnLinkPrefixLength;
            // A prefix of 24 gives 1 << 8 = 256, less one 0xFF, inverted 0xFFFFFF00. Prefix 0
            // stands apart because shifting a 32-bit value by 32 is undefined.
            const std::uint32_t netmask = prefix == 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1);
            std::optional<long long> speed;
            // Zero and all ones count as no known speed. The rest is bits per second: 1000000000
            // becomes 1000 Mbit/s.
            if (adapter->TransmitLinkSpeed != 0 && adapter->TransmitLinkSpeed != ~ULONG64(0))
                speed = static_cast<long long>(adapter->TransmitLinkSpeed / 1000000);
            table.push_back({QString::fromWCharArray(adapter->FriendlyName), ntohl(address->sin_addr.s_addr), netmask,
                             adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK, adapter->OperStatus == IfOperStatusUp,
                             int(adapter->IfIndex), speed});
        }
    }
    return table;
}
#else
// The link's speed in Mbit/s as Linux gives it (/sys/class/net/NAME/speed); nothing for a virtual
// card, a card without a link, or a system without the file.
std::optional<long long> SystemNetworkInterfaces::link_speed(const Ipv4Interface& card)
{
    QFile file(QStringLiteral("/sys/class/net/%1/speed").arg(card.name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const long long speed = file.readAll().trimmed().toLongLong(&ok);
    // An empty read or text that is no number clears `ok`; a zero or negative figure is no speed
    // either.
    return ok && speed > 0 ? std::optional<long long>(speed) : std::nullopt;
}

std::vector<Ipv4Interface> SystemNetworkInterfaces::ipv4_interfaces()
{
    std::vector<Ipv4Interface> table;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return table;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry can come without an address, so the pointer is tested before the family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        // Without a netmask the address stands alone, as a /32. The name is copied into the row,
        // which therefore outlives the list freed below.
        table.push_back({QString::fromLocal8Bit(entry->ifa_name), ntohl(address->sin_addr.s_addr),
                         netmask ? ntohl(netmask->sin_addr.s_addr) : 0xFFFFFFFFu, (entry->ifa_flags & IFF_LOOPBACK) != 0,
                         (entry->ifa_flags & IFF_UP) != 0, int(if_nametoindex(entry->ifa_name))});
    }
    freeifaddrs(list);
    return table;
}
#endif
