#pragma once
// What RDM's parameters mean: the E1.20 PIDs by name, NACK reasons and product categories in
// words, and the parameter data of the answers the tester reads, each parsed only where its length
// is right (nothing otherwise).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rdm_pid {
inline constexpr std::uint16_t DISC_UNIQUE_BRANCH = 0x0001;
inline constexpr std::uint16_t DISC_MUTE = 0x0002;
inline constexpr std::uint16_t DISC_UN_MUTE = 0x0003;
inline constexpr std::uint16_t PROXIED_DEVICES = 0x0010;
inline constexpr std::uint16_t PROXIED_DEVICE_COUNT = 0x0011;
inline constexpr std::uint16_t COMMS_STATUS = 0x0015;
inline constexpr std::uint16_t QUEUED_MESSAGE = 0x0020;
inline constexpr std::uint16_t STATUS_MESSAGES = 0x0030;
inline constexpr std::uint16_t STATUS_ID_DESCRIPTION = 0x0031;
inline constexpr std::uint16_t SUB_DEVICE_STATUS_REPORT_THRESHOLD = 0x0033;
inline constexpr std::uint16_t SUPPORTED_PARAMETERS = 0x0050;
inline constexpr std::uint16_t PARAMETER_DESCRIPTION = 0x0051;
inline constexpr std::uint16_t DEVICE_INFO = 0x0060;
inline constexpr std::uint16_t PRODUCT_DETAIL_ID_LIST = 0x0070;
inline constexpr std::uint16_t DEVICE_MODEL_DESCRIPTION = 0x0080;
inline constexpr std::uint16_t MANUFACTURER_LABEL = 0x0081;
inline constexpr std::uint16_t DEVICE_LABEL = 0x0082;
inline constexpr std::uint16_t FACTORY_DEFAULTS = 0x0090;
inline constexpr std::uint16_t LANGUAGE_CAPABILITIES = 0x00A0;
inline constexpr std::uint16_t LANGUAGE = 0x00B0;
inline constexpr std::uint16_t SOFTWARE_VERSION_LABEL = 0x00C0;
inline constexpr std::uint16_t BOOT_SOFTWARE_VERSION_ID = 0x00C1;
inline constexpr std::uint16_t BOOT_SOFTWARE_VERSION_LABEL = 0x00C2;
inline constexpr std::uint16_t DMX_PERSONALITY = 0x00E0;
inline constexpr std::uint16_t DMX_PERSONALITY_DESCRIPTION = 0x00E1;
inline constexpr std::uint16_t DMX_START_ADDRESS = 0x00F0;
inline constexpr std::uint16_t SLOT_INFO = 0x0120;
inline constexpr std::uint16_t SLOT_DESCRIPTION = 0x0121;
inline constexpr std::uint16_t DEFAULT_SLOT_VALUE = 0x0122;
inline constexpr std::uint16_t SENSOR_DEFINITION = 0x0200;
inline constexpr std::uint16_t SENSOR_VALUE = 0x0201;
inline constexpr std::uint16_t DEVICE_HOURS = 0x0400;
inline constexpr std::uint16_t LAMP_HOURS = 0x0401;
inline constexpr std::uint16_t LAMP_STRIKES = 0x0402;
inline constexpr std::uint16_t LAMP_STATE = 0x0403;
inline constexpr std::uint16_t LAMP_ON_MODE = 0x0404;
inline constexpr std::uint16_t DEVICE_POWER_CYCLES = 0x0405;
inline constexpr std::uint16_t DISPLAY_INVERT = 0x0500;
inline constexpr std::uint16_t DISPLAY_LEVEL = 0x0501;
inline constexpr std::uint16_t PAN_INVERT = 0x0600;
inline constexpr std::uint16_t TILT_INVERT = 0x0601;
inline constexpr std::uint16_t PAN_TILT_SWAP = 0x0602;
inline constexpr std::uint16_t REAL_TIME_CLOCK = 0x0603;
inline constexpr std::uint16_t IDENTIFY_DEVICE = 0x1000;
inline constexpr std::uint16_t POWER_STATE = 0x1010;
inline constexpr std::uint16_t PERFORM_SELFTEST = 0x1020;
inline constexpr std::uint16_t SELF_TEST_DESCRIPTION = 0x1021;
inline constexpr std::uint16_t PRESET_PLAYBACK = 0x1031;
inline constexpr std::uint16_t RDM_NO_ADDRESS = 0xFFFF;
} // namespace rdm_pid

