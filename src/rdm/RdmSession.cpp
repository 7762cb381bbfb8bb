/*
 * Turns single RDM requests into complete answers and builds fixture reads, sensor lists and
 * verified sets on top of them. Requests other than discovery go through ask(), which repeats,
 * waits or fetches queued messages until it has the whole data or throws. RdmFailure means that
 * the responder failed to give a usable answer, and some readers absorb it to leave a field empty.
 * A plain DMXError means that the transport failed or was stopped, and it passes through those
 * handlers to the caller.
 */
#include "RdmSession.h"

#include <thread>

#include "core/Dmx.h"
#include "protocol/ByteFields.h"

namespace {

// The status type a queued-message request asks for: errors only, so that a responder with
// nothing queued answers with little.
constexpr std::uint8_t STATUS_ERROR = 0x04;
// A responder reports the severity asked for and those above it, so asking for advisories brings
// warnings and errors too.
constexpr std::uint8_t STATUS_ADVISORY = 0x02;
constexpr std::chrono::milliseconds ACK_TIMER_UNIT{100};

std::vector<std::uint8_t> be16_data(unsigned value)
{
    // put_be16 writes in place, so the two bytes must exist first. 300 becomes 0x01 0x2C.
    std::vector<std::uint8_t> data(2);
    put_be16(data, 0, value);
    return data;
}

} // namespace

QString rdm_pid_text(std::uint16_t pid)
{
    const QString name = rdm_pid_name(pid);
    return name.isEmpty() ? QStringLiteral("PID 0x%1").arg(pid, 4, 16, QLatin1Char('0')) : name;
}

QString RdmFixture::name() const
{
    // A sub-device goes by its owner's name even if it has a label of its own. The owner is filled
    // in by take_names_of(), which has to run before this name is of use.
    if (sub_device != 0)
        return QStringLiteral("%1, sub-device %2").arg(owner).arg(sub_device);
    if (!label.isEmpty())
        return label;
    if (!model.isEmpty())
        return model;
    return uid.text();
}

void RdmFixture::take_names_of(const RdmFixture& root)
{
    // The name is resolved at this moment, so the root's label and model must have been read
    // already. The sub-device's own label is left as it is.
    owner = root.name();
    manufacturer = root.manufacturer;
    model = root.model;
    software = root.software;
}

QString rdm_target_text(RdmUid uid, std::uint16_t sub_device)
{
    return sub_device == 0 ? uid.text() : QStringLiteral("%1 sub-device %2").arg(uid.text()).arg(sub_device);
}

std::optional<int> RdmFixture::address() const
{
    // Addresses 1 to 512 pass. The footprint is not looked at here, so a caller that needs
    // occupied slots must test it as well, as rdm_patch() does.
    if (!info || info->start_address == RDM_NO_ADDRESS || info->start_address == 0 || info->start_address > CHANNELS)
        return std::nullopt;
    return info->start_address;
}

// The transport is held by reference and must outlive the session. Without a `pause` the session
// sleeps on the calling thread.
RdmSession::RdmSession(RdmTransport& transport, std::function<void(std::chrono::milliseconds)> pause)
    : transport_(transport), pause_(pause ? std::move(pause) : [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); })
{
}

