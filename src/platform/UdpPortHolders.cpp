/*
 * Counts the UDP sockets on a port that belong to other processes, by matching the kernel's socket
 * tables against this process's own descriptors. The inode number is the link between the two: own
 * inodes are gathered first, then table rows carrying one of them are skipped.
 */
#include "UdpPortHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The inodes of this program's own sockets, from the links in /proc/self/fd ("socket:[1234]").
QSet<QByteArray> own_socket_inodes()
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = QFileInfo(fd.symLinkTarget()).fileName(); // "socket:[1234]" for a socket
        // For "socket:[1234]", 13 characters long, this takes 13 - 9 = 4 characters from position
        // 8: "1234".
        if (name.startsWith(QLatin1String("socket:[")) && name.endsWith(QLatin1Char(']')))
            inodes.insert(name.mid(8, name.size() - 9).toLatin1());
    }
    return inodes;
}

} // namespace

std::optional<int> other_udp_port_holders(std::uint16_t port)
{
#ifdef Q_OS_LINUX
    const QSet<QByteArray> own = own_socket_inodes();
    bool read_any = false;
    int others = 0;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        read_any = true;
        file.readLine(); // the heading
        // "  12: 00000000:1936 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 81234 ..."
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // The inode is the tenth field, index 9, so shorter rows are passed over.
            if (fields.size() < 10)
                continue;
            const QByteArray& local = fields[1];
            const qsizetype colon = local.lastIndexOf(':');
            bool ok = false;
            // The port is in hexadecimal: "1936" is 6454.
            const uint local_port = local.mid(colon + 1).toUInt(&ok, 16);
            if (ok && colon > 0 && local_port == port && !own.contains(fields[9]))
                ++others;
        }
    }
    // One readable table is enough for an answer; 0 means no other holder was found, while nullopt
    // means neither table could be read.
    if (read_any)
        return others;
#else
    (void)port;
#endif
    return std::nullopt;
}
