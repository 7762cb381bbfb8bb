#pragma once
// RDM through a running OLA daemon: its discovery and its GET and SET, for whatever interface OLA
// drives on the universe (its own checks of each answer done there). OLA builds only: elsewhere
// open_ola_rdm says the build has no OLA.

#include <memory>

#include "drivers/OlaDriver.h"
#include "rdm/RdmTransport.h"

// How long OLA may take over a discovery: a line of a hundred fixtures takes seconds.
inline constexpr std::chrono::milliseconds OLA_DISCOVERY_LIMIT{60000};

// Connects to `server` for RDM on `universe`. Throws DMXError as the OLA output does: "OLA daemon
// not running on …".
std::unique_ptr<RdmTransport> open_ola_rdm(const OlaServer& server, int universe);
