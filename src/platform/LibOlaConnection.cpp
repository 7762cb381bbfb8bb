// The machine's OLA daemon, through OLA's own client library: one TCP connection, its replies read
// by a select server of its own that only runs while a reply is awaited. OLA builds only.

#include "OlaConnection.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>
#include <ola/rdm/RDMCommand.h>
#include <ola/rdm/RDMHelper.h>
#include <ola/rdm/UID.h>
#include <ola/rdm/UIDSet.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "core/PlainText.h"

namespace {

using Clock = std::chrono::steady_clock;

QString not_running(const OlaServer& server) { return QStringLiteral("OLA daemon not running on %1").arg(server.text()); }

// A TCP connection to `server` made within OLA_CONNECT_LIMIT, or -1.
int connect_within(const OlaServer& server)
{
    // Only a dotted address gets further: nothing is looked up here, so a host that does not parse
    // gives -1 before a socket exists, and the caller reports it like a daemon that is not
    // running.
    const std::optional<std::uint32_t> address = parse_dotted_ipv4(server.host);
    if (!address)
        return -1;
    // Non-blocking from the start, so that connect() returns at once and the poll below sets the
    // time limit instead of the system's own, far longer one. Close-on-exec keeps the connection
    // out of child programs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port);
    to.sin_addr.s_addr = htonl(*address);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // EINPROGRESS means the handshake goes on in the background. The socket turns writable when it
    // succeeds and also when it fails, so SO_ERROR has to tell the two apart. When poll runs out
    // of time it returns 0, and `result` stays -1.
    if (result != 0 && errno == EINPROGRESS) {
        pollfd wanted{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&wanted, 1, static_cast<int>(OLA_CONNECT_LIMIT.count())) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            result = 0;
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    // OLA's client writes with blocking sends.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The answers are shared with their callbacks, which the client may still run (failed) when the
// connection closes after its caller gave up waiting.
struct UniverseListReply {
    // Both are empty while the answer is awaited, and the callback fills one of them. A daemon
    // without universes still counts as having answered: the optional then holds an empty list.
    std::optional<QString> error;
    std::optional<std::vector<OlaUniverse>> universes;
};

// Made with new and handed to the client: a single-use callback deletes itself after it has run.
// It holds a share of the reply, so a late run writes into live memory even when the waiting call
// has long returned.
class UniverseListAnswer final
    : public ola::SingleUseCallback2<void, const ola::client::Result&, const std::vector<ola::client::OlaUniverse>&> {
public:
    explicit UniverseListAnswer(std::shared_ptr<UniverseListReply> reply) : reply_(std::move(reply)) {}

private:
    void DoRun(const ola::client::Result& result, const std::vector<ola::client::OlaUniverse>& found) override
    {
        if (!result.Success()) {
            reply_->error = QString::fromStdString(result.Error());
            return;
        }
        std::vector<OlaUniverse> list;
        for (const ola::client::OlaUniverse& universe : found)
            list.push_back({int(universe.Id()), plain_name(QString::fromStdString(universe.Name()))});
        std::sort(list.begin(), list.end(), [](const OlaUniverse& a, const OlaUniverse& b) { return a.id < b.id; });
        reply_->universes = std::move(list);
    }

    std::shared_ptr<UniverseListReply> reply_;
};

// `done` is needed besides the list because a discovery that finds no device is a valid answer,
// and an empty `uids` alone could not be told from one still awaited.
struct DiscoveryReply {
    bool done = false;
    QString error;
    std::vector<OlaConnection::RdmUidPair> uids;
};

class DiscoveryAnswer final : public ola::SingleUseCallback2<void, const ola::client::Result&, const ola::rdm::UIDSet&> {
public:
    explicit DiscoveryAnswer(std::shared_ptr<DiscoveryReply> reply) : reply_(std::move(reply)) {}

private:
    void DoRun(const ola::client::Result& result, const ola::rdm::UIDSet& found) override
    {
        reply_->done = true;
        if (!result.Success()) {
            reply_->error = QString::fromStdString(result.Error());
            return;
        }
        for (auto it = found.Begin(); it != found.End(); ++it)
            reply_->uids.push_back({it->ManufacturerId(), it->DeviceId()});
        // Orders by manufacturer first and device second: (1, 9) comes before (2, 3), and (2, 3)
        // before (2, 4).
        std::sort(reply_->uids.begin(), reply_->uids.end(), [](const auto& a, const auto& b) {
            return std::pair(a.manufacturer, a.device) < std::pair(b.manufacturer, b.device);
        });
    }
    std::shared_ptr<DiscoveryReply> reply_;
};

// Keeps two levels of failure apart: `error` is set when the request itself failed, which the
// caller turns into an exception, while `answer` carries what became of the RDM message, a missing
// response included.
struct RequestReply {
    bool done = false;
    QString error; // the daemon refused the request itself
    OlaRdmAnswer answer;
};

class RequestAnswer final
    : public ola::SingleUseCallback3<void, const ola::client::Result&, const ola::client::RDMMetadata&, const ola::rdm::RDMResponse*> {
public:
    explicit RequestAnswer(std::shared_ptr<RequestReply> reply) : reply_(std::move(reply)) {}

private:
    void DoRun(const ola::client::Result& result, const ola::client::RDMMetadata& metadata, const ola::rdm::RDMResponse* response) override
    {
        // Set before any of the returns below, since the waiting loop ends on it; a path that left
        // it false would make the caller wait until the time limit.
        reply_->done = true;
        if (!result.Success()) {
            reply_->error = QString::fromStdString(result.Error());
            return;
        }
        OlaRdmAnswer& answer = reply_->answer;
        // A successful result says only that the request was carried through; the response code
        // tells how the RDM exchange itself ended.
        switch (metadata.response_code) {
        case ola::rdm::RDM_COMPLETED_OK:
            // The response is a pointer that may be null, so this check has to come before its
            // fields are read.
            if (!response) {
                answer.outcome = OlaRdmAnswer::Outcome::Invalid;
                answer.reason = QStringLiteral("no data");
                return;
            }
            answer.outcome = OlaRdmAnswer::Outcome::Answered;
            answer.pid = response->ParamId();
            answer.message_count = response->MessageCount();
            answer.response_type = response->ResponseType();
            // The bytes are copied because the reply is read after this callback has returned.
            answer.data.assign(response->ParamData(), response->ParamData() + response->ParamDataSize());
            return;
        case ola::rdm::RDM_WAS_BROADCAST:
            answer.outcome = OlaRdmAnswer::Outcome::Broadcast;
            return;
        case ola::rdm::RDM_TIMEOUT:
        case ola::rdm::RDM_UNKNOWN_UID:
            answer.outcome = OlaRdmAnswer::Outcome::NoAnswer;
            return;
        case ola::rdm::RDM_FAILED_TO_SEND:
            answer.outcome = OlaRdmAnswer::Outcome::FailedToSend;
            return;
        default:
            answer.outcome = OlaRdmAnswer::Outcome::Invalid;
            answer.reason = QString::fromStdString(ola::rdm::StatusCodeToString(metadata.response_code)).toLower();
            return;
        }
    }
    std::shared_ptr<RequestReply> reply_;
};

class LibOlaConnection final : public OlaConnection {
public:
    explicit LibOlaConnection(const OlaServer& server) : server_(server)
    {
        const int fd = connect_within(server);
        if (fd < 0)
            throw DMXError(not_running(server), ErrorKind::DaemonNotRunning);
        socket_ = std::make_unique<ola::network::TCPSocket>(fd);
        client_ = std::make_unique<ola::client::OlaClient>(socket_.get());
        if (!client_->Setup())
            throw DMXError(not_running(server), ErrorKind::DaemonNotRunning);
        // Without this registration the select server would never read the socket, and each
        // awaited reply would time out. The destructor undoes it before the client and the socket
        // go.
        select_.AddReadDescriptor(socket_.get());
    }

    // Closes only once the daemon has taken every frame: olad drops what it has not yet read of a
    // connection whose far end has closed, so the last look of a run would be lost.
    ~LibOlaConnection() override
    {
        try {
            settle();
        } catch (...) {
            // Gone already: nothing more to lose.
        }
        select_.RemoveReadDescriptor(socket_.get());
        client_->Stop();
    }

    std::vector<OlaUniverse> universes() override
    {
        auto reply = std::make_shared<UniverseListReply>();
        client_->FetchUniverseList(new UniverseListAnswer(reply));
        // Errors count as an answer too, so the wait ends on either one. Past the check for an
        // error the list is therefore set and can be dereferenced.
        await([&] { return reply->error || reply->universes; }, OLA_REPLY_LIMIT);
        if (reply->error)
            throw DMXError(*reply->error);
        return *reply->universes;
    }

    // Only hands the frame over and waits for no reply, so a refusal by the daemon does not show
    // here. `universe` must not be negative: the cast would turn -1 into a huge number.
    void send(int universe, DMXFrame levels) override
    {
        ola::DmxBuffer buffer;
        buffer.Set(levels.data(), static_cast<unsigned>(levels.size()));
        client_->SendDMX(static_cast<unsigned>(universe), buffer, ola::client::SendDMXArgs());
        unsettled_ = true;
    }

    bool closed() override
    {
        // Peeking leaves the byte in the stream, where the client still needs it as part of a
        // message. Zero bytes means the far end has closed; an error such as EAGAIN only means
        // that nothing waits.
        char byte = 0;
        const ssize_t got = ::recv(socket_->ReadDescriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0)
            return true;
        if (got < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        // A zero interval handles what is ready without waiting. Callbacks can run in here, so a
        // reply may be filled in during a call to closed().
        select_.RunOnce(ola::TimeInterval(0, 0)); // something the daemon said: take it
        return false;
    }

    void settle() override
    {
        // The universe list serves as a round trip: TCP keeps the order, so an answer to this
        // later request shows that the frames sent before it were read. The list itself is
        // dropped.
        if (unsettled_)
            universes();
    }

    std::optional<std::vector<RdmUidPair>> rdm_discover(int universe, bool full, const std::function<bool()>& stop) override
    {
        auto reply = std::make_shared<DiscoveryReply>();
        client_->RunDiscovery(unsigned(universe), full ? ola::client::DISCOVERY_FULL : ola::client::DISCOVERY_INCREMENTAL,
                              new DiscoveryAnswer(reply));
        // `stop` is asked on each pass of the wait. When it ends the wait first, `done` is still
        // false and the caller gets nullopt instead of an exception; a late answer goes into a
        // reply nobody reads.
        await([&] { return reply->done || stop(); }, OLA_DISCOVERY_LIMIT);
        if (!reply->done)
            return std::nullopt;
        if (!reply->error.isEmpty())
            throw DMXError(QStringLiteral("OLA could not discover on universe %1: %2").arg(universe).arg(reply->error));
        return reply->uids;
    }

    std::optional<OlaRdmAnswer> rdm_request(int universe, bool set, RdmUidPair uid, std::uint16_t sub_device, std::uint16_t pid,
                                            const std::vector<std::uint8_t>& data, const std::function<bool()>& stop) override
    {
        auto reply = std::make_shared<RequestReply>();
        const ola::client::SendRDMArgs args(new RequestAnswer(reply));
        const ola::rdm::UID to(uid.manufacturer, uid.device);
        if (set)
            client_->RDMSet(unsigned(universe), to, sub_device, pid, data.data(), unsigned(data.size()), args);
        else
            client_->RDMGet(unsigned(universe), to, sub_device, pid, data.data(), unsigned(data.size()), args);
        // The outcomes NoAnswer, FailedToSend and Invalid are returned as values, not thrown;
        // exceptions are kept for a refused request, a lost daemon and the time limit.
        await([&] { return reply->done || stop(); }, OLA_REPLY_LIMIT);
        if (!reply->done)
            return std::nullopt;
        if (!reply->error.isEmpty())
            throw DMXError(QStringLiteral("OLA refused RDM on universe %1: %2").arg(universe).arg(reply->error));
        return reply->answer;
    }

private:
    // Runs the client until `answered` says so. Throws DMXError when the daemon goes away or does
    // not answer within `limit`.
    void await(const std::function<bool()>& answered, std::chrono::milliseconds limit)
    {
        const auto give_up = Clock::now() + limit;
        // The answer is checked before the clock, so a reply taken in the last pass counts even if
        // the limit has passed by then.
        while (!answered()) {
            if (Clock::now() >= give_up)
                throw DMXError(ola_daemon_text(server_) + QStringLiteral(" did not answer"), ErrorKind::TimedOut);
            if (closed())
                throw DMXError(ola_gone_away_text(server_));
            // Waits at most 20,000 microseconds, or 20 ms, so that `stop`, the time limit and a
            // closed connection are looked at again soon even when the daemon is silent.
            select_.RunOnce(ola::TimeInterval(0, 20000));
        }
        unsettled_ = false;
    }

    OlaServer server_;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // client goes before the socket it points to, and the select server after both.
    ola::io::SelectServer select_;
    std::unique_ptr<ola::network::TCPSocket> socket_;
    std::unique_ptr<ola::client::OlaClient> client_;
    bool unsettled_ = false; // frames streamed since the daemon last answered
};

} // namespace

OlaConnector machine_ola_connector()
{
    // Each call opens a connection of its own, and the constructor's DMXError passes through to
    // the caller, so the returned pointer is never null.
    return [](const OlaServer& server) -> std::unique_ptr<OlaConnection> { return std::make_unique<LibOlaConnection>(server); };
}
