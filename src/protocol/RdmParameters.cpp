/*
 * Turns the parameter data of RDM answers into structs and into words for display. The parsers of
 * fixed layouts check the length first, return nothing when it is wrong, and only then read
 * big-endian fields at fixed offsets. The text functions look numbers up in the constant tables
 * and fall back to showing the number itself. A sensor reading joins both halves: the raw value
 * comes from one answer, its prefix and unit from the parsed definition of another. There is no
 * mutable shared state, so the functions can be called in any order once their arguments exist.
 */
#include "RdmParameters.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ByteFields.h"
#include "NamedNumbers.h"
#include "core/PlainText.h"

namespace {


// The PIDs of E1.20 (and its 2010 revision).
constexpr NamedNumber PIDS[] = {
    {0x0001, "DISC_UNIQUE_BRANCH"},
    {0x0002, "DISC_MUTE"},
    {0x0003, "DISC_UN_MUTE"},
    {0x0010, "PROXIED_DEVICES"},
    {0x0011, "PROXIED_DEVICE_COUNT"},
    {0x0015, "COMMS_STATUS"},
    {0x0020, "QUEUED_MESSAGE"},
    {0x0030, "STATUS_MESSAGES"},
    {0x0031, "STATUS_ID_DESCRIPTION"},
    {0x0032, "CLEAR_STATUS_ID"},
    {0x0033, "SUB_DEVICE_STATUS_REPORT_THRESHOLD"},
    {0x0050, "SUPPORTED_PARAMETERS"},
    {0x0051, "PARAMETER_DESCRIPTION"},
    {0x0060, "DEVICE_INFO"},
    {0x0070, "PRODUCT_DETAIL_ID_LIST"},
    {0x0080, "DEVICE_MODEL_DESCRIPTION"},
    {0x0081, "MANUFACTURER_LABEL"},
    {0x0082, "DEVICE_LABEL"},
    {0x0090, "FACTORY_DEFAULTS"},
    {0x00A0, "LANGUAGE_CAPABILITIES"},
    {0x00B0, "LANGUAGE"},
    {0x00C0, "SOFTWARE_VERSION_LABEL"},
    {0x00C1, "BOOT_SOFTWARE_VERSION_ID"},
    {0x00C2, "BOOT_SOFTWARE_VERSION_LABEL"},
    {0x00E0, "DMX_PERSONALITY"},
    {0x00E1, "DMX_PERSONALITY_DESCRIPTION"},
    {0x00F0, "DMX_START_ADDRESS"},
    {0x0120, "SLOT_INFO"},
    {0x0121, "SLOT_DESCRIPTION"},
    {0x0122, "DEFAULT_SLOT_VALUE"},
    {0x0200, "SENSOR_DEFINITION"},
    {0x0201, "SENSOR_VALUE"},
    {0x0202, "RECORD_SENSORS"},
    {0x0400, "DEVICE_HOURS"},
    {0x0401, "LAMP_HOURS"},
    {0x0402, "LAMP_STRIKES"},
    {0x0403, "LAMP_STATE"},
    {0x0404, "LAMP_ON_MODE"},
    {0x0405, "DEVICE_POWER_CYCLES"},
    {0x0500, "DISPLAY_INVERT"},
    {0x0501, "DISPLAY_LEVEL"},
    {0x0600, "PAN_INVERT"},
    {0x0601, "TILT_INVERT"},
    {0x0602, "PAN_TILT_SWAP"},
    {0x0603, "REAL_TIME_CLOCK"},
    {0x1000, "IDENTIFY_DEVICE"},
    {0x1001, "RESET_DEVICE"},
    {0x1010, "POWER_STATE"},
    {0x1020, "PERFORM_SELFTEST"},
    {0x1021, "SELF_TEST_DESCRIPTION"},
    {0x1030, "CAPTURE_PRESET"},
    {0x1031, "PRESET_PLAYBACK"},
};

// The position is the reason code: 0x0000 is "Unknown PID", 0x0009 "Sub-device out of range". An
// entry inserted or reordered shifts the text of all those after it.
constexpr const char* NACK_REASONS[] = {
    "Unknown PID",          "Format error",       "Hardware fault", "Proxy reject",           "Write protect",
    "Unsupported command class", "Data out of range", "Buffer full", "Packet size unsupported", "Sub-device out of range",
    "Proxy buffer full",
};

// The high byte is the main category and the low byte the subcategory. Rows ending in 00 double as
// the fallback of rdm_category_text, so removing one also takes the words from its unlisted
// subcategories.
constexpr NamedNumber CATEGORIES[] = {
    {0x0000, "Not declared"},
    {0x0100, "Fixture"},
    {0x0101, "Fixed fixture"},
    {0x0102, "Moving yoke fixture"},
    {0x0103, "Moving mirror fixture"},
    {0x0200, "Fixture accessory"},
    {0x0201, "Colour accessory"},
    {0x0202, "Yoke accessory"},
    {0x0203, "Mirror accessory"},
    {0x0204, "Effect accessory"},
    {0x0205, "Beam accessory"},
    {0x0300, "Projector"},
    {0x0301, "Fixed projector"},
    {0x0302, "Moving yoke projector"},
    {0x0303, "Moving mirror projector"},
    {0x0400, "Atmospheric"},
    {0x0401, "Atmospheric effect"},
    {0x0402, "Pyrotechnic"},
    {0x0500, "Dimmer"},
    {0x0501, "Incandescent dimmer"},
    {0x0502, "Fluorescent dimmer"},
    {0x0503, "Cold cathode dimmer"},
    {0x0504, "Non-dim module"},
    {0x0505, "ELV dimmer"},
    {0x0506, "AC dimmer"},
    {0x0507, "DC level output"},
    {0x0508, "DC PWM output"},
    {0x0509, "LED dimmer"},
    {0x0600, "Power"},
    {0x0601, "Power control"},
    {0x0602, "Power source"},
    {0x0700, "Scenic"},
    {0x0701, "Scenic drive"},
    {0x0800, "Data"},
    {0x0801, "Data distribution"},
    {0x0802, "Data conversion"},
    {0x0900, "AV"},
    {0x0901, "Audio"},
    {0x0902, "Video"},
    {0x0A00, "Monitor"},
    {0x0A01, "AC line power monitor"},
    {0x0A02, "DC power monitor"},
    {0x0A03, "Environmental monitor"},
    {0x7000, "Control"},
    {0x7001, "Controller"},
    {0x7002, "Backup device"},
    {0x7100, "Test"},
    {0x7101, "Test equipment"},
    {0x7FFF, "Other"},
};

// Indexed directly by the unit code, so the order must stay: 1 is °C, 8 is Hz. Some names contain
// a space ("V DC"), which matters to code that splits a reading at spaces.
constexpr const char* UNITS[] = {"",   "°C",  "V DC", "V AC peak", "V AC", "A DC", "A AC peak", "A AC", "Hz", "Ω",
                                 "W",  "kg",  "m",    "m²",        "m³",   "kg/m³", "m/s",     "m/s²", "N",  "J",
                                 "Pa", "s",   "°",    "sr",        "cd",   "lm",  "lx",        "IRE",  "B"};

// The numbers have gaps (no 0x0043, for one), so rows are found by number and not by position.
constexpr NamedNumber STATUS_IDS[] = {
    {0x0001, "calibration failed"},   {0x0002, "sensor not found"},       {0x0003, "sensor always on"},
    {0x0004, "feedback error"},       {0x0005, "index circuit error"},    {0x0011, "lamp doused"},
    {0x0012, "lamp failed to strike"}, {0x0013, "lamp access open"},      {0x0014, "lamp on without command"},
    {0x0021, "over temperature"},     {0x0022, "under temperature"},      {0x0023, "sensor out of range"},
    {0x0031, "over voltage"},         {0x0032, "under voltage"},          {0x0033, "over current"},
    {0x0034, "under current"},        {0x0035, "phase"},                  {0x0036, "phase error"},
    {0x0041, "dimmer slot occupied"}, {0x0042, "breaker tripped"},        {0x0044, "dimmer failure"},
    {0x0045, "dimmer panic mode"},    {0x0046, "load failure"},           {0x0050, "ready"},
    {0x0051, "not ready"},            {0x0052, "low fluid"},              {0x0060, "EEPROM error"},
    {0x0061, "RAM error"},            {0x0062, "FPGA error"},             {0x0080, "no DMX signal"},
    {0x0081, "DMX signal lost"},      {0x0082, "DMX signal errors"},      {0x0083, "DMX signal OK"},
};

// The cast reads the 16 bits as two's complement: 0xFFD8 becomes -40, where the unsigned value
// would be 65496.
std::int16_t get_signed16(std::span<const std::uint8_t> data, std::size_t at) { return std::int16_t(get_be16(data, at)); }

} // namespace

