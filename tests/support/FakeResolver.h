#pragma once
// A name resolver that answers only when the test says so, and knows which lookups were cancelled.

#include <QStringList>
#include <memory>
#include <vector>

#include "core/Ipv4.h"
#include "platform/HostResolver.h"

class FakeResolver final : public HostResolver {
public:
    struct Asked {
        QString name;
        std::function<void(const HostLookupResult&)> done;
        bool live = true;     // false once its lookup object is gone
        bool answered = false;
    };

    std::unique_ptr<HostLookup> lookup(const QString& name, std::function<void(const HostLookupResult&)> done) override
    {
        auto asked = std::make_shared<Asked>(Asked{name, std::move(done)});
        asked_.push_back(asked);
        return std::make_unique<Handle>(asked);
    }

    // Every name asked so far, in order.
    QStringList names() const
    {
        QStringList list;
        for (const auto& asked : asked_)
            list << asked->name;
        return list;
    }
    // Lookups still waiting for an answer.
    int waiting() const
    {
        int n = 0;
        for (const auto& asked : asked_)
            n += asked->live && !asked->answered ? 1 : 0;
        return n;
    }
    // Answers every waiting lookup with `address` (dotted), or with `error` when it is empty.
    void answer(const QString& address, const QString& error = QStringLiteral("Host not found"))
    {
        HostLookupResult result;
        if (!address.isEmpty())
            result.ipv4 = parse_dotted_ipv4(address);
        else
            result.error = error;
        for (std::size_t i = 0; i < asked_.size(); ++i) { // an answer may ask again
            const auto asked = asked_[i];
            if (!asked->live || asked->answered)
                continue;
            asked->answered = true;
            asked->done(result);
        }
    }
    // Whether any lookup was cancelled before its answer.
    bool any_cancelled() const
    {
        for (const auto& asked : asked_)
            if (!asked->live && !asked->answered)
                return true;
        return false;
    }

private:
    struct Handle final : HostLookup {
        explicit Handle(std::shared_ptr<Asked> asked) : asked_(std::move(asked)) {}
        ~Handle() override { asked_->live = false; }
        std::shared_ptr<Asked> asked_;
    };

    std::vector<std::shared_ptr<Asked>> asked_;
};
