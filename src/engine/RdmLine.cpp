/*
 * Decides whether an output can carry RDM and builds the plan for opening its line. plan_rdm_line
 * asks rdm_never_carried first and throws the sentence it gives, so the rest deals with outputs
 * that can carry RDM, and refuses those where something is still to be chosen or set otherwise.
 * Making a plan opens nothing: the opener holds copies of the choices and does its work when it is
 * called.
 */
#include "RdmLine.h"

#include "core/DMXError.h"
#include "drivers/OlaDriver.h"
#include "rdm/ArtNetRdm.h"
#include "rdm/EnttecProRdm.h"
#include "rdm/OlaRdm.h"

const QString RDM_LINES = QStringLiteral("RDM goes over OLA, Art-Net or an Enttec DMX USB Pro");

QString carries_no_rdm(const QString& what) { return what + QStringLiteral(" carries no RDM"); }

namespace {

QString refusal(const QString& what) { return carries_no_rdm(what) + QStringLiteral(": ") + RDM_LINES; }

} // namespace

std::optional<QString> rdm_never_carried(const RdmOutput& output)
{
    switch (output.kind) {
    case OutputKind::Sacn:
        return refusal(QStringLiteral("sACN"));
    case OutputKind::UsbCom:
        if (!output.device)
            return std::nullopt; // which interface is still to be chosen
        // The driver mode counts for a serial device alone, so the kind of device is settled
        // before the mode is looked up.
        if (output.device->type != DeviceKind::Serial)
            return refusal(QStringLiteral("A uDMX"));
        if (const DriverMode& mode = driver_mode(output.mode); !mode.carries_rdm)
            return refusal(QLatin1String(mode.console));
        return std::nullopt;
    case OutputKind::ArtNet:
    case OutputKind::Ola:
        return std::nullopt;
    }
    return std::nullopt;
}

RdmLinePlan plan_rdm_line(const RdmOutput& output, const Platform& platform)
{
    if (const std::optional<QString> never = rdm_never_carried(output))
        throw DMXError(*never);
    RdmLinePlan plan;
    switch (output.kind) {
    case OutputKind::Ola: {
        const std::optional<int> universe = output.ola.universe;
        plan.name = universe ? ola_rdm_line_name(*universe) : QStringLiteral("OLA");
        // With no universe named, the daemon is asked when the line opens, not when the plan is
        // made, and the first universe it lists is taken.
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
        // The platform is held by reference and must outlive this opener; the target and universe
        // are copied.
        plan.open = [&platform, choice = output.artnet] { return open_artnet_rdm(platform, choice.target, choice.universe); };
        plan.lends_artnet_port = true;
        return plan;
    }
    case OutputKind::Sacn: // refused above
    case OutputKind::UsbCom:
        break;
    }
    // rdm_never_carried lets a missing device through, so it is caught here, before output.device
    // is read below.
    if (!output.device)
        throw DMXError(QStringLiteral("RDM: choose an interface first"));
    if (!platform.has_serial())
        throw DMXError(QStringLiteral("this build has no serial-port support"));
    if (output.monitoring)
        throw DMXError(QStringLiteral("RDM: the Enttec Pro is reading its input; choose Send first"));
    plan.name = enttec_pro_rdm_line_name(output.device->port);
    plan.open = [make = platform.make_serial_port, port = output.device->port] { return open_enttec_pro_rdm(make, port); };
    plan.takes_the_port = true;
    return plan;
}
