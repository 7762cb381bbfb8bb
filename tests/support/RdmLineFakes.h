#pragma once
// A line of RDM responders, and what the tester reaches it through. An Enttec DMX USB Pro with RDM
// firmware as a serial port: each label-7 or label-11 message written is read as the E1.20 packet
// it carries and answered as the responders would, in the widget's label-5 and label-12 messages,
// ready for the next read. An Art-Net node as a peer of the fake listener: its table of UIDs in
// ArtTodData blocks, each ArtRdm answered with one. Several responders in one discovery branch
// answer at once: their bytes ORed, as on the wire. A test may put its own bytes in place of any
// answer (hostile responses).

#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "protocol/ArtNetPacket.h"
#include "protocol/ArtNetPoll.h"
#include "protocol/ArtNetRdm.h"
#include "protocol/ByteFields.h"
#include "protocol/EnttecProMessages.h"
#include "protocol/RdmPacket.h"
#include "protocol/RdmParameters.h"
#include "platform/DatagramListener.h"
#include "platform/SerialPort.h"
#include "rdm/EnttecProRdm.h"

// A sub-device of a responder: its number, and the slots it takes.
struct FakeSubDevice {
    std::uint16_t number = 1;
    std::uint16_t address = 1;
    std::uint16_t footprint = 1;
};

struct FakeResponder {
    RdmUid uid;
    QString label;
    std::uint16_t address = 1;
    std::uint16_t footprint = 1;
    bool identifying = false;
    bool muted = false;
    bool silent = false; // discovered, but answers nothing else
    std::vector<FakeSubDevice> sub_devices = {};
    std::uint32_t lamp_hours = 0;
    // SENSOR_DEFINITION's and SENSOR_VALUE's data for sensor 0; none: no sensors.
    std::vector<std::uint8_t> sensor_definition = {}, sensor_value = {};
    // Each slot's label ID in SLOT_INFO (all primary slots) and its SLOT_DESCRIPTION; none: neither answered.
    std::vector<std::uint16_t> slot_labels = {};
    QStringList slot_names = {};
};

// Responders on one line, answering E1.20 requests as fixtures do.
struct FakeRdmLine {
    std::vector<FakeResponder> responders;
    // Replaces the answer to a request that reaches a responder: the bytes that come back in its
    // place (nothing: the answer as the responder gives it).
    std::function<std::optional<std::vector<std::uint8_t>>(const RdmRequest&)> replace;

    FakeResponder* find(RdmUid uid)
    {
        for (FakeResponder& responder : responders)
            if (responder.uid == uid)
                return &responder;
        return nullptr;
    }

    // A request as the line carries it (start code first); nothing for anything else.
    static std::optional<RdmRequest> read_request(std::span<const std::uint8_t> packet)
    {
        if (packet.size() < RDM_HEADER_LENGTH + 2 || packet[0] != RDM_START_CODE || packet.size() < RDM_HEADER_LENGTH + packet[23])
            return std::nullopt;
        RdmRequest request;
        request.destination = {std::uint16_t(get_be16(packet, 3)), get_be32(packet, 5)};
        request.source = {std::uint16_t(get_be16(packet, 9)), get_be32(packet, 11)};
        request.transaction = packet[15];
        request.port = packet[16];
        request.sub_device = std::uint16_t(get_be16(packet, 18));
        request.command_class = RdmCommandClass(packet[20]);
        request.pid = std::uint16_t(get_be16(packet, 21));
        request.data.assign(packet.begin() + RDM_HEADER_LENGTH, packet.begin() + RDM_HEADER_LENGTH + packet[23]);
        return request;
    }

    // What comes back to a request (not a discovery branch): nothing where nobody answers.
    std::optional<std::vector<std::uint8_t>> respond(const RdmRequest& request)
    {
        if (request.destination.broadcast()) {
            if (request.pid == rdm_pid::DISC_UN_MUTE)
                for (FakeResponder& responder : responders)
                    responder.muted = false;
            return std::nullopt;
        }
        FakeResponder* responder = find(request.destination);
        if (!responder || (responder->silent && request.command_class != RdmCommandClass::Discovery))
            return std::nullopt;
        if (replace)
            if (auto bytes = replace(request))
                return bytes;
        return answer(*responder, request);
    }

