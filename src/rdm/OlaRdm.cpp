/*
 * Turns the OLA client's callbacks into blocking calls. Each call makes a reply on the heap,
 * shares it with a callback object given to the client, and waits on the link until the callback
 * sets done or the transport is told to stop. The callbacks only record what happened; the caller
 * then looks at it in a fixed order, with a stop first, then a refusal by the daemon, and the
 * reply itself last. Without TESTER_DMX_HAS_OLA all that is built is a function that throws.
 */
#include "OlaRdm.h"

#include "core/DMXError.h"

#ifdef TESTER_DMX_HAS_OLA
#include <ola/Callback.h>
#include <ola/rdm/RDMCommand.h>
#include <ola/rdm/RDMHelper.h>
#include <ola/rdm/UID.h>
#include <ola/rdm/UIDSet.h>

#include "drivers/OlaLink.h"

namespace {

ola::rdm::UID ola_uid(RdmUid uid) { return ola::rdm::UID(uid.manufacturer, uid.device); }

// Answers are shared with their callbacks, which the client may still run (failed) when the link
// closes after its caller gave up waiting.
struct DiscoveryReply {
    // Goes true whether the discovery worked or failed; uids is filled only when it worked.
    bool done = false;
    QString error;
    std::vector<RdmUid> uids;
};

// A single-use callback deletes itself after it has run, so the object that discover makes with
// new needs no other owner, and its share of the reply goes with it.
class DiscoveryAnswer final : public ola::SingleUseCallback2<void, const ola::client::Result&, const ola::rdm::UIDSet&> {
public:
    explicit DiscoveryAnswer(std::shared_ptr<DiscoveryReply> reply) : reply_(std::move(reply)) {}

private:
    void DoRun(const ola::client::Result& result, const ola::rdm::UIDSet& found) override
    {
        // Set before the result is looked at, so that a failure ends the caller's wait too; the
        // caller tells the two apart by error.
        reply_->done = true;
        if (!result.Success()) {
            reply_->error = QString::fromStdString(result.Error());
            return;
        }
        for (auto it = found.Begin(); it != found.End(); ++it)
            reply_->uids.push_back({it->ManufacturerId(), it->DeviceId()});
        // Puts the list in RdmUid's own order, whatever order OLA's set has.
        std::sort(reply_->uids.begin(), reply_->uids.end());
    }
    std::shared_ptr<DiscoveryReply> reply_;
};

// What came of one request, on three levels: error when the daemon refused it, failed_to_send when
// it never reached the line, and reply for what the line gave back. Only reply is returned to the
// caller of request; the other two become exceptions.
struct RequestReply {
    bool done = false;
    QString error; // the daemon refused the request itself
    RdmReply reply;
    bool failed_to_send = false;
};

class RequestAnswer final
    : public ola::SingleUseCallback3<void, const ola::client::Result&, const ola::client::RDMMetadata&, const ola::rdm::RDMResponse*> {
public:
    explicit RequestAnswer(std::shared_ptr<RequestReply> reply) : reply_(std::move(reply)) {}

private:
    // Sorts in two stages: result says whether the daemon took the request, and only then does
    // response_code say what became of it. Failures are recorded, not thrown, because this runs
    // inside the client's code and not in the frame of the caller they are meant for.
    void DoRun(const ola::client::Result& result, const ola::client::RDMMetadata& metadata, const ola::rdm::RDMResponse* response) override
    {
        reply_->done = true;
        if (!result.Success()) {
            reply_->error = QString::fromStdString(result.Error());
            return;
        }
        RdmReply& reply = reply_->reply;
        switch (metadata.response_code) {
        case ola::rdm::RDM_COMPLETED_OK:
            // A request can be reported as completed and still bring no response object, so this
            // test comes before the reads below.
            if (!response) {
                reply.outcome = RdmReply::Outcome::Invalid;
                reply.reason = QStringLiteral("no data");
                return;
            }
            reply.outcome = RdmReply::Outcome::Answered;
            reply.response.pid = response->ParamId();
            reply.response.message_count = response->MessageCount();
            // Tested before the cast below: a number above the last known type would become an
            // RdmResponseType without a name. The pid and message count stored above stay in the
            // reply, but its outcome is no longer Answered.
            if (response->ResponseType() > std::uint8_t(RdmResponseType::AckOverflow)) {
                reply.outcome = RdmReply::Outcome::Invalid;
                reply.reason = QStringLiteral("a response of unknown type %1").arg(response->ResponseType());
                return;
            }
            reply.response.type = RdmResponseType(response->ResponseType());
            // Copied, because the reply is read after this callback has returned and response is
            // not kept.
            reply.response.data.assign(response->ParamData(), response->ParamData() + response->ParamDataSize());
            return;
        case ola::rdm::RDM_WAS_BROADCAST:
            reply.outcome = RdmReply::Outcome::Broadcast;
            return;
        case ola::rdm::RDM_TIMEOUT:
        // A UID the daemon does not know and a responder that stays silent look the same to the
        // caller: nobody answered.
        case ola::rdm::RDM_UNKNOWN_UID:
            reply.outcome = RdmReply::Outcome::NoAnswer;
            return;
        case ola::rdm::RDM_FAILED_TO_SEND:
            // The outcome is left as it was, since request throws on this flag before it would
            // return the reply.
            reply_->failed_to_send = true;
            return;
        default:
            reply.outcome = RdmReply::Outcome::Invalid;
            reply.reason = QString::fromStdString(ola::rdm::StatusCodeToString(metadata.response_code)).toLower();
            return;
        }
    }
    std::shared_ptr<RequestReply> reply_;
};

class OlaRdm final : public RdmTransport {
public:
    OlaRdm(const OlaServer& server, int universe) : link_(server), universe_(universe) {}

