/*
 * Makes blocking RDM calls out of Art-Net datagrams. discover() and request() reset the state they
 * wait for, send, and sit in wait_until(), which runs a nested event loop; take() sorts each
 * arriving datagram into that state and wakes the loop through wake_. The state has no lock, so
 * datagrams must be delivered on the waiting thread. Calls must not overlap: one started from
 * within the nested loop would overwrite the first one's table, request and wake_.
 */
#include "ArtNetRdm.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/ArtNetPoll.h"
#include "protocol/ArtNetRdm.h"
#include "rdm/EnttecProRdm.h"

namespace {

class ArtNetRdm final : public RdmTransport {
public:
    ArtNetRdm(const Platform& platform, std::uint32_t node, PortAddress port_address, std::chrono::milliseconds table_limit)
        : platform_(platform), node_(node), port_address_(port_address), table_limit_(table_limit)
    {
        // The platform's opener is a function that may be empty; calling it then would throw
        // something other than DMXError.
        if (!platform.open_datagram_listener)
            throw DMXError(QStringLiteral("this build cannot listen on Art-Net's port"));
        listener_ = platform.open_datagram_listener(ARTNET_PORT);
        // Asked at a broadcast address: the answers come from the node's own.
        if (platform.interfaces)
            for (const Ipv4Interface& card : usable_cards(platform.interfaces.get()))
                if (directed_broadcast(card) == node)
                    broadcast_ = true;
        // The all-ones address counts as broadcast even without a list of interfaces, but
        // on_our_networks() then turns down every sender.
        broadcast_ = broadcast_ || node == 0xFFFFFFFF;
        // The handler holds `this`, so the object must stay at its address while the listener can
        // call it.
        listener_->on_datagram = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram) { take(sender, datagram); };
    }

    QString name() const override
    {
        return QStringLiteral("Art-Net node %1, universe %2").arg(dotted_ipv4(node_), port_address_.text());
    }

    std::vector<RdmUid> discover(bool full) override
    {
        // Reset before sending, or the previous table would satisfy the wait at once. A total of
        // -1 means no table yet, while 0 is a real answer: a port without devices.
        tod_.clear();
        tod_total_ = -1;
        node_universes_.clear();
        send(full ? encode_art_tod_flush(port_address_) : encode_art_tod_request(port_address_));
        // The node's own word on its ports comes back meanwhile: if no table comes, it says where to look.
        send(encode_artpoll());
        // The set drops UIDs that repeat, so the count is of distinct devices. With 3 announced
        // and 2 received by the limit, those 2 are returned; only a total still at -1 throws. A
        // stop request ends the wait along the same path.
        if (!wait_until([this] { return tod_total_ >= 0 && int(tod_.size()) >= tod_total_; }, table_limit_)) {
            if (tod_total_ < 0)
                throw DMXError(QStringLiteral("%1 sent no table of its RDM devices%2%3").arg(name(), shared_port_hint(), nearby_universe_hint()));
            // Blocks lost on the way: what came is all there is to go on.
        }
        return {tod_.begin(), tod_.end()};
    }

    RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub_device, std::uint16_t pid,
                     const std::vector<std::uint8_t>& data) override
    {
        // asked_ is set before sending because take() ignores ArtRdm packets while it is empty.
        // The transaction number wraps from 255 to 0.
        asked_ = RdmRequest{uid, source_, ++transaction_, 1, sub_device, command_class, pid, data};
        reply_.reset();
        send(encode_art_rdm(port_address_, encode_rdm_request(*asked_)));
        // Responders do not answer a broadcast, so waiting would only spend the whole limit.
        if (uid.broadcast()) {
            asked_.reset();
            return {RdmReply::Outcome::Broadcast, {}, {}};
        }
        wait_until([this] { return reply_.has_value(); }, ARTNET_RDM_LIMIT);
        asked_.reset();
        // Without an answer in time, the caller gets a default RdmReply, not an exception.
        return reply_.value_or(RdmReply{});
    }