    std::vector<std::uint8_t> answer(FakeResponder& responder, const RdmRequest& request)
    {
        const auto ack = [&](std::vector<std::uint8_t> data) { return encode_rdm_response(request, RdmResponseType::Ack, data); };
        const auto nack = [&](std::uint16_t reason) {
            std::vector<std::uint8_t> data(2);
            put_be16(data, 0, reason);
            return encode_rdm_response(request, RdmResponseType::NackReason, data);
        };
        const bool set = request.command_class == RdmCommandClass::Set;
        // A sub-device answers for its own slots; one the responder does not have is refused.
        std::uint16_t* address = &responder.address;
        std::uint16_t footprint = responder.footprint;
        if (request.sub_device != 0) {
            const auto sub = std::find_if(responder.sub_devices.begin(), responder.sub_devices.end(),
                                          [&](const FakeSubDevice& one) { return one.number == request.sub_device; });
            if (sub == responder.sub_devices.end())
                return nack(RDM_NACK_SUB_DEVICE_OUT_OF_RANGE);
            address = &sub->address;
            footprint = sub->footprint;
        }
        switch (request.pid) {
        case rdm_pid::DISC_MUTE:
            responder.muted = true;
            return ack({0x00, 0x00});
        case rdm_pid::DEVICE_INFO: {
            std::vector<std::uint8_t> info(19);
            put_be16(info, 0, 0x0100);
            put_be16(info, 4, 0x0101);
            put_be16(info, 10, footprint);
            info[12] = 1;
            info[13] = 1;
            put_be16(info, 14, *address);
            put_be16(info, 16, unsigned(responder.sub_devices.size()));
            info[18] = responder.sensor_definition.empty() ? 0 : 1;
            return ack(info);
        }
        case rdm_pid::LAMP_HOURS:
            if (!responder.lamp_hours)
                return nack(RDM_NACK_UNKNOWN_PID);
            return ack({std::uint8_t(responder.lamp_hours >> 24), std::uint8_t(responder.lamp_hours >> 16),
                        std::uint8_t(responder.lamp_hours >> 8), std::uint8_t(responder.lamp_hours)});
        case rdm_pid::SENSOR_DEFINITION:
        case rdm_pid::SENSOR_VALUE:
            if (responder.sensor_definition.empty())
                return nack(RDM_NACK_UNKNOWN_PID);
            if (request.data != std::vector<std::uint8_t>{0})
                return nack(0x0006);
            return ack(request.pid == rdm_pid::SENSOR_VALUE ? responder.sensor_value : responder.sensor_definition);
        case rdm_pid::SLOT_INFO: {
            if (responder.slot_labels.empty())
                return nack(RDM_NACK_UNKNOWN_PID);
            std::vector<std::uint8_t> info;
            for (std::size_t slot = 0; slot < responder.slot_labels.size(); ++slot)
                info.insert(info.end(), {std::uint8_t(slot >> 8), std::uint8_t(slot), 0x00, std::uint8_t(responder.slot_labels[slot] >> 8),
                                         std::uint8_t(responder.slot_labels[slot])});
            return ack(info);
        }
        case rdm_pid::SLOT_DESCRIPTION: {
            const unsigned slot = request.data.size() == 2 ? get_be16(request.data, 0) : 0xFFFF;
            if (slot >= unsigned(responder.slot_names.size()))
                return nack(RDM_NACK_UNKNOWN_PID);
            std::vector<std::uint8_t> text{std::uint8_t(slot >> 8), std::uint8_t(slot)};
            const QByteArray name = responder.slot_names[qsizetype(slot)].toLatin1();
            text.insert(text.end(), name.begin(), name.end());
            return ack(text);
        }
        case rdm_pid::DEVICE_LABEL:
            if (set) {
                responder.label = QString::fromLatin1(reinterpret_cast<const char*>(request.data.data()), qsizetype(request.data.size()));
                return ack({});
            } else {
                const QByteArray text = responder.label.toLatin1();
                return ack({text.begin(), text.end()});
            }
        case rdm_pid::DMX_START_ADDRESS:
            if (set) {
                const unsigned asked = request.data.size() == 2 ? get_be16(request.data, 0) : 0;
                if (asked < 1 || asked > 512)
                    return nack(0x0006);
                *address = std::uint16_t(asked);
                return ack({});
            }
            return ack({std::uint8_t(*address >> 8), std::uint8_t(*address)});
        case rdm_pid::IDENTIFY_DEVICE:
            if (set) {
                responder.identifying = !request.data.empty() && request.data[0];
                return ack({});
            }
            return ack({std::uint8_t(responder.identifying)});
        default:
            return nack(0x0000);
        }
    }

