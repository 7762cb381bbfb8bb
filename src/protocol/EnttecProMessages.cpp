/*
 * Frames messages for an Enttec widget and cuts the widget's byte stream back into messages. One
 * private builder writes each outgoing message, with or without a DMX start code. Incoming bytes
 * go through a state machine that hands finished messages to a callback, and the data of a
 * received-DMX message can then be split by parse_enttec_pro_received.
 */
#include "EnttecProMessages.h"

#include <algorithm>

#include "core/Dmx.h"

namespace {

std::vector<std::uint8_t> enttec_pro_message(std::uint8_t label, std::span<const std::uint8_t> data, bool start_code)
{
    // The start code counts as data: 512 levels give length 513 (0x0201), sent as 01 then 02.
    const std::size_t length = data.size() + (start_code ? 1 : 0);
    std::vector<std::uint8_t> message;
    message.reserve(length + 5);
    message.push_back(ENTTEC_PRO_START);
    message.push_back(label);
    message.push_back(static_cast<std::uint8_t>(length & 0xFF));
    message.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
    if (start_code)
        message.push_back(DMX_START_CODE);
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(ENTTEC_PRO_END);
    return message;
}

} // namespace

std::vector<std::uint8_t> encode_enttec_pro_message(std::uint8_t label, std::span<const std::uint8_t> data)
{
    return enttec_pro_message(label, data, false);
}

std::vector<std::uint8_t> encode_enttec_pro_dmx(std::span<const std::uint8_t> levels)
{
    return enttec_pro_message(ENTTEC_PRO_SEND_DMX, levels, true);
}

std::vector<std::uint8_t> encode_enttec_pro_receive_mode(bool changes_only)
{
    const std::uint8_t mode = changes_only ? 1 : 0;
    return enttec_pro_message(ENTTEC_PRO_RECEIVE_MODE, std::span(&mode, 1), false);
}

std::vector<std::uint8_t> encode_dmx512_packet(std::span<const std::uint8_t> levels)
{
    std::vector<std::uint8_t> packet(levels.size() + 1);
    packet[0] = DMX_START_CODE;
    std::copy(levels.begin(), levels.end(), packet.begin() + 1);
    return packet;
}

std::optional<EnttecProReceived> parse_enttec_pro_received(std::span<const std::uint8_t> data)
{
    if (data.size() < 2)
        return std::nullopt;
    const std::span<const std::uint8_t> received = data.subspan(2);
    // The levels are a view into `data`, not a copy, so they last only as long as the caller's
    // buffer.
    return EnttecProReceived{data[0], data[1], received.first(std::min<std::size_t>(received.size(), CHANNELS))};
}

// All progress is held in members, so a message may be split between calls at any byte. The data
// given to `message` is a view of data_, which the next message reuses: copy it to keep it.
void EnttecProParser::feed(std::span<const std::uint8_t> bytes, const Message& message)
{
    for (const std::uint8_t byte : bytes) {
        switch (state_) {
        case State::Hunt:
            if (byte == ENTTEC_PRO_START)
                state_ = State::Label;
            break;
        case State::Label:
            label_ = byte;
            state_ = State::LengthLow;
            break;
        case State::LengthLow:
            length_ = byte;
            state_ = State::LengthHigh;
            break;
        case State::LengthHigh:
            length_ |= std::size_t(byte) << 8;
            data_.clear();
            // Checked before any data is stored, so a false 7E in the stream cannot make the
            // parser swallow thousands of bytes.
            if (length_ > ENTTEC_PRO_MAX_DATA) {
                ++broken_;
                state_ = byte == ENTTEC_PRO_START ? State::Label : State::Hunt;
            } else {
                // A message without data must skip Data: that state stores a byte before
                // comparing, so the size would never equal 0.
                state_ = length_ == 0 ? State::End : State::Data;
            }
            break;
        case State::Data:
            data_.push_back(byte);
            if (data_.size() == length_)
                state_ = State::End;
            break;
        case State::End:
            if (byte == ENTTEC_PRO_END) {
                message(label_, data_);
                state_ = State::Hunt;
            } else {
                ++broken_;
                // The byte that broke the message may itself start the next one, so it is not
                // thrown away.
                state_ = byte == ENTTEC_PRO_START ? State::Label : State::Hunt;
            }
            break;
        }
    }
}