// Loops until a plain ACK completes the answer. ACK_TIMER switches the loop to fetching queued
// messages, while ACK_OVERFLOW keeps the data so far and sends the same kind of request again for
// the next part. A broadcast returns empty data at once, as nobody answers it.
std::vector<std::uint8_t> RdmSession::ask(RdmCommandClass command_class, RdmUid uid, std::uint16_t pid,
                                          const std::vector<std::uint8_t>& data, std::uint16_t sub_device)
{
    const QString what = rdm_pid_text(pid);
    const QString who = rdm_target_text(uid, sub_device);
    std::vector<std::uint8_t> whole;
    std::chrono::milliseconds waited{0};
    int parts = 0;
    bool queued = false; // fetching the answer an ACK_TIMER promised
    for (;;) {
        // Checked before each request, so a stop takes effect between parts and after a pause. It
        // is not an RdmFailure, so the readers that tolerate a missing label do not swallow it.
        if (transport_.stopping())
            throw DMXError(RDM_STOPPED);
        const RdmReply reply = queued ? transport_.request(RdmCommandClass::Get, uid, sub_device, rdm_pid::QUEUED_MESSAGE, {STATUS_ERROR})
                                      : transport_.request(command_class, uid, sub_device, pid, data);
        switch (reply.outcome) {
        case RdmReply::Outcome::Broadcast:
            return {};
        case RdmReply::Outcome::NoAnswer:
            throw RdmFailure(QStringLiteral("%1 did not answer %2").arg(who, what));
        case RdmReply::Outcome::Invalid:
            throw RdmFailure(QStringLiteral("%1 answered %2 with %3").arg(who, what, reply.reason));
        case RdmReply::Outcome::Answered:
            break;
        }
        const RdmResponse& response = reply.response;
        // Both types carry one 16-bit value, which get_be16 reads below; the length has to be
        // settled before that.
        if ((response.type == RdmResponseType::AckTimer || response.type == RdmResponseType::NackReason) &&
            response.data.size() != 2)
            throw RdmFailure(QStringLiteral("%1 answered %2 with a malformed %3")
                                 .arg(who, what, response.type == RdmResponseType::AckTimer ? QStringLiteral("ACK_TIMER")
                                                                                                   : QStringLiteral("NACK")));
        // What a queued-message request brings back may be another message, or nothing yet.
        const bool ours = !queued || response.pid == pid;
        // This comes before the NACK test so that a queued NACK about another PID is not taken as
        // the refusal of this request. Such a message is passed over and counts as one more unit
        // of waiting.
        if (response.type == RdmResponseType::AckTimer || (queued && !ours)) {
            // The timer counts tenths of a second: 3 waits 300 ms. A 0 is raised to 100 ms, so
            // each round adds to `waited` and the loop is bound to reach the limit.
            const auto delay = response.type == RdmResponseType::AckTimer
                                   ? std::max(ACK_TIMER_UNIT, ACK_TIMER_UNIT * get_be16(response.data, 0))
                                   : ACK_TIMER_UNIT;
            waited += delay;
            // Tested before pausing, so a wait that would break the limit is not begun: a timer of
            // 50 makes exactly 5000 ms and is waited out, 51 fails at once. Only the pauses count,
            // not the time spent in requests.
            if (waited > RDM_ACK_TIMER_LIMIT)
                throw RdmFailure(QStringLiteral("%1 did not answer %2 in %3 s").arg(who, what).arg(RDM_ACK_TIMER_LIMIT.count() / 1000));
            pause_(delay);
            queued = true;
            continue;
        }
        if (response.type == RdmResponseType::NackReason)
        {
            const auto reason = std::uint16_t(get_be16(response.data, 0));
            throw RdmFailure(QStringLiteral("%1 refused %2: %3").arg(who, what, rdm_nack_text(reason)), reason);
        }
        whole.insert(whole.end(), response.data.begin(), response.data.end());
        if (response.type == RdmResponseType::Ack)
            return whole;
        // Bounds a responder that answers with ACK_OVERFLOW without end. The 64th part that still
        // announces more is the one that throws.
        if (++parts >= RDM_OVERFLOW_LIMIT)
            throw RdmFailure(QStringLiteral("%1 answered %2 in more than %3 parts").arg(who, what).arg(RDM_OVERFLOW_LIMIT));
    }
}

std::vector<std::uint8_t> RdmSession::get(RdmUid uid, std::uint16_t pid, const std::vector<std::uint8_t>& data, std::uint16_t sub_device)
{
    return ask(RdmCommandClass::Get, uid, pid, data, sub_device);
}

std::vector<std::uint8_t> RdmSession::set(RdmUid uid, std::uint16_t pid, const std::vector<std::uint8_t>& data, std::uint16_t sub_device)
{
    return ask(RdmCommandClass::Set, uid, pid, data, sub_device);
}

