// The parts of the OLA output that every build has: the server address and the universe entries.

#include "OlaDriver.h"

#include <QRegularExpression>

#include "core/Ipv4.h"

std::optional<OlaServer> parse_ola_server(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    OlaServer server;
    QString host = colon < 0 ? trimmed : trimmed.left(colon);
    if (colon >= 0) {
        bool ok = false;
        const uint port = trimmed.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        server.port = static_cast<std::uint16_t>(port);
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    if (const std::optional<std::uint32_t> address = parse_dotted_ipv4(host)) {
        server.host = dotted_ipv4(*address);
        return server;
    }
    // A host name, looked up by whoever connects: letters, digits, dots and hyphens, with a letter
    // (digits and dots alone are an address that did not read).
    static const QRegularExpression name(QStringLiteral("^(?=.*[A-Za-z])[A-Za-z0-9.-]+$"));
    if (!name.match(host).hasMatch())
        return std::nullopt;
    server.host = host;
    return server;
}

QString ola_universe_entry(const OlaUniverse& universe)
{
    if (universe.name.isEmpty())
        return QString::number(universe.id);
    return QStringLiteral("%1 \u2014 %2").arg(universe.id).arg(universe.name);
}

bool ola_supported()
{
#ifdef TESTER_DMX_HAS_OLA
    return true;
#else
    return false;
#endif
}