QString rdm_pid_name(std::uint16_t pid)
{
    // No row gives a null name, which must not become a string; the caller gets an empty QString
    // instead.
    const char* name = name_of(PIDS, pid);
    return name ? QLatin1String(name) : QString();
}

QStringList rdm_pid_names()
{
    QStringList names;
    // Relies on the three discovery PIDs having the lowest numbers: 0x0001 to 0x0003 are dropped
    // and 0x0010 is the first kept. Nothing sorts here, so the ascending order comes from the
    // table's rows.
    for (const NamedNumber& row : PIDS)
        if (row.number > rdm_pid::DISC_UN_MUTE)
            names << QLatin1String(row.name);
    return names;
}

std::optional<std::uint16_t> parse_rdm_pid(const QString& typed)
{
    const QString text = typed.trimmed();
    // Names are tried before numbers. The whole table is searched, so "disc_mute" is accepted here
    // although rdm_pid_names does not offer it.
    for (const NamedNumber& row : PIDS)
        if (text.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return std::uint16_t(row.number);
    bool ok = false;
    // Only the 0x prefix makes a number hexadecimal: "0x0401" gives 1025, while "0401" gives 401.
    // The number need not be in the table, so a PID without a name can still be asked for.
    const uint number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    // Without the upper limit the cast below would wrap, and "65537" would be taken for PID 1.
    // Empty text ends here too, since its conversion fails.
    if (!ok || number > 0xFFFF || (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() == 2))
        return std::nullopt;
    return std::uint16_t(number);
}

QString rdm_nack_text(std::uint16_t reason)
{
    // The bound must be checked before indexing, as the reason comes from a responder. The last
    // entry is 0x000A, so 0x000B becomes "NACK reason 0x000b".
    if (reason < std::size(NACK_REASONS))
        return QLatin1String(NACK_REASONS[reason]);
    return QStringLiteral("NACK reason 0x%1").arg(reason, 4, 16, QLatin1Char('0'));
}

QString rdm_category_text(std::uint16_t category)
{
    // The exact number goes first, or each subcategory would show only its main category. 0x0105
    // has no row and becomes 0x0100, "Fixture"; 0x7FAB becomes 0x7F00, which has none either, and
    // is shown as "Category 0x7fab".
    if (const char* name = name_of(CATEGORIES, category))
        return QLatin1String(name);
    // A subcategory no table here has: its main category.
    if (const char* name = name_of(CATEGORIES, category & 0xFF00u))
        return QLatin1String(name);
    return QStringLiteral("Category 0x%1").arg(category, 4, 16, QLatin1Char('0'));
}

std::optional<RdmDeviceInfo> parse_rdm_device_info(std::span<const std::uint8_t> data)
{
    // The layout has no variable part, so the length must match exactly; the last field is the
    // single byte at offset 18.
    if (data.size() != 19)
        return std::nullopt;
    RdmDeviceInfo info;
    info.protocol = std::uint16_t(get_be16(data, 0));
    info.model = std::uint16_t(get_be16(data, 2));
    info.category = std::uint16_t(get_be16(data, 4));
    // The one 32-bit field: it takes bytes 6 to 9, so the footprint starts at 10.
    info.software_version = get_be32(data, 6);
    info.footprint = std::uint16_t(get_be16(data, 10));
    info.personality = data[12];
    info.personalities = data[13];
    // Kept as sent, including 0xFFFF for no address; a caller has to test for that before using it
    // as a slot number.
    info.start_address = std::uint16_t(get_be16(data, 14));
    info.sub_devices = std::uint16_t(get_be16(data, 16));
    info.sensors = data[18];
    return info;
}

QString parse_rdm_text(std::span<const std::uint8_t> data)
{
    // A longer text is cut at 32 bytes, not refused. Empty data gives an empty text.
    const auto size = std::min(data.size(), RDM_MAX_LABEL);
    // With no NUL in those bytes, the search returns the end of the range, so a full 32-character
    // label needs no terminator.
    const auto end = std::find(data.begin(), data.begin() + std::ptrdiff_t(size), std::uint8_t(0));
    QString text;
    for (auto at = data.begin(); at != end; ++at)
        text += QChar(*at < 0x80 ? *at : '?'); // ASCII by the standard: anything else is no letter of it
    // The loop lets control characters through, so the text has to pass plain_name before a caller
    // gets it.
    return plain_name(text);
}

std::optional<RdmPersonality> parse_rdm_personality(std::span<const std::uint8_t> data)
{
    // Three fixed bytes, then a description of 0 to 32 characters, so 3 to 35 bytes are accepted.
    // The lower limit also keeps the reads and subspan(3) within the data.
    if (data.size() < 3 || data.size() > 3 + RDM_MAX_LABEL)
        return std::nullopt;
    return RdmPersonality{data[0], std::uint16_t(get_be16(data, 1)), parse_rdm_text(data.subspan(3))};
}

std::optional<RdmSensorDefinition> parse_rdm_sensor_definition(std::span<const std::uint8_t> data)
{
    // Thirteen fixed bytes and up to 32 of description: 13 to 45 in all. Byte 12 is required but
    // not kept in the struct.
    if (data.size() < 13 || data.size() > 13 + RDM_MAX_LABEL)
        return std::nullopt;
    RdmSensorDefinition sensor;
    sensor.number = data[0];
    sensor.type = data[1];
    sensor.unit = data[2];
    sensor.prefix = data[3];
    sensor.range_min = get_signed16(data, 4);
    sensor.range_max = get_signed16(data, 6);
    sensor.normal_min = get_signed16(data, 8);
    sensor.normal_max = get_signed16(data, 10);
    sensor.description = parse_rdm_text(data.subspan(13));
    return sensor;
}

namespace {

// The power of ten a prefix stands for.
int prefix_exponent(std::uint8_t prefix)
{
    // The exponents go by ones up to 3 and by threes after that, hence tables rather than
    // arithmetic on the code.
    static constexpr int SMALL[] = {-1, -2, -3, -6, -9, -12, -15, -18, -21, -24}; // deci to yocto
    static constexpr int LARGE[] = {1, 2, 3, 6, 9, 12, 15, 18, 21, 24};          // deca to yotta
    // Code 0x01 is index 0 (-1) and 0x0A is index 9 (-24). The larger prefixes start at 0x11 in
    // the same way, so 0x13 gives 3.
    if (prefix >= 0x01 && prefix <= 0x0A)
        return SMALL[prefix - 0x01];
    if (prefix >= 0x11 && prefix <= 0x1A)
        return LARGE[prefix - 0x11];
    // Code 0x00, the gap from 0x0B to 0x10 and all codes above 0x1A leave the value unscaled.
    return 0;
}

// The unit alone, its prefix applied to the value instead; nothing for "none".
QString bare_unit(std::uint8_t unit)
{
    // The names hold characters outside Latin-1, such as Ω, so they are decoded as UTF-8, unlike
    // the other tables.
    if (unit < std::size(UNITS))
        return QString::fromUtf8(UNITS[unit]);
    return QStringLiteral("(unit %1)").arg(unit);
}

// E1.20's markers of a range end not given.
constexpr std::int16_t RANGE_MIN_UNDEFINED = -32768;
constexpr std::int16_t RANGE_MAX_UNDEFINED = 32767;

} // namespace

QString rdm_sensor_reading(std::int16_t raw, const RdmSensorDefinition& definition)
{
    const int exponent = prefix_exponent(definition.prefix);
    const long double value = static_cast<long double>(raw) * std::pow(10.0L, exponent);
    // A negative exponent sets the number of decimals, so each digit of the raw value stays
    // visible: 1500 with exponent -3 is "1.500". A positive one needs none: 5 with exponent 3 is
    // "5000".
    const QString number = QString::number(double(value), 'f', std::max(0, -exponent));
    const QString unit = bare_unit(definition.unit);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString rdm_sensor_range_text(const RdmSensorDefinition& d)
{
    // Each marker counts only at its own end; a minimum of 32767 is treated as given.
    const bool low = d.range_min != RANGE_MIN_UNDEFINED, high = d.range_max != RANGE_MAX_UNDEFINED;
    // The lower reading is cut at its first space to leave the number alone, so the unit appears
    // once, at the end: "-40 °C" and "100 °C" give "range -40 to 100 °C".
    if (low && high)
        return QStringLiteral("range %1 to %2").arg(rdm_sensor_reading(d.range_min, d).section(QLatin1Char(' '), 0, 0),
                                                    rdm_sensor_reading(d.range_max, d));
    if (low)
        return QStringLiteral("range from %1").arg(rdm_sensor_reading(d.range_min, d));
    if (high)
        return QStringLiteral("range up to %1").arg(rdm_sensor_reading(d.range_max, d));
    return QStringLiteral("no range given");
}

// The sensor numbers of the definition and the value are not compared, so the caller must pair
// them; a mismatch would show a reading with the wrong prefix and unit.
QString rdm_sensor_text(const RdmSensorDefinition& d, const std::optional<RdmSensorValue>& value)
{
    const QString reading = value ? rdm_sensor_reading(value->present, d) : QStringLiteral("no value");
    // All three texts go into one arg call, which replaces the placeholders together. In chained
    // calls, a "%2" inside a responder's description would be taken for a placeholder.
    return QStringLiteral("%1: %2 (%3)").arg(d.description, reading, rdm_sensor_range_text(d));
}

std::optional<RdmSensorValue> parse_rdm_sensor_value(std::span<const std::uint8_t> data)
{
    if (data.size() != 9)
        return std::nullopt;
    // Filled by position, so the order must follow the struct's fields: number, present, lowest,
    // highest, recorded.
    return RdmSensorValue{data[0], get_signed16(data, 1), get_signed16(data, 3), get_signed16(data, 5), get_signed16(data, 7)};
}

std::optional<std::vector<RdmStatusMessage>> parse_rdm_status_messages(std::span<const std::uint8_t> data)
{
    // Empty data passes and gives an empty list, meaning no messages; that differs from nothing,
    // which means a malformed length.
    if (data.size() % 9 != 0)
        return std::nullopt;
    std::vector<RdmStatusMessage> messages;
    // The check above guarantees nine whole bytes at each step: 18 bytes are read at offsets 0 and
    // 9.
    for (std::size_t at = 0; at < data.size(); at += 9)
        messages.push_back({std::uint16_t(get_be16(data, at)), data[at + 2], std::uint16_t(get_be16(data, at + 3)),
                            get_signed16(data, at + 5), get_signed16(data, at + 7)});
    return messages;
}

QString rdm_status_text(const RdmStatusMessage& message)
{
    QString type;
    // The cleared types are the active ones plus 0x10: 0x04 is an error, 0x14 the same error
    // cleared.
    switch (message.type) {
    case 0x02: type = QStringLiteral("advisory"); break;
    case 0x03: type = QStringLiteral("warning"); break;
    case 0x04: type = QStringLiteral("error"); break;
    case 0x12: type = QStringLiteral("advisory cleared"); break;
    case 0x13: type = QStringLiteral("warning cleared"); break;
    case 0x14: type = QStringLiteral("error cleared"); break;
    default: type = QStringLiteral("status type %1").arg(message.type); break;
    }
    const char* name = name_of(STATUS_IDS, message.id);
    QString text = QStringLiteral("%1: %2").arg(type, name ? QLatin1String(name)
                                                           : QStringLiteral("status 0x%1").arg(message.id, 4, 16, QLatin1Char('0')));
    // Both values are appended as raw numbers whatever the ID, with no unit. Type 0x04, ID 0x0021,
    // values 85 and 0 on sub-device 3 read "error: over temperature (85, 0) on sub-device 3".
    text += QStringLiteral(" (%1, %2)").arg(message.value1).arg(message.value2);
    // Sub-device 0 is the root device, which goes unnamed.
    if (message.sub_device != 0)
        text += QStringLiteral(" on sub-device %1").arg(message.sub_device);
    return text;
}
