#include "RdmLine.h"

#include "core/DMXError.h"
#include "drivers/OlaDriver.h"
#include "rdm/ArtNetRdm.h"
#include "rdm/EnttecProRdm.h"
#include "rdm/OlaRdm.h"

const QString RDM_LINES = QStringLiteral("RDM goes over OLA, Art-Net or an Enttec DMX USB Pro");

QString carries_no_rdm(const QString& what) { return what + QStringLiteral(" carries no RDM"); }

namespace {

[[noreturn]] void refuse(const QString& what) { throw DMXError(carries_no_rdm(what) + QStringLiteral(": ") + RDM_LINES); }

} // namespace

RdmLinePlan plan_rdm_line(const RdmOutput& output, const Platform& platform)
{
    RdmLinePlan plan;
    switch (output.kind) {
    case OutputKind::Ola: {
        const std::optional<int> universe = output.ola.universe;
        plan.name = universe ? ola_rdm_line_name(*universe) : QStringLiteral("OLA");
        plan.open = [connect = platform.connect_ola, server = output.ola.server, universe]() -> std::unique_ptr<RdmTransport> {
            if (universe)
                return open_ola_rdm(connect, server, *universe);
            const std::vector<OlaUniverse> universes = fetch_ola_universes(connect, server);
            if (universes.empty())
                throw DMXError(QStringLiteral("OLA has no universe"));
            return open_ola_rdm(connect, server, universes.front().id);
        };
        return plan;
    }
    case OutputKind::ArtNet: {
        if (output.monitoring)
            throw DMXError(QStringLiteral("RDM: the monitor is listening on Art-Net's port; choose Send first"));
        plan.name = QStringLiteral("Art-Net %1, universe %2").arg(output.artnet.target).arg(output.artnet.universe);
        plan.open = [&platform, choice = output.artnet] { return open_artnet_rdm(platform, choice.target, choice.universe); };
        plan.lends_artnet_port = true;
        return plan;
    }
    case OutputKind::Sacn:
        refuse(QStringLiteral("sACN"));
    case OutputKind::UsbCom:
        break;
    }
    if (!output.device)
        throw DMXError(QStringLiteral("RDM: choose an interface first"));
    if (output.device->type != DeviceKind::Serial)
        refuse(QStringLiteral("A uDMX"));
    if (const DriverMode& mode = driver_mode(output.mode); !mode.carries_rdm)
        refuse(QLatin1String(mode.console));
    if (!platform.has_serial())
        throw DMXError(QStringLiteral("this build has no serial-port support"));
    if (output.monitoring)
        throw DMXError(QStringLiteral("RDM: the Enttec Pro is reading its input; choose Send first"));
    plan.name = enttec_pro_rdm_line_name(output.device->port);
    plan.open = [make = platform.make_serial_port, port = output.device->port] { return open_enttec_pro_rdm(make, port); };
    plan.takes_the_port = true;
    return plan;
}