RdmFixture RdmSession::read(RdmUid uid, std::uint16_t sub_device)
{
    RdmFixture fixture = read_one(uid, sub_device);
    // Only a root read looks for sub-devices; read_sub_devices() calls read_one() directly, so the
    // search does not nest.
    if (sub_device == 0)
        fixture.sub_devices = read_sub_devices(fixture);
    return fixture;
}

RdmFixture RdmSession::read_one(RdmUid uid, std::uint16_t sub_device)
{
    RdmFixture fixture;
    fixture.uid = uid;
    fixture.sub_device = sub_device;
    // Not caught here: a failure of DEVICE_INFO ends this read, and read_sub_devices() uses that
    // failure to tell a gap from the end of its search.
    const std::vector<std::uint8_t> info = get(uid, rdm_pid::DEVICE_INFO, {}, sub_device);
    fixture.info = parse_rdm_device_info(info);
    if (!fixture.info)
        throw RdmFailure(QStringLiteral("%1 answered DEVICE_INFO with %2 bytes, not 19").arg(fixture.target_text()).arg(info.size()));
    // A label the fixture does not support (NACK) stays empty; the link failing ends the read.
    const auto text = [&](std::uint16_t pid) {
        try {
            return parse_rdm_text(get(uid, pid, {}, sub_device));
        } catch (const RdmFailure&) {
            // Silence and invalid replies end up here as well as NACKs, so an empty text does not
            // prove that the parameter is unsupported.
            return QString();
        }
    };
    fixture.label = text(rdm_pid::DEVICE_LABEL);
    // Sub-devices get these three from the root through take_names_of(), which saves three
    // requests for each of them.
    if (sub_device == 0) {
        fixture.manufacturer = text(rdm_pid::MANUFACTURER_LABEL);
        fixture.model = text(rdm_pid::DEVICE_MODEL_DESCRIPTION);
        fixture.software = text(rdm_pid::SOFTWARE_VERSION_LABEL);
    }
    // Personalities are numbered from 1, so 0 leaves nothing to ask a description for.
    if (fixture.info->personality > 0)
        fixture.personality = personality(uid, fixture.info->personality, sub_device);
    return fixture;
}

std::vector<RdmFixture> RdmSession::read_sub_devices(const RdmFixture& root)
{
    // Sub-device numbers need not follow on from each other: each number is asked until as many as
    // the root counts have answered. One that does not answer at all ends the search (the
    // responder answers no sub-device); one out of range is a gap in the numbering.
    std::vector<RdmFixture> found;
    const int count = std::min<int>(root.info->sub_devices, RDM_MAX_SUB_DEVICE);
    // With a count of 2 and sub-devices numbered 1 and 3, number 2 is refused as out of range and
    // skipped, 3 is read, and the loop ends there. A count of 0 sends no request.
    for (int number = 1; number <= RDM_MAX_SUB_DEVICE && int(found.size()) < count; ++number) {
        try {
            RdmFixture sub = read_one(root.uid, std::uint16_t(number));
            sub.take_names_of(root);
            found.push_back(std::move(sub));
        } catch (const RdmFailure& failure) {
            // A failure without a NACK has an empty nack(), which compares unequal and so ends the
            // search too. Those found up to then are still returned.
            if (failure.nack() != RDM_NACK_SUB_DEVICE_OUT_OF_RANGE)
                break;
        }
    }
    return found;
}

std::optional<RdmPersonality> RdmSession::personality(RdmUid uid, int number, std::uint16_t sub_device)
{
    try {
        std::optional<RdmPersonality> found =
            parse_rdm_personality(get(uid, rdm_pid::DMX_PERSONALITY_DESCRIPTION, {std::uint8_t(number)}, sub_device));
        if (found && found->number != number)
            return std::nullopt; // the description of another personality is none of this one
        return found;
    } catch (const RdmFailure&) {
        // A missing description is not an error: read_one() keeps the fixture and leaves its
        // personality empty.
        return std::nullopt;
    }
}

