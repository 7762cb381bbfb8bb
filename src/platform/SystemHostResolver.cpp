#include "SystemHostResolver.h"

#include <QObject>
#include <QUrl>
#include <mutex>
#include <system_error>
#include <thread>

#include "Sockets.h"
#include "core/DMXError.h"

#ifndef _WIN32
#include <netdb.h>
#endif

namespace {

// What a lookup's thread and its owner share. The thread posts its answer to `context`, an object
// of the asking thread, while the lookup is still wanted; a cancelled lookup sets it to null, and
// an answer already on its way then finds it null and is dropped.
struct Answer {
    std::mutex mutex;
    QObject* context = nullptr;
    std::function<void(const HostLookupResult&)> done;

    bool wanted()
    {
        const std::lock_guard lock(mutex);
        return context != nullptr;
    }
};

class SystemHostLookup final : public HostLookup {
public:
    SystemHostLookup() : context(new QObject), answer(std::make_shared<Answer>()) { answer->context = context; }
    ~SystemHostLookup() override
    {
        {
            const std::lock_guard lock(answer->mutex);
            answer->context = nullptr;
        }
        // An answer already queued to it is dropped with it.
        context->deleteLater();
    }

    QObject* context;
    std::shared_ptr<Answer> answer;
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
    lookup->answer->done = std::move(done);
    auto deliver = [answer = lookup->answer](const HostLookupResult& result) {
        const std::lock_guard lock(answer->mutex);
        if (answer->context)
            QMetaObject::invokeMethod(
                answer->context,
                [answer, result] {
                    if (answer->wanted())
                        answer->done(result);
                },
                Qt::QueuedConnection);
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
