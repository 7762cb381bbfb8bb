#include "ArtNetTarget.h"

#include "core/DMXError.h"
#include "core/Ipv4.h"

ArtNetTarget::ArtNetTarget(QString text, std::shared_ptr<HostResolver> resolver, std::shared_ptr<Timekeeper> clock)
    : text_(std::move(text)), resolver_(std::move(resolver)), clock_(std::move(clock))
{
}

void ArtNetTarget::check_and_resolve()
{
    if (text_.isEmpty() || address_ || lookup_)
        return;
    if (looks_dotted(text_)) {
        address_ = parse_dotted_ipv4(text_);
        if (!address_)
            throw DMXError(QStringLiteral("\"%1\" is not an IPv4 address").arg(text_));
        return;
    }
    // The C resolver would stop at a NUL and look up whatever came before it.
    for (const QChar c : text_) {
        if (c.unicode() < 0x20 || c.isSpace()) {
            QString shown = text_;
            for (QChar& s : shown)
                if (s.unicode() < 0x20)
                    s = QChar(0xFFFD); // a control character would cut or garble the console line
            throw DMXError(QStringLiteral("\"%1\" is no host name or IPv4 address").arg(shown));
        }
    }
    is_name_ = true;
    look_up();
}

void ArtNetTarget::look_up()
{
    if (lookup_)
        return;
    if (!resolver_)
        throw DMXError("no name resolver on this system");
    looked_up_at_ = clock_->now();
    // The answer comes from the event loop, after this call has returned.
    lookup_ = resolver_->lookup(text_, [this](const HostLookupResult& result) { answered(result); });
}

void ArtNetTarget::answered(const HostLookupResult& result)
{
    auto finished = std::move(lookup_); // destroyed on return, after its answer has been read
    if (result.ipv4) {
        address_ = result.ipv4;
        failure_.reset();
    } else if (!address_) {
        // A name that had an address keeps it when a later lookup fails: the node is still there.
        failure_ = result.error;
    }
    if (!answered_once_) {
        answered_once_ = true;
        if (on_first_answer)
            on_first_answer(result.ipv4 ? QString() : result.error);
    }
}

std::optional<std::uint32_t> ArtNetTarget::address()
{
    if (!is_name_)
        return address_;
    if (failure_) {
        look_up();
        throw DMXError(*failure_);
    }
    if (address_ && clock_->now() - looked_up_at_ >= ARTNET_LOOKUP_INTERVAL)
        look_up();
    return address_;
}

void ArtNetTarget::send_failed()
{
    if (is_name_)
        look_up();
}
