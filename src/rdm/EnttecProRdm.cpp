#include "EnttecProRdm.h"

#include <QRandomGenerator>
#include <set>

#include "core/DMXError.h"
#include "drivers/EnttecProDriver.h"
#include "protocol/EnttecProMessages.h"
#include "protocol/RdmParameters.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t LAST_UID = 0xFFFFFFFFFFFE; // FFFF:FFFFFFFF is every responder

class EnttecProRdm final : public RdmTransport {
public:
    EnttecProRdm(std::unique_ptr<SerialPort> port, QString port_name, RdmUid source)
        : port_(std::move(port)), port_name_(std::move(port_name)), source_(source)
    {
    }
    ~EnttecProRdm() override
    {
        try {
            port_->close();
        } catch (const DMXError&) {
            // Closing a port whose device has gone: nothing to do.
        }
    }

    QString name() const override { return enttec_pro_rdm_line_name(port_name_); }

    std::vector<RdmUid> discover(bool full) override
    {
        if (full)
            found_.clear();
        broadcast(rdm_pid::DISC_UN_MUTE);
        // An incremental pass keeps those still there muted, and so out of the search.
        for (auto it = found_.begin(); it != found_.end();)
            it = mute(*it) ? std::next(it) : found_.erase(it);
        int branches = 0;
        std::set<RdmUid> ghosts;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{{0, LAST_UID}};
        while (!ranges.empty()) {
            if (stopping())
                throw DMXError(RDM_STOPPED);
            const auto [lower, upper] = ranges.back();
            if (++branches > RDM_MAX_BRANCHES)
                throw DMXError(QStringLiteral("RDM discovery on %1 gave up: the line answers every branch with noise").arg(name()));
            const std::optional<std::vector<std::uint8_t>> heard = branch(lower, upper);
            if (!heard) { // nobody in this branch
                ranges.pop_back();
                continue;
            }
            const RdmBranchAnswer answer = decode_rdm_branch_answer(*heard);
            // One answer that a mute proves: found, and the same branch is asked again for more.
            // Neighbours answering together can OR into a valid UID, checksum and all: one found
            // (muted) already is such a ghost, and so is one that did not answer its mute (asked
            // once a pass, and again only where its branch has narrowed to it alone); the branch
            // is split like any collision.
            if (const auto uid = answer.uid; uid && uid->value() >= lower && uid->value() <= upper && !found_.contains(*uid) &&
                                             (!ghosts.contains(*uid) || lower == upper)) {
                if (mute(*uid)) {
                    found_.insert(*uid);
                    continue;
                }
                ghosts.insert(*uid);
            }
            ranges.pop_back();
            if (lower == upper)
                continue; // one UID that answers but will not be muted: nothing more to learn of it
            const std::uint64_t middle = lower + (upper - lower) / 2;
            ranges.push_back({middle + 1, upper});
            ranges.push_back({lower, middle});
        }
        broadcast(rdm_pid::DISC_UN_MUTE);
        return {found_.begin(), found_.end()};
    }

    RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub_device, std::uint16_t pid,
                     const std::vector<std::uint8_t>& data) override
    {
        const RdmRequest asked{uid, source_, ++transaction_, 1, sub_device, command_class, pid, data};
        send(ENTTEC_PRO_SEND_RDM, encode_rdm_request(asked));
        if (uid.broadcast())
            return {RdmReply::Outcome::Broadcast, {}, {}};
        return read_reply(asked);
    }