// A DMX start address of 0xFFFF: the responder takes no DMX slots.
inline constexpr std::uint16_t RDM_NO_ADDRESS = 0xFFFF;
inline constexpr std::size_t RDM_MAX_LABEL = 32;
// Sub-devices are numbered 1 to 512; 0 is the root device.
inline constexpr int RDM_MAX_SUB_DEVICE = 512;
// The NACK reasons the tester acts on.
inline constexpr std::uint16_t RDM_NACK_UNKNOWN_PID = 0x0000;
inline constexpr std::uint16_t RDM_NACK_SUB_DEVICE_OUT_OF_RANGE = 0x0009;

// "DEVICE_INFO" for 0x0060; a number no E1.20 PID has: empty.
QString rdm_pid_name(std::uint16_t pid);
// The names of every PID a GET or SET may ask (discovery's left out), in the order of their numbers.
QStringList rdm_pid_names();
// A PID by its E1.20 name in any case ("lamp_hours") or by number ("0x0401", "1025").
std::optional<std::uint16_t> parse_rdm_pid(const QString& text);
// "Data out of range", "Unknown PID", …; a reason no standard gives: "NACK reason 0x0123".
QString rdm_nack_text(std::uint16_t reason);
// "Moving yoke fixture", "Dimmer", …
QString rdm_category_text(std::uint16_t category);

struct RdmDeviceInfo {
    std::uint16_t protocol = 0;
    std::uint16_t model = 0;
    std::uint16_t category = 0;
    std::uint32_t software_version = 0;
    std::uint16_t footprint = 0;
    std::uint8_t personality = 0;
    std::uint8_t personalities = 0;
    std::uint16_t start_address = 0; // RDM_NO_ADDRESS: none
    std::uint16_t sub_devices = 0;
    std::uint8_t sensors = 0;
};
std::optional<RdmDeviceInfo> parse_rdm_device_info(std::span<const std::uint8_t> data);

// A text parameter (labels, descriptions): up to 32 characters, ended early by a NUL, control
// characters left out.
QString parse_rdm_text(std::span<const std::uint8_t> data);

struct RdmPersonality {
    std::uint8_t number = 0;
    std::uint16_t footprint = 0;
    QString description;
};
std::optional<RdmPersonality> parse_rdm_personality(std::span<const std::uint8_t> data);

struct RdmSensorDefinition {
    std::uint8_t number = 0;
    std::uint8_t type = 0;
    std::uint8_t unit = 0;
    std::uint8_t prefix = 0;
    std::int16_t range_min = 0, range_max = 0, normal_min = 0, normal_max = 0;
    QString description;
};
std::optional<RdmSensorDefinition> parse_rdm_sensor_definition(std::span<const std::uint8_t> data);

struct RdmSensorValue {
    std::uint8_t number = 0;
    std::int16_t present = 0, lowest = 0, highest = 0, recorded = 0;
};
std::optional<RdmSensorValue> parse_rdm_sensor_value(std::span<const std::uint8_t> data);
// A reading with the sensor's prefix applied and its unit: "2.46" (centi, no unit), "25 °C",
// "1.500 V DC" (milli).
QString rdm_sensor_reading(std::int16_t raw, const RdmSensorDefinition& definition);
// A sensor as lines show it: "Load Average 1 minute: 2.46 (no range given)", "Temp: 25 °C (range
// -40 to 100 °C)"; a range end the standard marks undefined (-32768, 32767) is not named.
QString rdm_sensor_text(const RdmSensorDefinition& definition, const std::optional<RdmSensorValue>& value);
// "range -40 to 100 °C", "range up to 327.67", "no range given"
QString rdm_sensor_range_text(const RdmSensorDefinition& definition);

struct RdmStatusMessage {
    std::uint16_t sub_device = 0;
    std::uint8_t type = 0;
    std::uint16_t id = 0;
    std::int16_t value1 = 0, value2 = 0;
};
// Nothing when the length is no multiple of a message's nine bytes.
std::optional<std::vector<RdmStatusMessage>> parse_rdm_status_messages(std::span<const std::uint8_t> data);
// "error: …", in the words E1.20 gives its status message IDs where it gives them.
QString rdm_status_text(const RdmStatusMessage& message);