    QString name() const override { return QStringLiteral("OLA universe %1").arg(universe_); }

    std::vector<RdmUid> discover(bool full) override
    {
        auto reply = std::make_shared<DiscoveryReply>();
        link_.client().RunDiscovery(unsigned(universe_), full ? ola::client::DISCOVERY_FULL : ola::client::DISCOVERY_INCREMENTAL,
                                    new DiscoveryAnswer(reply));
        // A stop ends this wait as well, so done has to be tested afterwards; an answer that is
        // there by then counts even if a stop came with it.
        link_.await([&] { return reply->done || stopping(); }, OLA_DISCOVERY_LIMIT);
        if (!reply->done)
            throw DMXError(RDM_STOPPED);
        if (!reply->error.isEmpty())
            throw DMXError(QStringLiteral("OLA could not discover on universe %1: %2").arg(universe_).arg(reply->error));
        return reply->uids;
    }

    RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub_device, std::uint16_t pid,
                     const std::vector<std::uint8_t>& data) override
    {
        auto reply = std::make_shared<RequestReply>();
        // The callback holds its own share of reply, so it has somewhere valid to write even when
        // request has already thrown.
        const ola::client::SendRDMArgs args(new RequestAnswer(reply));
        // Only Set is told apart: any other command class goes out as a GET.
        if (command_class == RdmCommandClass::Set)
            link_.client().RDMSet(unsigned(universe_), ola_uid(uid), sub_device, pid, data.data(), unsigned(data.size()), args);
        else
            link_.client().RDMGet(unsigned(universe_), ola_uid(uid), sub_device, pid, data.data(), unsigned(data.size()), args);
        link_.await([&] { return reply->done || stopping(); }, OLA_REPLY_LIMIT);
        if (!reply->done)
            throw DMXError(RDM_STOPPED);
        // Comes before the two results below, because DoRun fills neither of them when the daemon
        // refuses.
        if (!reply->error.isEmpty())
            throw DMXError(QStringLiteral("OLA refused RDM on universe %1: %2").arg(universe_).arg(reply->error));
        if (reply->failed_to_send)
            throw DMXError(QStringLiteral("OLA could not send RDM on universe %1: does a port with RDM output to it?").arg(universe_));
        return reply->reply;
    }

private:
    OlaLink link_;
    int universe_;
};

} // namespace

std::unique_ptr<RdmTransport> open_ola_rdm(const OlaServer& server, int universe)
{
    return std::make_unique<OlaRdm>(server, universe);
}

#else

// Has the same signature as the real one, so callers build unchanged and learn of the lack as a
// DMXError when they call it.
std::unique_ptr<RdmTransport> open_ola_rdm(const OlaServer&, int) { throw DMXError("this build has no OLA support"); }

#endif
