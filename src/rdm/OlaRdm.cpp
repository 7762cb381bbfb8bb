/*
 * Puts an OLA connection behind the RdmTransport interface, so that RdmSession can work a universe
 * of the daemon without knowing about OLA. The transport owns its connection and sends discovery
 * and requests over it, handing each call a callback that reads the stop flag. A call that comes
 * back empty is thrown as RDM_STOPPED; otherwise the daemon's outcome is translated into an
 * RdmReply. Timers, overflow parts and NACKs pass through as plain answers for the session to
 * interpret.
 */
#include "OlaRdm.h"

#include "core/DMXError.h"

QString ola_rdm_line_name(int universe) { return QStringLiteral("OLA universe %1").arg(universe); }

namespace {

class OlaRdm final : public RdmTransport {
public:
    OlaRdm(std::unique_ptr<OlaConnection> link, int universe) : link_(std::move(link)), universe_(universe) {}

    QString name() const override { return ola_rdm_line_name(universe_); }

    std::vector<RdmUid> discover(bool full) override
    {
        // The callback reads the flag anew at each call, so a stop set on another thread after
        // discovery began can still be seen.
        const auto found = link_->rdm_discover(universe_, full, [this] { return stopping(); });
        if (!found)
            throw DMXError(RDM_STOPPED);
        std::vector<RdmUid> uids;
        for (const OlaConnection::RdmUidPair& uid : *found)
            uids.push_back({uid.manufacturer, uid.device});
        return uids;
    }

    RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub_device, std::uint16_t pid,
                     const std::vector<std::uint8_t>& data) override
    {
        const std::optional<OlaRdmAnswer> answer = link_->rdm_request(universe_, command_class == RdmCommandClass::Set,
                                                                      {uid.manufacturer, uid.device}, sub_device, pid, data,
                                                                      [this] { return stopping(); });
        if (!answer)
            throw DMXError(RDM_STOPPED);
        RdmReply reply;
        switch (answer->outcome) {
        case OlaRdmAnswer::Outcome::Answered:
            // The type arrives as a raw byte and is checked before the cast below. AckOverflow is
            // the highest type E1.20 defines (3), so a 4 is reported as Invalid with a reason, and
            // no response fields are filled in.
            if (answer->response_type > std::uint8_t(RdmResponseType::AckOverflow)) {
                reply.outcome = RdmReply::Outcome::Invalid;
                reply.reason = rdm_unknown_response_text(answer->response_type);
                break;
            }
            reply.outcome = RdmReply::Outcome::Answered;
            reply.response.pid = answer->pid;
            reply.response.message_count = answer->message_count;
            reply.response.type = RdmResponseType(answer->response_type);
            reply.response.data = answer->data;
            break;
        case OlaRdmAnswer::Outcome::Broadcast:
            reply.outcome = RdmReply::Outcome::Broadcast;
            break;
        case OlaRdmAnswer::Outcome::NoAnswer:
            reply.outcome = RdmReply::Outcome::NoAnswer;
            break;
        // Thrown rather than returned as NoAnswer, since no responder was reached that could have
        // stayed silent. As a plain DMXError it also passes the session's RdmFailure handlers and
        // ends a whole read.
        case OlaRdmAnswer::Outcome::FailedToSend:
            throw DMXError(QStringLiteral("OLA could not send RDM on universe %1: does a port with RDM output to it?").arg(universe_));
        case OlaRdmAnswer::Outcome::Invalid:
            reply.outcome = RdmReply::Outcome::Invalid;
            reply.reason = answer->reason;
            break;
        }
        return reply;
    }

private:
    std::unique_ptr<OlaConnection> link_;
    int universe_;
};

} // namespace

std::unique_ptr<RdmTransport> open_ola_rdm(const OlaConnector& connect, const OlaServer& server, int universe)
{
    return std::make_unique<OlaRdm>(connect(server), universe);
}