    // Every unmuted responder in the branch answers at once: their bytes ORed; empty for none.
    std::vector<std::uint8_t> branch_answer(const RdmRequest& request) const
    {
        const std::uint64_t lower = RdmUid{std::uint16_t(get_be16(request.data, 0)), get_be32(request.data, 2)}.value();
        const std::uint64_t upper = RdmUid{std::uint16_t(get_be16(request.data, 6)), get_be32(request.data, 8)}.value();
        std::vector<std::uint8_t> heard;
        for (const FakeResponder& responder : responders) {
            if (responder.muted || responder.uid.value() < lower || responder.uid.value() > upper)
                continue;
            const std::vector<std::uint8_t> answer = encode_rdm_branch_answer(responder.uid);
            heard.resize(std::max(heard.size(), answer.size()));
            for (std::size_t i = 0; i < answer.size(); ++i)
                heard[i] |= answer[i];
        }
        return heard;
    }
};

// The widget in front of the line.
struct EnttecProRdmLine : FakeRdmLine {
    // Raw bytes the widget hands over ahead of the next answer (noise on the USB line).
    std::vector<std::uint8_t> noise;
    int branches = 0;  // DISC_UNIQUE_BRANCH requests
    std::vector<std::vector<std::uint8_t>> written; // each write to the widget, as it came
    QString opened;    // "open /dev/ttyUSB0 57600 reading"
    std::deque<std::uint8_t> pending;
    std::mutex mutex;
    std::condition_variable answered; // bytes put in `pending`

    // The packet the widget puts on the line, answered.
    void take(std::uint8_t label, std::span<const std::uint8_t> packet)
    {
        const std::optional<RdmRequest> request = read_request(packet);
        if (!request)
            return;
        pending.insert(pending.end(), noise.begin(), noise.end());
        noise.clear();
        if (label == ENTTEC_PRO_SEND_RDM_DISCOVERY) {
            ++branches;
            if (const std::vector<std::uint8_t> heard = branch_answer(*request); !heard.empty())
                return hand_over(heard);
            const auto message = encode_enttec_pro_message(ENTTEC_PRO_RDM_TIMEOUT, {});
            pending.insert(pending.end(), message.begin(), message.end());
            return;
        }
        // Nobody answering: the widget's own time-out ends the wait.
        if (const auto answer = respond(*request))
            hand_over(*answer);
    }

    // A label-5 message: status 0, then the bytes.
    void hand_over(const std::vector<std::uint8_t>& bytes)
    {
        std::vector<std::uint8_t> data{0x00};
        data.insert(data.end(), bytes.begin(), bytes.end());
        const auto message = encode_enttec_pro_message(ENTTEC_PRO_RECEIVED_DMX, data);
        pending.insert(pending.end(), message.begin(), message.end());
    }
};

class EnttecProRdmPort final : public SerialPort {
public:
    explicit EnttecProRdmPort(std::shared_ptr<EnttecProRdmLine> line) : line_(std::move(line)) {}