private:
    bool on_our_networks(std::uint32_t sender) const
    {
        if (!platform_.interfaces)
            return false;
        // The interfaces are asked for again at each check, not kept from construction.
        const std::vector<Ipv4Interface> cards = platform_.interfaces->ipv4_interfaces();
        return std::any_of(cards.begin(), cards.end(), [sender](const Ipv4Interface& card) { return on_network(card, sender); });
    }

    void send(const std::vector<std::uint8_t>& packet) { listener_->send_to(node_, ARTNET_PORT, packet); }

    QString shared_port_hint() const
    {
        return listener_->hears_unicast() ? QString()
                                          : QStringLiteral(" (Art-Net port 6454 is in use by another program, which takes the node's answers)");
    }

    // A universe one off from the one asked, among those the node has (its poll reply, a table it
    // sent for another port): most likely one side counts from 0.
    QString nearby_universe_hint() const
    {
        // The set is in ascending order, so the lower neighbour wins: asked for 5 with 4 and 6
        // reported, the hint names 4.
        for (const int universe : node_universes_)
            if (std::abs(universe - port_address_.universe()) == 1)
                return QStringLiteral("; the node reports Port-Address %1, which is universe %2 here")
                    .arg(PortAddress::nearest(universe).parts_text())
                    .arg(universe);
        return {};
    }

    // Runs this thread's event loop until `done` or the limit; whether `done`.
    template <typename Done>
    bool wait_until(const Done& done, std::chrono::milliseconds limit)
    {
        // wake_ reacts only to datagrams still to come, so a condition already met has to be
        // caught here.
        if (done())
            return true;
        // Other events of this thread are handled too while this loop runs.
        QEventLoop loop;
        QTimer limit_timer;
        limit_timer.setSingleShot(true);
        QObject::connect(&limit_timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit_timer.start(limit);
        QTimer watch; // the owner closing ends the wait early
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (stopping())
                loop.quit();
        });
        // stopping() is polled, so a stop is noticed after about 20 ms rather than at the limit.
        watch.start(20);
        wake_ = [&] {
            if (done())
                loop.quit();
        };
        loop.exec();
        // The lambda refers to `loop` and `done`, which end with this call; a later datagram must
        // not find it.
        wake_ = nullptr;
        // Asked afresh, since the limit or a stop may have ended the loop just as the answer came.
        return done();
    }

    void take(std::uint32_t sender, std::span<const std::uint8_t> datagram)
    {
        if (sender != node_ && !(broadcast_ && on_our_networks(sender)))
            return; // another node, or a stranger
        // A table may come in several blocks: each adds its UIDs and states the total again.
        if (const auto tod = parse_art_tod_data(datagram); tod && tod->port_address == port_address_ && tod->command_response == ARTNET_TOD_FULL) {
            tod_total_ = tod->uid_total;
            tod_.insert(tod->uids.begin(), tod->uids.end());
        } else if (tod) {
            // Tables for other ports only feed the hint. One for the port asked that is not a full
            // table lands here as well, harmlessly: the hint wants a difference of exactly 1.
            node_universes_.insert(tod->port_address.universe());
        } else if (const auto reply = parse_artpollreply(datagram)) {
            for (const int universe : node_output_universes(*reply))
                node_universes_.insert(universe);
        } else if (const auto rdm = parse_art_rdm(datagram); rdm && asked_ && rdm->port_address == port_address_) {
            // A node also forwards requests of other controllers: only an answer to this one counts.
            if (rdm->rdm.size() > 20 && (rdm->rdm[20] & 0x01) == 0)
                return;
            // Byte 20 is the command class, odd in responses: 0x20 (a GET) was skipped above, 0x21
            // (its response) is decoded. An answer that fails to decode still ends the wait, as
            // Invalid with the reason.
            auto decoded = decode_rdm_response(rdm->rdm, *asked_);
            if (auto* reason = std::get_if<QString>(&decoded))
                reply_ = RdmReply{RdmReply::Outcome::Invalid, {}, *reason};
            else
                reply_ = RdmReply{RdmReply::Outcome::Answered, std::get<RdmResponse>(std::move(decoded)), {}};
        }
        // Wakes for any datagram that gets this far; the waiter's own condition decides whether to
        // go on.
        if (wake_)
            wake_();
    }

    // Held by reference, so the platform must outlive the transport.
    const Platform& platform_;
    std::uint32_t node_;
    PortAddress port_address_;
    bool broadcast_ = false;
    std::unique_ptr<DatagramListener> listener_;
    RdmUid source_ = tester_rdm_uid();
    std::uint8_t transaction_ = 0;
    // Filled only while a request is under way; an ArtRdm arriving later is dropped.
    std::optional<RdmRequest> asked_;
    std::optional<RdmReply> reply_;
    std::chrono::milliseconds table_limit_;
    std::set<RdmUid> tod_;
    int tod_total_ = -1;
    std::set<int> node_universes_; // the output ports the node reports, as universes
    std::function<void()> wake_;
};

} // namespace

std::unique_ptr<RdmTransport> open_artnet_rdm(const Platform& platform, const QString& host, int universe,
                                              std::chrono::milliseconds table_limit)
{
    // Only a dotted address is accepted and no name is looked up. Host and universe are both
    // checked before the constructor opens the port.
    const std::optional<std::uint32_t> node = parse_dotted_ipv4(host.trimmed());
    if (!node)
        throw DMXError(QStringLiteral("RDM over Art-Net goes to a node by its address, not \"%1\"").arg(host));
    const std::optional<PortAddress> port_address = PortAddress::of_universe(universe);
    if (!port_address)
        throw DMXError(QStringLiteral("Art-Net has no universe %1").arg(universe));
    return std::make_unique<ArtNetRdm>(platform, *node, *port_address, table_limit);
}
