// The OLA output on OLA's own client library: one TCP connection per link, its replies read by a
// select server of its own that only runs while a reply is awaited.

#include "OlaDriver.h"
#include "OlaLink.h"

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "core/PlainText.h"

bool ola_supported() { return true; }

namespace {

using Clock = std::chrono::steady_clock;

QString not_running(const OlaServer& server) { return QStringLiteral("OLA daemon not running on %1").arg(server.text()); }
QString daemon_on(const OlaServer& server) { return QStringLiteral("OLA daemon on %1").arg(server.text()); }
QString gone_away(const OlaServer& server) { return daemon_on(server) + QStringLiteral(" has gone away"); }

// How a universe comes to be: a port of one of OLA's devices patched to it.
QString patch_hint(int universe)
{
    return QStringLiteral("patch a port to universe %1 in OLA first (ola_patch --device D --port P --universe %1, or OLA's "
                          "web page on port 9090)")
        .arg(universe);
}

// A TCP connection to `server` made within OLA_CONNECT_LIMIT, or -1.
int connect_within(const OlaServer& server)
{
    const std::optional<std::uint32_t> address = parse_dotted_ipv4(server.host);
    if (!address)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port);
    to.sin_addr.s_addr = htonl(*address);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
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

// What a universe list request comes to. Shared with the request's callback, which the client
// may still run (failed) when the link closes after its caller gave up waiting.
struct UniverseListReply {
    std::optional<QString> error;
    std::optional<std::vector<OlaUniverse>> universes;
};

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

} // namespace

OlaLink::OlaLink(const OlaServer& server) : server_(server)
{
    const int fd = connect_within(server);
    if (fd < 0)
        throw DMXError(not_running(server), ErrorKind::DaemonNotRunning);
    socket_ = std::make_unique<ola::network::TCPSocket>(fd);
    client_ = std::make_unique<ola::client::OlaClient>(socket_.get());
    if (!client_->Setup())
        throw DMXError(not_running(server), ErrorKind::DaemonNotRunning);
    select_.AddReadDescriptor(socket_.get());
}

OlaLink::~OlaLink()
{
    try {
        settle();
    } catch (...) {
        // Gone already: nothing more to lose.
    }
    select_.RemoveReadDescriptor(socket_.get());
    client_->Stop();
}

void OlaLink::settle()
{
    if (!unsettled_)
        return;
    universes();
}

bool OlaLink::closed()
{
    char byte = 0;
    const ssize_t got = ::recv(socket_->ReadDescriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return true;
    if (got < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    select_.RunOnce(ola::TimeInterval(0, 0)); // something the daemon said: take it
    return false;
}

void OlaLink::await(const std::function<bool()>& answered, std::chrono::milliseconds limit)
{
    const auto give_up = Clock::now() + limit;
    while (!answered()) {
        if (Clock::now() >= give_up)
            throw DMXError(daemon_on(server_) + QStringLiteral(" did not answer"));
        if (closed())
            throw DMXError(gone_away(server_));
        select_.RunOnce(ola::TimeInterval(0, 20000));
    }
    unsettled_ = false;
}

std::vector<OlaUniverse> OlaLink::universes()
{
    auto reply = std::make_shared<UniverseListReply>();
    client_->FetchUniverseList(new UniverseListAnswer(reply));
    await([&] { return reply->error || reply->universes; }, OLA_REPLY_LIMIT);
    if (reply->error)
        throw DMXError(*reply->error);
    return *reply->universes;
}

void OlaLink::send(int universe, DMXFrame levels)
{
    ola::DmxBuffer buffer;
    buffer.Set(levels.data(), static_cast<unsigned>(levels.size()));
    client_->SendDMX(static_cast<unsigned>(universe), buffer, ola::client::SendDMXArgs());
    unsettled_ = true;
}

std::vector<OlaUniverse> fetch_ola_universes(const OlaServer& server)
{
    OlaLink link(server);
    return link.universes();
}

OlaDriver::OlaDriver(OlaServer server, std::optional<int> universe) : server_(std::move(server)), universe_(universe) {}

OlaDriver::~OlaDriver() { close(); }

void OlaDriver::open()
{
    close();
    try {
        auto link = std::make_unique<OlaLink>(server_);
        const std::vector<OlaUniverse> universes = link->universes();
        if (universes.empty())
            throw DMXError(QStringLiteral("OLA has no universe: %1").arg(patch_hint(universe_.value_or(1))));
        const int wanted = universe_.value_or(universes.front().id); // listed in ascending order
        const auto found =
            std::find_if(universes.begin(), universes.end(), [wanted](const OlaUniverse& u) { return u.id == wanted; });
        if (found == universes.end()) {
            QStringList listed;
            for (const OlaUniverse& universe : universes)
                listed << ola_universe_entry(universe);
            throw DMXError(QStringLiteral("OLA has no universe %1 (its universes: %2): choose one of them, or %3")
                               .arg(wanted)
                               .arg(listed.join(QStringLiteral(", ")), patch_hint(wanted)));
        }
        universe_ = wanted;
        name_ = found->name;
        link_ = std::move(link);
        away_ = false;
    } catch (const DMXError& error) {
        if (!away_)
            away_reason_ = error.message();
        away_ = true; // whoever opened says why
        throw;
    }
}

void OlaDriver::send(DMXFrame channels)
{
    const bool was_away = away_;
    try {
        bool lost = false;
        if (link_ && link_->closed()) { // gone since the last frame, and perhaps back already
            link_.reset();
            lost = true;
        }
        if (!link_) {
            try {
                open(); // the universe is looked for again: a daemon back may have lost its patch
            } catch (const DMXError& error) {
                // Said as what happened to the link it had; a daemon never reached says why.
                throw lost ? DMXError(gone_away(server_)) : error;
            }
        }
        link_->send(*universe_, channels);
    } catch (const DMXError& error) {
        link_.reset();
        away_ = true;
        if (!was_away) {
            away_reason_ = error.message(); // what happened first, not each retry's refusal
            throw; // said once; the frames after try again, quietly
        }
    }
}

void OlaDriver::settle()
{
    if (!link_)
        return;
    try {
        link_->settle();
    } catch (const DMXError& error) {
        link_.reset();
        if (!away_)
            away_reason_ = error.message();
        away_ = true;
        throw;
    }
}

std::optional<QString> OlaDriver::away() const { return away_ ? std::optional(away_reason_) : std::nullopt; }

QString OlaDriver::receiver_name() const { return daemon_on(server_); }

void OlaDriver::close() noexcept { link_.reset(); }
