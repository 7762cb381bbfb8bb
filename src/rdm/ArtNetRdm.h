#pragma once
// RDM through an Art-Net node: the node's table of the UIDs on one output port (ArtTodControl
// flush for a full discovery, ArtTodRequest for the table as it stands), then each request as an
// ArtRdm to the node, its answer an ArtRdm back from the node and checked as E1.20 says. Only
// datagrams from the node asked (or, asked at a broadcast address, from a node on this machine's
// networks) and for the Port-Address asked count.
//
// Art-Net's port is listened on as a good neighbour: where another program holds it first, the
// node's answers that are not broadcast go to that program, and the tester says so.

#include <QString>
#include <memory>

#include "platform/Platform.h"
#include "rdm/RdmTransport.h"

// How long a node may take to answer one ArtRdm (its own line's time and the network's).
inline constexpr std::chrono::milliseconds ARTNET_RDM_LIMIT{1500};
// How long a node may take to discover its line and send its table.
inline constexpr std::chrono::milliseconds ARTNET_TOD_LIMIT{10000};

// RDM to the node at `host` (a dotted IPv4 address), its output port of Art-Net universe
// `universe` (from 1); its table is waited for up to `table_limit`. Throws DMXError: a name that is
// no address, Art-Net's port that cannot be listened on. A node that sends no table for that port
// but reports one a universe off is named with it ("the node reports Port-Address 0:0:1, which is
// universe 2 here").
std::unique_ptr<RdmTransport> open_artnet_rdm(const Platform& platform, const QString& host, int universe,
                                              std::chrono::milliseconds table_limit = ARTNET_TOD_LIMIT);
