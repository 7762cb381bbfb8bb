#pragma once
// Which outputs carry RDM, and the line RDM goes over for the output chosen: its name, how its
// transport opens, and what it borrows while it is open. The window and dmxcheck both ask here.

#include <QString>
#include <optional>

#include "config/DeviceDiscovery.h"
#include "config/DriverModes.h"
#include "output/ArtNetOutput.h"
#include "output/OlaOutput.h"
#include "output/OutputKind.h"
#include "platform/Platform.h"
#include "rdm/RdmRunner.h"

// The output RDM is to go over, as the settings hold it.
struct RdmOutput {
    OutputKind kind = OutputKind::UsbCom;
    OlaChoice ola;       // OLA: the daemon, and the universe (nothing: the daemon's first)
    ArtNetChoice artnet; // Art-Net: the node or broadcast address, and the universe
    // USB / COM: the interface chosen (none: nothing chosen) and its driver mode.
    std::optional<DetectedDevice> device;
    DriverModeId mode = DriverModeId::OpenDmx;
    // The output's line is listened to instead (the window's Monitor): RDM waits for Send.
    bool monitoring = false;
};

// The line RDM goes over.
struct RdmLinePlan {
    QString name;          // "OLA universe 1", "Art-Net 10.0.0.5, universe 1", "Enttec Pro on /dev/ttyUSB0"
    RdmRunner::Opener open; // opens the transport, on whichever thread runs RDM
    // The interface's port goes to RDM while it is open: the output lets go of it (an Enttec Pro
    // keeps sending the last frame by itself meanwhile).
    bool takes_the_port = false;
    // Art-Net's port goes to RDM while it is open: node discovery pauses.
    bool lends_artnet_port = false;
};

// What RDM goes over, in the operator's words: "RDM goes over OLA, Art-Net or an Enttec DMX USB Pro".
extern const QString RDM_LINES;
// "sACN carries no RDM", for `what` "sACN"; the rest of the sentence says where it goes.
QString carries_no_rdm(const QString& what);

// Why `output` carries no RDM whatever else is set (sACN, a uDMX, a driver mode without RDM);
// nothing where it does, or will once something is chosen.
std::optional<QString> rdm_never_carried(const RdmOutput& output);
// The line for `output`. Throws DMXError with the sentence to say instead where it carries no RDM
// ("sACN carries no RDM: RDM goes over OLA, …") or cannot yet ("RDM: choose an interface first").
RdmLinePlan plan_rdm_line(const RdmOutput& output, const Platform& platform);
