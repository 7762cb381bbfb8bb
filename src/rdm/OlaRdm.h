#pragma once
// RDM through a running OLA daemon: its discovery and its GET and SET, for whatever interface OLA
// drives on the universe (its own checks of each answer done there), over the platform's OLA
// connection.

#include <memory>

#include "platform/OlaConnection.h"
#include "rdm/RdmTransport.h"

// Connects to `server` through `connect` for RDM on `universe`. Throws DMXError as the OLA output
// does: "OLA daemon not running on …".
// The line's name in lines: "OLA universe 1".
QString ola_rdm_line_name(int universe);
std::unique_ptr<RdmTransport> open_ola_rdm(const OlaConnector& connect, const OlaServer& server, int universe);
