#include "QtHostResolver.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>

namespace {

// Qt answers through a context object on the asking thread. The object may not be deleted while
// its answer runs, so it goes with deleteLater, and a flag keeps a cancelled lookup silent.
class QtHostLookup final : public HostLookup {
public:
    QtHostLookup() : context(new QObject), live(std::make_shared<bool>(true)) {}
    ~QtHostLookup() override
    {
        *live = false;
        context->deleteLater();
    }

    QObject* context;
    std::shared_ptr<bool> live;
};

HostLookupResult first_ipv4(const QHostInfo& info)
{
    HostLookupResult result;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            result.ipv4 = address.toIPv4Address();
            return result;
        }
    }
    result.error = info.error() != QHostInfo::NoError ? info.errorString() : QStringLiteral("no IPv4 address for this name");
    return result;
}

} // namespace

std::unique_ptr<HostLookup> QtHostResolver::lookup(const QString& name, std::function<void(const HostLookupResult&)> done)
{
    auto lookup = std::make_unique<QtHostLookup>();
    QHostInfo::lookupHost(name, lookup->context, [live = lookup->live, done = std::move(done)](const QHostInfo& info) {
        if (*live)
            done(first_ipv4(info));
    });
    return lookup;
}
