#pragma once
// Any parameter as a technician reads it: what a GET of each PID takes as parameter data (read from
// words: "sensor_value 0", "dmx_personality_description 2"), and the answer's data in words and as
// a JSON value ("1 hour" for LAMP_HOURS, not 00 00 00 01). An answer whose length is not its PID's
// is not decoded: the caller shows its bytes.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/RdmParameters.h"

// What a GET of `pid` takes after the PID, as usage names it: "SENSOR", "PERSONALITY", … ; empty for
// a PID that takes nothing. A PID E1.20 does not name takes its data as bytes: "[BYTE…]".
QString rdm_get_takes(std::uint16_t pid);

// The parameter data of a GET of `pid` from the words given after it; nothing, with `why` in words,
// where they are not what the PID takes.
std::optional<std::vector<std::uint8_t>> rdm_get_data(std::uint16_t pid, const QStringList& words, QString& why);

struct RdmDecoded {
    QStringList lines; // in words, one item a line; empty: not decoded
    QJsonValue value;  // the same as JSON; null: not decoded
    bool decoded() const { return !lines.isEmpty(); }
};

// An answer of `pid`, decoded. A SENSOR_VALUE is read in its units where its definition is given.
RdmDecoded rdm_decode(std::uint16_t pid, std::span<const std::uint8_t> data, const RdmSensorDefinition* definition = nullptr);

// "Temperature", "Voltage", … (E1.20's sensor types)
QString rdm_sensor_type_text(std::uint8_t type);
// "primary, intensity", "fine control of slot 0", … : a slot as SLOT_INFO describes it
QString rdm_slot_text(std::uint8_t type, std::uint16_t label);

// One slot as SLOT_INFO describes it: its offset from the start address, its type (0: primary)
// and its label (a primary slot's function; a secondary slot's, the offset of the primary it serves).
struct RdmSlotInfo {
    std::uint16_t offset = 0;
    std::uint8_t type = 0;
    std::uint16_t label = 0;
    friend bool operator==(const RdmSlotInfo&, const RdmSlotInfo&) = default;
};
// SLOT_INFO's data; nothing when its length is no multiple of five.
std::optional<std::vector<RdmSlotInfo>> parse_rdm_slot_info(std::span<const std::uint8_t> data);
// A primary slot that sets how bright the fixture is (intensity, intensity master): the ones
// "intensity only" brings up, leaving a moving light's control channel alone.
bool rdm_slot_is_intensity(const RdmSlotInfo& slot);
// A primary slot's function in words ("tilt"); empty where E1.20 names none.
QString rdm_slot_function(const RdmSlotInfo& slot);
