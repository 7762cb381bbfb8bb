#include "SystemHostResolver.h"

#include <QUrl>
#include <system_error>
#include <thread>

#include "Mailbox.h"
#include "Sockets.h"
#include "core/DMXError.h"

#ifndef _WIN32
#include <netdb.h>
#endif

namespace {

// A lookup's answer is posted to its mailbox, and dropped with it when the lookup is cancelled.
class SystemHostLookup final : public HostLookup {
public:
    Mailbox mailbox;
};

// The first IPv4 address the system's resolver gives for `name`, in the words Qt's resolver used
// for a name nobody answers for.
HostLookupResult resolve(const QByteArray& name)
{
    HostLookupResult result;
    try {
        sockets::start_system();
    } catch (const DMXError& error) {
        result.error = error_message(error);
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (code != 0) {
        const bool unknown = code == EAI_NONAME || code == EAI_FAIL
#ifdef EAI_NODATA
                             || code == EAI_NODATA
#endif
            ;
#ifdef _WIN32
        result.error = unknown ? QStringLiteral("Host not found") : QString::fromWCharArray(gai_strerrorW(code));
#else
        result.error = unknown ? QStringLiteral("Host not found") : QString::fromLocal8Bit(gai_strerror(code));
#endif
        return result;
    }
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            result.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(found);
    if (!result.ipv4)
        result.error = QStringLiteral("no IPv4 address for this name");
    return result;
}

} // namespace

std::unique_ptr<HostLookup> SystemHostResolver::lookup(const QString& name, std::function<void(const HostLookupResult&)> done)
{
    auto lookup = std::make_unique<SystemHostLookup>();
    // Names beyond ASCII are asked for in the form name servers know (IDNA).
    const QByteArray ascii = QUrl::toAce(name);
    auto deliver = [address = lookup->mailbox.address(), done = std::move(done)](const HostLookupResult& result) {
        address.post([done, result] { done(result); });
    };
    try {
        // A name server may take seconds: the thread is left to finish on its own, and its answer
        // is dropped if nobody waits for it any more.
        std::thread([ascii, deliver] { deliver(resolve(ascii)); }).detach();
    } catch (const std::system_error& error) {
        HostLookupResult result;
        result.error = QString::fromLocal8Bit(error.what());
        deliver(result);
    }
    return lookup;
}
