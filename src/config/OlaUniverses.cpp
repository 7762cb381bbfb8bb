#include "OlaUniverses.h"

#include <thread>

#include "core/DMXError.h"

OlaUniverses::~OlaUniverses() = default;

void OlaUniverses::fetch(const OlaServer& server)
{
    const int ticket = ++asked_;
    std::thread([address = mailbox_.address(), connect = connect_, server, ticket, this] {
        std::vector<OlaUniverse> universes;
        std::optional<QString> error;
        try {
            universes = fetch_ola_universes(connect, server);
        } catch (const DMXError& failure) {
            error = failure.message();
        }
        address.post([this, ticket, universes = std::move(universes), error] {
            if (ticket == asked_ && answered)
                answered(universes, error);
        });
    }).detach();
}