private:
    void send(std::uint8_t label, const std::vector<std::uint8_t>& packet)
    {
        port_->write(encode_enttec_pro_message(label, packet));
        port_->drain();
    }

    // The next label-5 or label-12 message within the limit; nothing when none came.
    std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> next_message()
    {
        const auto give_up = Clock::now() + ENTTEC_PRO_RDM_LIMIT;
        std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> got;
        std::uint8_t buffer[600];
        while (!got) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
            if (left.count() <= 0 || stopping())
                return std::nullopt;
            const std::size_t read = port_->read(buffer, left);
            parser_.feed(std::span<const std::uint8_t>(buffer, read), [&](std::uint8_t label, std::span<const std::uint8_t> message) {
                if (!got && (label == ENTTEC_PRO_RECEIVED_DMX || label == ENTTEC_PRO_RDM_TIMEOUT))
                    got.emplace(label, std::vector<std::uint8_t>(message.begin(), message.end()));
            });
        }
        return got;
    }

    RdmReply read_reply(const RdmRequest& asked)
    {
        const auto message = next_message();
        if (!message || message->first == ENTTEC_PRO_RDM_TIMEOUT)
            return {};
        const std::vector<std::uint8_t>& data = message->second;
        if (data.empty() || data[0] != 0) // the widget's status: the bytes came in broken
            return {RdmReply::Outcome::Invalid, {}, QStringLiteral("a response the widget received broken")};
        auto decoded = decode_rdm_response(std::span(data).subspan(1), asked);
        if (auto* reason = std::get_if<QString>(&decoded))
            return {RdmReply::Outcome::Invalid, {}, *reason};
        return {RdmReply::Outcome::Answered, std::get<RdmResponse>(std::move(decoded)), {}};
    }

    void broadcast(std::uint16_t pid)
    {
        const RdmRequest asked{RDM_ALL_DEVICES, source_, ++transaction_, 1, 0, RdmCommandClass::Discovery, pid, {}};
        send(ENTTEC_PRO_SEND_RDM, encode_rdm_request(asked));
    }

    // DISC_MUTE to one responder; whether it answered as itself.
    bool mute(RdmUid uid)
    {
        const RdmRequest asked{uid, source_, ++transaction_, 1, 0, RdmCommandClass::Discovery, rdm_pid::DISC_MUTE, {}};
        send(ENTTEC_PRO_SEND_RDM, encode_rdm_request(asked));
        return read_reply(asked).outcome == RdmReply::Outcome::Answered;
    }

    // The bytes a branch brought back (the widget's status byte off); nothing where nobody answered.
    std::optional<std::vector<std::uint8_t>> branch(std::uint64_t lower, std::uint64_t upper)
    {
        const RdmRequest asked{RDM_ALL_DEVICES, source_, ++transaction_, 1, 0, RdmCommandClass::Discovery, rdm_pid::DISC_UNIQUE_BRANCH,
                               rdm_branch_data(RdmUid::from_value(lower), RdmUid::from_value(upper))};
        send(ENTTEC_PRO_SEND_RDM_DISCOVERY, encode_rdm_request(asked));
        const auto message = next_message();
        if (!message || message->first == ENTTEC_PRO_RDM_TIMEOUT)
            return std::nullopt;
        const std::vector<std::uint8_t>& data = message->second;
        // Broken bytes (a status other than 0) are what a collision sounds like: kept, to be split.
        return data.empty() ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(data.begin() + 1, data.end());
    }

    std::unique_ptr<SerialPort> port_;
    QString port_name_;
    RdmUid source_;
    std::uint8_t transaction_ = 0;
    EnttecProParser parser_;
    std::set<RdmUid> found_;
};

} // namespace

RdmUid tester_rdm_uid()
{
    static const RdmUid uid{0x7FF0, QRandomGenerator::global()->bounded(1u, 0xFFFFFFFEu)};
    return uid;
}

QString enttec_pro_rdm_line_name(const QString& port) { return QStringLiteral("Enttec Pro on %1").arg(port); }

std::unique_ptr<RdmTransport> open_enttec_pro_rdm(const SerialPortFactory& make_port, const QString& port_name, RdmUid source)
{
    std::unique_ptr<SerialPort> port = make_port();
    SerialSettings settings = ENTTEC_PRO_SETTINGS;
    settings.reads = true;
    port->open(port_name, settings);
    return std::make_unique<EnttecProRdm>(std::move(port), port_name, source);
}
