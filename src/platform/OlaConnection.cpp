/*
 * Words the lines that name an OLA daemon; without TESTER_DMX_HAS_OLA it also supplies a connector
 * that throws when called, not when fetched.
 */
#include "OlaConnection.h"

#include "core/DMXError.h"

QString ola_daemon_text(const OlaServer& server) { return QStringLiteral("OLA daemon on %1").arg(server.text()); }

QString ola_gone_away_text(const OlaServer& server) { return ola_daemon_text(server) + QStringLiteral(" has gone away"); }

#ifndef TESTER_DMX_HAS_OLA
OlaConnector machine_ola_connector()
{
    return [](const OlaServer&) -> std::unique_ptr<OlaConnection> { throw DMXError("this build has no OLA support"); };
}
#endif