    void open(const QString& name, const SerialSettings& settings) override
    {
        std::lock_guard lock(line_->mutex);
        line_->opened = QStringLiteral("open %1 %2%3").arg(name).arg(settings.baud_rate).arg(settings.reads ? " reading" : "");
        open_ = true;
    }
    bool is_open() const override { return open_; }
    void write(std::span<const std::uint8_t> bytes) override
    {
        std::lock_guard lock(line_->mutex);
        line_->written.emplace_back(bytes.begin(), bytes.end());
        parser_.feed(bytes, [this](std::uint8_t label, std::span<const std::uint8_t> data) {
            if (label == ENTTEC_PRO_SEND_RDM || label == ENTTEC_PRO_SEND_RDM_DISCOVERY)
                line_->take(label, data);
        });
        line_->answered.notify_all();
    }
    void drain() override {}
    void set_break(bool) override {}
    // What the widget has handed over; as a real port, waits up to `wait` for it (a responder that
    // stays silent leaves the transport's own time-out to run).
    std::size_t read(std::span<std::uint8_t> into, std::chrono::milliseconds wait) override
    {
        std::unique_lock lock(line_->mutex);
        if (!line_->answered.wait_for(lock, wait, [this] { return !line_->pending.empty(); }))
            return 0;
        const std::size_t count = std::min(into.size(), line_->pending.size());
        std::copy_n(line_->pending.begin(), count, into.begin());
        line_->pending.erase(line_->pending.begin(), line_->pending.begin() + std::ptrdiff_t(count));
        return count;
    }
    void close() override { open_ = false; }

private:
    std::shared_ptr<EnttecProRdmLine> line_;
    EnttecProParser parser_;
    bool open_ = false;
};

inline SerialPortFactory enttec_pro_rdm_factory(std::shared_ptr<EnttecProRdmLine> line)
{
    return [line] { return std::make_unique<EnttecProRdmPort>(line); };
}

// An Art-Net node at `address` whose output port of `port_address` drives the line. Handed each
// datagram the tester sends (ListenerLog::on_send), it answers through the tester's listener.
struct FakeArtNetNode : FakeRdmLine {
    std::uint32_t address = 0x0A000005; // 10.0.0.5
    PortAddress port_address = PortAddress::from_bits(0);
    std::size_t uids_per_block = 200;
    // Answers come from this address (another node, where a test says so).
    std::optional<std::uint32_t> answer_from;
    // What it answers a poll with, where a test writes its reply itself (more ports, other names).
    std::optional<std::vector<std::uint8_t>> poll_reply;
    int flushes = 0, tod_requests = 0;

    void take(DatagramListener& listener, std::uint32_t to, std::span<const std::uint8_t> datagram)
    {
        if (to != address)
            return;
        const auto reply = [&](const std::vector<std::uint8_t>& packet) {
            if (listener.on_datagram)
                listener.on_datagram(answer_from.value_or(address), packet);
        };
        // A poll: its one output port, at its Port-Address.
        if (is_artpoll(datagram)) {
            reply(poll_reply.value_or(encode_artpollreply(address, port_address)));
            return;
        }
        const bool flush = has_artnet_header(datagram, ARTNET_OP_TOD_CONTROL);
        if (flush || has_artnet_header(datagram, ARTNET_OP_TOD_REQUEST)) {
            ++(flush ? flushes : tod_requests);
            std::vector<RdmUid> table;
            for (const FakeResponder& responder : responders)
                table.push_back(responder.uid);
            std::sort(table.begin(), table.end());
            int block = 0;
            for (std::size_t at = 0; at == 0 || at < table.size(); at += uids_per_block, ++block) {
                const std::size_t count = std::min(uids_per_block, table.size() - at);
                reply(encode_art_tod_data(port_address, int(table.size()), block, std::span(table).subspan(at, count)));
                if (table.empty())
                    break;
            }
            return;
        }
        if (const auto rdm = parse_art_rdm(datagram); rdm && rdm->port_address == port_address)
            if (const auto request = read_request(rdm->rdm))
                if (const auto answer = respond(*request))
                    reply(encode_art_rdm(port_address, *answer));
    }
};