std::vector<RdmSensor> RdmSession::sensors(RdmUid uid, int count, std::uint16_t sub_device)
{
    std::vector<RdmSensor> found;
    // Sensors are numbered from 0, and E1.20 reserves 0xFF to mean all sensors, so 0xFE is the
    // last one that can be asked for singly.
    for (int number = 0; number < count && number < 0xFF; ++number) {
        // Failures are not caught in this method: a NACK or silence for one sensor ends the whole
        // list. Only a definition that cannot be parsed, or that names another sensor, is skipped.
        const std::optional<RdmSensorDefinition> definition =
            parse_rdm_sensor_definition(get(uid, rdm_pid::SENSOR_DEFINITION, {std::uint8_t(number)}, sub_device));
        if (!definition || definition->number != number)
            continue;
        RdmSensor sensor{*definition, parse_rdm_sensor_value(get(uid, rdm_pid::SENSOR_VALUE, {std::uint8_t(number)}, sub_device))};
        // A value reported for another sensor is dropped, but the sensor stays in the list with
        // its definition alone.
        if (sensor.value && sensor.value->number != number)
            sensor.value.reset();
        found.push_back(sensor);
    }
    return found;
}

std::vector<RdmStatusMessage> RdmSession::status(RdmUid uid)
{
    // An answer that cannot be parsed gives an empty list, the same as a responder with nothing to
    // report.
    return parse_rdm_status_messages(get(uid, rdm_pid::STATUS_MESSAGES, {STATUS_ADVISORY})).value_or(std::vector<RdmStatusMessage>{});
}

int RdmSession::set_address(RdmUid uid, int address, std::uint16_t sub_device)
{
    set(uid, rdm_pid::DMX_START_ADDRESS, be16_data(unsigned(address)), sub_device);
    // The caller gets what the fixture now reports, which may differ from what was sent. This
    // needs a single responder: a broadcast brings no data back and fails the length check.
    const std::vector<std::uint8_t> now = get(uid, rdm_pid::DMX_START_ADDRESS, {}, sub_device);
    if (now.size() != 2)
        throw RdmFailure(QStringLiteral("%1 answered DMX_START_ADDRESS with %2 bytes, not 2").arg(rdm_target_text(uid, sub_device)).arg(now.size()));
    return int(get_be16(now, 0));
}

QString RdmSession::set_label(RdmUid uid, const QString& label, std::uint16_t sub_device)
{
    // Latin-1 has one byte per character, so the cut cannot split one. Characters outside Latin-1
    // do not survive the conversion, which the label read back will show.
    const QByteArray text = label.toLatin1().left(int(RDM_MAX_LABEL));
    set(uid, rdm_pid::DEVICE_LABEL, std::vector<std::uint8_t>(text.begin(), text.end()), sub_device);
    return parse_rdm_text(get(uid, rdm_pid::DEVICE_LABEL, {}, sub_device));
}

int RdmSession::set_personality(RdmUid uid, int personality, std::uint16_t sub_device)
{
    set(uid, rdm_pid::DMX_PERSONALITY, {std::uint8_t(personality)}, sub_device);
    const std::vector<std::uint8_t> now = get(uid, rdm_pid::DMX_PERSONALITY, {}, sub_device);
    if (now.size() != 2)
        throw RdmFailure(QStringLiteral("%1 answered DMX_PERSONALITY with %2 bytes, not 2").arg(rdm_target_text(uid, sub_device)).arg(now.size()));
    // The answer holds the current personality first and the number of personalities second.
    return now[0];
}

// Unlike the other setters this is not read back, and the session keeps no record of it. RdmRunner
// remembers the targets it switched on and switches them off before it closes the line.
void RdmSession::identify(RdmUid uid, bool on, std::uint16_t sub_device)
{
    set(uid, rdm_pid::IDENTIFY_DEVICE, {std::uint8_t(on ? 1 : 0)}, sub_device);
}
