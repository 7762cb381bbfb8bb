#include "OlaUniverses.h"

#include <mutex>
#include <thread>

#include "core/DMXError.h"

// What the fetching threads and the owner share: whether the owner is still there to be told.
struct OlaUniverses::Shared {
    std::mutex mutex;
    QObject* context = nullptr;
};

OlaUniverses::OlaUniverses() : shared_(std::make_shared<Shared>()) { shared_->context = &context_; }

OlaUniverses::~OlaUniverses()
{
    std::lock_guard lock(shared_->mutex);
    shared_->context = nullptr;
}

void OlaUniverses::fetch(const OlaServer& server)
{
    const int ticket = ++asked_;
    std::thread([shared = shared_, server, ticket, this] {
        std::vector<OlaUniverse> universes;
        std::optional<QString> error;
        try {
            universes = fetch_ola_universes(server);
        } catch (const DMXError& failure) {
            error = failure.message();
        }
        std::lock_guard lock(shared->mutex);
        if (!shared->context)
            return;
        QMetaObject::invokeMethod(
            shared->context,
            [this, ticket, universes = std::move(universes), error] {
                if (ticket == asked_ && answered)
                    answered(universes, error);
            },
            Qt::QueuedConnection);
    }).detach();
}
