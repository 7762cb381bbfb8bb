/*
 * Turns the words of an RDM GET request into parameter data, and the parameter data of an answer
 * into readable lines and JSON. For a request, the PID selects a rule that says what the words
 * must be; the result is either bytes or a message in `why`. For an answer, rdm_decode switches on
 * the PID, checks the length before it reads fields, and gathers both forms in a Decoding. The
 * number tables serve the wording, and the status types also serve the requests. No state is kept
 * between calls, so a sensor's definition has to be handed in with its value.
 */
#include "RdmCodec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "ByteFields.h"
#include "NamedNumbers.h"
#include "RdmPacket.h"

namespace {


// Four digits is the least width, padded with zeros: 0x60 becomes "0x0060".
QString hex4(unsigned number) { return QStringLiteral("0x%1").arg(number, 4, 16, QLatin1Char('0')); }

// E1.20's status types, as a STATUS_MESSAGES or QUEUED_MESSAGE request names them.
constexpr NamedNumber STATUS_TYPES[] = {{0x00, "none"}, {0x01, "last"}, {0x02, "advisory"}, {0x03, "warning"}, {0x04, "error"}};

// Rows are found by number, not by position, so gaps such as the one from 0x20 to 0x7F do no harm.
constexpr NamedNumber SENSOR_TYPES[] = {
    {0x00, "Temperature"},       {0x01, "Voltage"},        {0x02, "Current"},           {0x03, "Frequency"},
    {0x04, "Resistance"},        {0x05, "Power"},          {0x06, "Mass"},              {0x07, "Length"},
    {0x08, "Area"},              {0x09, "Volume"},         {0x0A, "Density"},           {0x0B, "Velocity"},
    {0x0C, "Acceleration"},      {0x0D, "Force"},          {0x0E, "Energy"},            {0x0F, "Pressure"},
    {0x10, "Time"},              {0x11, "Angle"},          {0x12, "Position X"},        {0x13, "Position Y"},
    {0x14, "Position Z"},        {0x15, "Angular velocity"}, {0x16, "Luminous intensity"}, {0x17, "Luminous flux"},
    {0x18, "Illuminance"},       {0x19, "Chrominance red"}, {0x1A, "Chrominance green"}, {0x1B, "Chrominance blue"},
    {0x1C, "Contacts"},          {0x1D, "Memory"},         {0x1E, "Items"},             {0x1F, "Humidity"},
    {0x20, "Counter"},           {0x7F, "Other"},
};

// These apply to slots of type 0x00 only. In any other slot the same field is a slot offset and
// must not be looked up here.
constexpr NamedNumber SLOT_LABELS[] = {
    {0x0001, "intensity"},          {0x0002, "intensity master"},   {0x0101, "pan"},
    {0x0102, "tilt"},               {0x0201, "colour wheel"},       {0x0202, "subtractive cyan"},
    {0x0203, "subtractive yellow"}, {0x0204, "subtractive magenta"}, {0x0205, "additive red"},
    {0x0206, "additive green"},     {0x0207, "additive blue"},      {0x0208, "colour correction"},
    {0x0209, "colour scroll"},      {0x020A, "additive lime"},      {0x020B, "additive indigo"},
    {0x020C, "additive cyan"},      {0x020D, "additive deep red"},  {0x020E, "additive deep blue"},
    {0x020F, "additive natural white"}, {0x0210, "colour semaphore"}, {0x0211, "additive amber"},
    {0x0212, "additive white"},     {0x0213, "additive warm white"}, {0x0214, "additive cool white"},
    {0x0215, "subtractive UV"},     {0x0216, "hue"},                {0x0217, "saturation"},
    {0x0218, "additive UV"},        {0x0301, "static gobo wheel"},  {0x0302, "rotating gobo wheel"},
    {0x0303, "prism wheel"},        {0x0304, "effects wheel"},      {0x0401, "iris"},
    {0x0402, "edge"},               {0x0403, "frost"},              {0x0404, "strobe"},
    {0x0405, "zoom"},               {0x0406, "framing shutter"},    {0x0407, "shutter rotation"},
    {0x0408, "douser"},             {0x0409, "barn door"},          {0x0501, "lamp control"},
    {0x0502, "fixture control"},    {0x0503, "fixture speed"},      {0x0504, "macro"},
    {0x0505, "power control"},      {0x0506, "fan control"},        {0x0507, "heater control"},
    {0x0508, "fountain control"},   {0xFFFF, "undefined"},
};

constexpr NamedNumber SECONDARY_SLOTS[] = {{0x01, "fine control"},   {0x02, "timing control"},  {0x03, "speed control"},
                                     {0x04, "mode control"},   {0x05, "index control"},   {0x06, "rotation speed control"},
                                     {0x07, "rotation index control"}, {0xFF, "undefined"}};

// A value missing from this table or the three after it is still decoded: choice_answer shows it
// as a plain number.
constexpr NamedNumber LAMP_STATES[] = {{0x00, "off"}, {0x01, "on"}, {0x02, "striking"}, {0x03, "standby"}, {0x04, "not present"}, {0x7F, "error"}};
constexpr NamedNumber LAMP_ON_MODES[] = {{0x00, "off until told"}, {0x01, "on at DMX"}, {0x02, "on at power"}, {0x03, "on after calibration"}};
constexpr NamedNumber DISPLAY_INVERT[] = {{0x00, "off"}, {0x01, "on"}, {0x02, "automatic"}};
constexpr NamedNumber POWER_STATES[] = {{0x00, "full off"}, {0x01, "shutdown"}, {0x02, "standby"}, {0xFF, "normal"}};

// Only exactly 1 takes the singular, so 0 reads "0 sensors".
QString plural(qint64 count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// One parameter of a GET, as the words after the PID give it.
enum class Takes { Nothing, Byte, Word, StatusType, Pid, Bytes };

struct GetRule {
    std::uint16_t pid;
    Takes takes;
    const char* name; // as usage names it
    // Checked for Byte and Word rules only. A Byte rule must stay within 0 to 255 and a Word rule
    // within 0 to 0xFFFF, because rdm_get_data narrows the number with no other check.
    int low, high;    // a number's range
};

// Lists only the PIDs whose GET needs one particular parameter; get_rule decides about the rest.
constexpr GetRule GET_RULES[] = {
    {rdm_pid::QUEUED_MESSAGE, Takes::StatusType, "STATUS_TYPE", 0, 0},
    {rdm_pid::STATUS_MESSAGES, Takes::StatusType, "STATUS_TYPE", 0, 0},
    {rdm_pid::STATUS_ID_DESCRIPTION, Takes::Word, "STATUS_ID", 0, 0xFFFF},
    {rdm_pid::PARAMETER_DESCRIPTION, Takes::Pid, "PID", 0, 0xFFFF},
    {rdm_pid::DMX_PERSONALITY_DESCRIPTION, Takes::Byte, "PERSONALITY", 1, 255},
    {rdm_pid::SLOT_DESCRIPTION, Takes::Word, "SLOT", 0, 511},
    {rdm_pid::SENSOR_DEFINITION, Takes::Byte, "SENSOR", 0, 254},
    {rdm_pid::SENSOR_VALUE, Takes::Byte, "SENSOR", 0, 254},
    {rdm_pid::SELF_TEST_DESCRIPTION, Takes::Byte, "SELF_TEST", 1, 255},
};

GetRule get_rule(std::uint16_t pid)
{
    for (const GetRule& rule : GET_RULES)
        if (rule.pid == pid)
            return rule;
    // A PID without a rule is told apart by its name: an unnamed one takes free bytes, since its
    // layout is not known here, and a named one takes nothing. Naming a new PID whose GET needs
    // data therefore calls for a row in GET_RULES too, or its data will be refused.
    if (rdm_pid_name(pid).isEmpty())
        return {pid, Takes::Bytes, "[BYTE…]", 0, 255};
    return {pid, Takes::Nothing, "", 0, 0};
}

// Lists the words in table order for the error messages. They come from the table rdm_get_data
// matches against, so the messages offer just what is accepted.
QStringList status_type_names()
{
    QStringList names;
    for (const NamedNumber& type : STATUS_TYPES)
        names << QLatin1String(type.name);
    return names;
}

} // namespace

QString rdm_sensor_type_text(std::uint8_t type)
{
    // A type without a name is shown by its number: 0x90 gives "Sensor type 0x90".
    const char* name = name_of(SENSOR_TYPES, type);
    return name ? QLatin1String(name) : QStringLiteral("Sensor type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
}

QString rdm_slot_text(std::uint8_t type, std::uint16_t label)
{
    // The type decides what the label means. Type 0x00 with label 0x0101 reads "primary, pan",
    // while type 0x01 with label 2 reads "fine control of slot 2".
    if (type == 0x00) {
        const char* name = name_of(SLOT_LABELS, label);
        return QStringLiteral("primary, ") + (name ? QLatin1String(name) : QStringLiteral("slot label %1").arg(hex4(label)));
    }
    // A secondary slot's label is the offset of the primary slot it serves.
    const char* name = name_of(SECONDARY_SLOTS, type);
    return QStringLiteral("%1 of slot %2").arg(name ? QLatin1String(name) : QStringLiteral("slot type 0x%1").arg(type, 2, 16, QLatin1Char('0')))
        .arg(label);
}

std::optional<std::vector<RdmSlotInfo>> parse_rdm_slot_info(std::span<const std::uint8_t> data)
{
    // Each slot takes 5 bytes: offset (2), type (1), label (2). Empty data passes and gives an
    // empty list, which callers must keep apart from nullopt, the sign of a broken length.
    if (data.size() % 5 != 0)
        return std::nullopt;
    std::vector<RdmSlotInfo> slots_found;
    for (std::size_t at = 0; at < data.size(); at += 5)
        slots_found.push_back({std::uint16_t(get_be16(data, at)), data[at + 2], std::uint16_t(get_be16(data, at + 3))});
    return slots_found;
}

bool rdm_slot_is_intensity(const RdmSlotInfo& slot) { return slot.type == 0x00 && (slot.label == 0x0001 || slot.label == 0x0002); }

QString rdm_slot_function(const RdmSlotInfo& slot)
{
    // The type is tested first because a secondary slot's label is an offset: one serving slot 1
    // would otherwise be named "intensity", the name of label 0x0001. Secondary slots and unknown
    // labels give an empty string.
    const char* name = slot.type == 0x00 ? name_of(SLOT_LABELS, slot.label) : nullptr;
    return name ? QLatin1String(name) : QString();
}

QString rdm_get_takes(std::uint16_t pid) { return QLatin1String(get_rule(pid).name); }

// An empty vector is a success, a GET without data; only nullopt means failure. `why` is written
// on failure alone and otherwise keeps what the caller had in it.
std::optional<std::vector<std::uint8_t>> rdm_get_data(std::uint16_t pid, const QStringList& words, QString& why)
{
    const GetRule rule = get_rule(pid);
    // For the messages: a known PID by its name in lower case, an unknown one in hex.
    const QString pid_name = rdm_pid_name(pid).isEmpty() ? hex4(pid) : rdm_pid_name(pid).toLower();
    if (rule.takes == Takes::Nothing) {
        if (words.isEmpty())
            return std::vector<std::uint8_t>{};
        why = QStringLiteral("%1 takes no parameter data, not \"%2\"").arg(pid_name, words.join(QLatin1Char(' ')));
        return std::nullopt;
    }
    // Any number of words will do, none included, up to the most data a packet can carry.
    if (rule.takes == Takes::Bytes) {
        std::vector<std::uint8_t> data;
        for (const QString& word : words) {
            bool ok = false;
            // Hex with or without the prefix: "10" is 16 and "0xFF" is 255, while "100" is 256 and
            // is refused as no byte.
            const uint byte = word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? word.mid(2).toUInt(&ok, 16) : word.toUInt(&ok, 16);
            if (!ok || byte > 0xFF) {
                why = QStringLiteral("%1 takes its data as bytes in hex, such as 01 ff, not \"%2\"").arg(pid_name, word);
                return std::nullopt;
            }
            data.push_back(std::uint8_t(byte));
        }
        // Tested after all words are converted, so a word that is no byte is reported before an
        // excess of them.
        if (data.size() > RDM_MAX_PDL) {
            why = QStringLiteral("parameter data is at most %1 bytes, not %2").arg(RDM_MAX_PDL).arg(data.size());
            return std::nullopt;
        }
        return data;
    }
    const QString what = QLatin1String(rule.name);
    QString expected;
    // Worked out before the words are looked at, because the messages for a missing word and for a
    // wrong one both quote it.
    switch (rule.takes) {
    case Takes::StatusType: expected = status_type_names().join(QStringLiteral(", ")); break;
    case Takes::Pid: expected = QStringLiteral("a PID by name or number"); break;
    default: expected = QStringLiteral("%1 to %2").arg(rule.low).arg(rule.high); break;
    }
    // Exactly one word from here on. Too few and too many get different messages: the first says
    // what to give, the second repeats what was given.
    if (words.size() != 1) {
        why = words.isEmpty() ? QStringLiteral("%1 takes %2: %3").arg(pid_name, what, expected)
                              : QStringLiteral("%1 takes one %2, not \"%3\"").arg(pid_name, what, words.join(QLatin1Char(' ')));
        return std::nullopt;
    }
    const QString word = words[0].trimmed();
    switch (rule.takes) {
    // Matched without regard to case and sent as the table's number: "Warning" becomes the single
    // byte 0x03.
    case Takes::StatusType:
        for (const NamedNumber& type : STATUS_TYPES)
            if (word.compare(QLatin1String(type.name), Qt::CaseInsensitive) == 0)
                return std::vector<std::uint8_t>{std::uint8_t(type.number)};
        why = QStringLiteral("%1 takes %2: %3, not \"%4\"").arg(pid_name, what, expected, word);
        return std::nullopt;
    // parse_rdm_pid settles which names and numbers count as a PID; the result goes out high byte
    // first, so 0x0060 becomes 00 60.
    case Takes::Pid:
        if (const std::optional<std::uint16_t> asked = parse_rdm_pid(word))
            return std::vector<std::uint8_t>{std::uint8_t(*asked >> 8), std::uint8_t(*asked)};
        why = QStringLiteral("%1 takes %2: %3, not \"%4\"").arg(pid_name, what, expected, word);
        return std::nullopt;
    default: {
        bool ok = false;
        // Decimal only, unlike the free bytes above: "10" is ten here, and "0x10" is refused.
        const int number = word.toInt(&ok);
        // The range has to be tested before the casts below, which would otherwise cut a number
        // such as 300 down to 44 for a Byte rule.
        if (!ok || number < rule.low || number > rule.high) {
            why = QStringLiteral("%1 takes %2: %3, not \"%4\"").arg(pid_name, what, expected, word);
            return std::nullopt;
        }
        if (rule.takes == Takes::Byte)
            return std::vector<std::uint8_t>{std::uint8_t(number)};
        // High byte first: slot 300 is 0x012C and goes out as 01 2C.
        return std::vector<std::uint8_t>{std::uint8_t(number >> 8), std::uint8_t(number)};
    }
    }
}

namespace {

// Builds a decoded answer: each line in words beside its value.
struct Decoding {
    QStringList lines;
    QJsonObject object;
    // An empty `line` stores the value in the JSON only. That is how several values share one
    // line: the first add carries the wording and the others pass an empty string.
    void add(const char* key, const QJsonValue& value, const QString& line)
    {
        object.insert(QLatin1String(key), value);
        if (!line.isEmpty())
            lines << line;
    }
    RdmDecoded done() const { return {lines, object}; }
};

RdmDecoded text_answer(const char* key, std::span<const std::uint8_t> data)
{
    // An empty RdmDecoded is how the helpers report data that does not fit, just as rdm_decode
    // does.
    if (data.size() > RDM_MAX_LABEL)
        return {};
    const QString text = parse_rdm_text(data);
    Decoding d;
    // An empty label is a valid answer. The placeholder goes into the line only, and the JSON
    // keeps the empty string.
    d.add(key, text, text.isEmpty() ? QStringLiteral("(empty)") : text);
    return d.done();
}

RdmDecoded count_answer(const char* key, std::span<const std::uint8_t> data, const char* one, const char* many)
{
    if (data.size() != 4)
        return {};
    Decoding d;
    // The count is an unsigned 32-bit number; qint64 holds all of it, where an int would turn
    // values from 2^31 up negative.
    const qint64 count = get_be32(data, 0);
    d.add(key, count, plural(count, one, many));
    return d.done();
}

// Takes a pointer and a size so that tables of different lengths can share one function. The size
// must be that of the table passed, or the search runs past its end.
RdmDecoded choice_answer(const char* key, std::span<const std::uint8_t> data, const char* caption, const NamedNumber* table, std::size_t size)
{
    if (data.size() != 1)
        return {};
    const auto found = std::find_if(table, table + size, [&](const NamedNumber& row) { return row.number == data[0]; });
    // An unknown value is no error: a lamp state of 9 gives "Lamp: 9". The JSON holds the word
    // too, so the value there is a string even when it is a number.
    const QString word = found == table + size ? QStringLiteral("%1").arg(data[0]) : QLatin1String(found->name);
    Decoding d;
    d.add(key, word, QStringLiteral("%1: %2").arg(QLatin1String(caption), word));
    return d.done();
}

RdmDecoded switch_answer(const char* key, std::span<const std::uint8_t> data, const char* caption)
{
    // Stricter than the other yes-or-no answers below, which count any nonzero byte as yes: a 2
    // here is not decoded at all.
    if (data.size() != 1 || data[0] > 1)
        return {};
    Decoding d;
    d.add(key, data[0] == 1, QStringLiteral("%1: %2").arg(QLatin1String(caption), data[0] ? QStringLiteral("on") : QStringLiteral("off")));
    return d.done();
}

// A device without a DMX address gives JSON null and the word "none", so the reserved number is
// not mistaken for a real address.
QJsonValue address_value(std::uint16_t address) { return address == RDM_NO_ADDRESS ? QJsonValue() : QJsonValue(address); }
QString address_words(std::uint16_t address) { return address == RDM_NO_ADDRESS ? QStringLiteral("none") : QString::number(address); }

} // namespace

// An empty result stands for a PID with no case here, a wrong length and a failed parse alike. A
// valid answer that lists nothing gets a placeholder line instead, so the two can be told apart.
// `definition` may be null and matters for SENSOR_VALUE only.
RdmDecoded rdm_decode(std::uint16_t pid, std::span<const std::uint8_t> data, const RdmSensorDefinition* definition)
{
    Decoding d;
    switch (pid) {
    case rdm_pid::PROXIED_DEVICES: {
        // Each UID takes 6 bytes: a 16-bit part, then a 32-bit part. A remainder means a cut list,
        // and then none of it is decoded.
        if (data.size() % 6 != 0)
            return {};
        QJsonArray uids;
        for (std::size_t at = 0; at < data.size(); at += 6) {
            const QString uid = RdmUid{std::uint16_t(get_be16(data, at)), get_be32(data, at + 2)}.text();
            uids.append(uid);
            d.lines << uid;
        }
        // The placeholder is for readers only; the JSON array stays empty. The other lists below
        // do the same.
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("No proxied devices");
        d.object.insert(QStringLiteral("uids"), uids);
        return d.done();
    }
    case rdm_pid::PROXIED_DEVICE_COUNT:
        if (data.size() != 3)
            return {};
        d.add("count", int(get_be16(data, 0)), plural(get_be16(data, 0), "proxied device", "proxied devices"));
        // The flag is in the JSON whatever its value, but gets a line only when it is set.
        d.add("list_changed", data[2] != 0, data[2] ? QStringLiteral("The list has changed") : QString());
        return d.done();
    case rdm_pid::COMMS_STATUS:
        if (data.size() != 6)
            return {};
        d.add("short_messages", int(get_be16(data, 0)), QStringLiteral("Short messages: %1").arg(get_be16(data, 0)));
        d.add("length_mismatches", int(get_be16(data, 2)), QStringLiteral("Length mismatches: %1").arg(get_be16(data, 2)));
        d.add("checksum_failures", int(get_be16(data, 4)), QStringLiteral("Checksum failures: %1").arg(get_be16(data, 4)));
        return d.done();
    case rdm_pid::STATUS_MESSAGES: {
        const std::optional<std::vector<RdmStatusMessage>> messages = parse_rdm_status_messages(data);
        if (!messages)
            return {};
        QJsonArray list;
        for (const RdmStatusMessage& message : *messages) {
            const QString text = rdm_status_text(message);
            // The raw numbers go beside the text, so that a program need not take the sentence
            // apart.
            list.append(QJsonObject{{QStringLiteral("sub_device"), message.sub_device},
                                    {QStringLiteral("type"), message.type},
                                    {QStringLiteral("id"), message.id},
                                    {QStringLiteral("value1"), message.value1},
                                    {QStringLiteral("value2"), message.value2},
                                    {QStringLiteral("text"), text}});
            d.lines << text;
        }
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("No status messages");
        d.object.insert(QStringLiteral("messages"), list);
        return d.done();
    }
    case rdm_pid::STATUS_ID_DESCRIPTION:
        return text_answer("description", data);
    case rdm_pid::SUB_DEVICE_STATUS_REPORT_THRESHOLD:
        // Uses the table that requests are matched against, so a value of 0x03 reads "warning",
        // the word a status GET accepts.
        return choice_answer("status_type", data, "Status reported from", STATUS_TYPES, std::size(STATUS_TYPES));
    case rdm_pid::SUPPORTED_PARAMETERS:
    case rdm_pid::PRODUCT_DETAIL_ID_LIST: {
        // Both PIDs answer with a plain list of 16-bit numbers, so an odd length cannot be right.
        // They differ only in how an entry is named and in the JSON key.
        if (data.size() % 2 != 0)
            return {};
        QJsonArray list;
        for (std::size_t at = 0; at < data.size(); at += 2) {
            const auto number = std::uint16_t(get_be16(data, at));
            // Parameters are given by name where there is one, else in hex, so "pids" holds
            // strings. Product details have no name table here, and "product_details" holds
            // numbers.
            if (pid == rdm_pid::SUPPORTED_PARAMETERS) {
                const QString name = rdm_pid_name(number);
                list.append(name.isEmpty() ? hex4(number) : name);
                d.lines << (name.isEmpty() ? hex4(number) + QStringLiteral(" (manufacturer's)") : QStringLiteral("%1 %2").arg(hex4(number), name));
            } else {
                list.append(number);
                d.lines << hex4(number);
            }
        }
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("(none)");
        d.object.insert(pid == rdm_pid::SUPPORTED_PARAMETERS ? QStringLiteral("pids") : QStringLiteral("product_details"), list);
        return d.done();
    }
    case rdm_pid::PARAMETER_DESCRIPTION: {
        // There are 20 fixed bytes, then the description. Exactly 20 is valid and leaves an empty
        // description, since subspan(20) is then an empty span.
        if (data.size() < 20 || data.size() > 20 + RDM_MAX_LABEL)
            return {};
        const QString description = parse_rdm_text(data.subspan(20));
        // The description comes from the device and may contain a percent sign. Filling both
        // places in one arg call keeps text such as "%1" in it from being taken for a placeholder.
        d.add("pid", hex4(get_be16(data, 0)), QStringLiteral("%1: %2").arg(hex4(get_be16(data, 0)), description));
        d.add("description", description, QString());
        // One line words the length, type and command class together, so the next two values are
        // added without a line. Byte 5 is passed over.
        d.add("data_length", data[2], QStringLiteral("Data length %1, data type %2, command class %3").arg(data[2]).arg(data[3]).arg(data[4]));
        d.add("data_type", data[3], QString());
        d.add("command_class", data[4], QString());
        d.add("unit", data[6], QString());
        d.add("prefix", data[7], QString());
        // Minimum, maximum and default are 4 bytes each, at 8, 12 and 16. The line gives all
        // three, and the JSON takes them as qint64 because they can exceed an int.
        d.add("min", qint64(get_be32(data, 8)), QStringLiteral("Range %1 to %2, default %3").arg(get_be32(data, 8)).arg(get_be32(data, 12)).arg(get_be32(data, 16)));
        d.add("max", qint64(get_be32(data, 12)), QString());
        d.add("default", qint64(get_be32(data, 16)), QString());
        return d.done();
    }
    case rdm_pid::DEVICE_INFO: {
        const std::optional<RdmDeviceInfo> info = parse_rdm_device_info(data);
        if (!info)
            return {};
        // The high byte is the major version and the low byte the minor one: 0x0100 reads "1.0".
        d.add("protocol", QStringLiteral("%1.%2").arg(info->protocol >> 8).arg(info->protocol & 0xFF),
              QStringLiteral("RDM protocol %1.%2").arg(info->protocol >> 8).arg(info->protocol & 0xFF));
        d.add("model", info->model, QStringLiteral("Model %1").arg(hex4(info->model)));
        d.add("category", rdm_category_text(info->category), QStringLiteral("Category: %1").arg(rdm_category_text(info->category)));
        // QJsonValue has no constructor for unsigned numbers, so the cast chooses the 64-bit one.
        d.add("software_version", qint64(info->software_version), QStringLiteral("Software version %1").arg(info->software_version));
        d.add("footprint", info->footprint, QStringLiteral("Footprint %1").arg(info->footprint));
        d.add("personality", info->personality, QStringLiteral("Personality %1 of %2").arg(info->personality).arg(info->personalities));
        d.add("personalities", info->personalities, QString());
        d.add("dmx_address", address_value(info->start_address), QStringLiteral("DMX address %1").arg(address_words(info->start_address)));
        d.add("sub_devices", info->sub_devices, plural(info->sub_devices, "sub-device", "sub-devices"));
        d.add("sensors", info->sensors, plural(info->sensors, "sensor", "sensors"));
        return d.done();
    }
    // These five differ only in what the text is about, so they share the key "text"; the caller
    // has to know which PID it asked for.
    case rdm_pid::DEVICE_MODEL_DESCRIPTION:
    case rdm_pid::MANUFACTURER_LABEL:
    case rdm_pid::DEVICE_LABEL:
    case rdm_pid::SOFTWARE_VERSION_LABEL:
    case rdm_pid::BOOT_SOFTWARE_VERSION_LABEL:
        return text_answer("text", data);
    case rdm_pid::FACTORY_DEFAULTS:
        if (data.size() != 1)
            return {};
        d.add("factory_defaults", data[0] != 0, data[0] ? QStringLiteral("At factory defaults") : QStringLiteral("Not at factory defaults"));
        return d.done();
    case rdm_pid::LANGUAGE_CAPABILITIES:
    case rdm_pid::LANGUAGE: {
        // Codes are two characters each. LANGUAGE must bring exactly one, which is what lets
        // codes.first() be used below without a test for an empty array.
        if (data.size() % 2 != 0 || (pid == rdm_pid::LANGUAGE && data.size() != 2))
            return {};
        QJsonArray codes;
        for (std::size_t at = 0; at < data.size(); at += 2) {
            const QString code = parse_rdm_text(data.subspan(at, 2));
            codes.append(code);
            d.lines << code;
        }
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("(none)");
        // The single language is stored as a string and the list as an array, under different
        // keys.
        if (pid == rdm_pid::LANGUAGE)
            d.object.insert(QStringLiteral("language"), codes.first());
        else
            d.object.insert(QStringLiteral("languages"), codes);
        return d.done();
    }
    case rdm_pid::BOOT_SOFTWARE_VERSION_ID:
        if (data.size() != 4)
            return {};
        d.add("version", qint64(get_be32(data, 0)), QStringLiteral("Boot software version %1").arg(get_be32(data, 0)));
        return d.done();
    case rdm_pid::DMX_PERSONALITY:
        if (data.size() != 2)
            return {};
        // The current personality comes first and the number of them second: 02 05 reads
        // "Personality 2 of 5".
        d.add("personality", data[0], QStringLiteral("Personality %1 of %2").arg(data[0]).arg(data[1]));
        d.add("personalities", data[1], QString());
        return d.done();
    case rdm_pid::DMX_PERSONALITY_DESCRIPTION: {
        const std::optional<RdmPersonality> personality = parse_rdm_personality(data);
        if (!personality)
            return {};
        // The number is filled in first and the device's own text last, in one call with the slot
        // count, so a percent sign in the description stays as it is.
        d.add("personality", personality->number,
              QStringLiteral("Personality %1: %2, %3").arg(personality->number).arg(personality->description,
                                                                                    plural(personality->footprint, "slot", "slots")));
        d.add("footprint", personality->footprint, QString());
        d.add("description", personality->description, QString());
        return d.done();
    }
    case rdm_pid::DMX_START_ADDRESS:
        if (data.size() != 2)
            return {};
        // Worded as in DEVICE_INFO, with null and "none" for a device that has no address.
        d.add("dmx_address", address_value(std::uint16_t(get_be16(data, 0))),
              QStringLiteral("DMX address %1").arg(address_words(std::uint16_t(get_be16(data, 0)))));
        return d.done();
    case rdm_pid::SLOT_INFO: {
        const std::optional<std::vector<RdmSlotInfo>> info = parse_rdm_slot_info(data);
        if (!info)
            return {};
        QJsonArray slot_list;
        for (const RdmSlotInfo& slot : *info) {
            const QString text = rdm_slot_text(slot.type, slot.label);
            // label_id stays a bare number because its meaning depends on the type: a label in a
            // primary slot, a slot offset in a secondary one. The text already has it resolved.
            slot_list.append(QJsonObject{{QStringLiteral("offset"), slot.offset},
                                     {QStringLiteral("type"), slot.type},
                                     {QStringLiteral("label_id"), int(slot.label)},
                                     {QStringLiteral("text"), text}});
            d.lines << QStringLiteral("Slot %1: %2").arg(slot.offset).arg(text);
        }
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("(no slots)");
        d.object.insert(QStringLiteral("slots"), slot_list);
        return d.done();
    }
    case rdm_pid::SLOT_DESCRIPTION: {
        // The slot's offset takes 2 bytes and the rest is text, which may be empty.
        if (data.size() < 2 || data.size() > 2 + RDM_MAX_LABEL)
            return {};
        const QString text = parse_rdm_text(data.subspan(2));
        d.add("offset", int(get_be16(data, 0)), QStringLiteral("Slot %1: %2").arg(get_be16(data, 0)).arg(text));
        d.add("description", text, QString());
        return d.done();
    }
    case rdm_pid::DEFAULT_SLOT_VALUE: {
        // Each entry takes 3 bytes, an offset (2) and a value (1): 00 04 FF reads "Slot 4: 255".
        if (data.size() % 3 != 0)
            return {};
        QJsonArray slot_list;
        for (std::size_t at = 0; at < data.size(); at += 3) {
            slot_list.append(QJsonObject{{QStringLiteral("offset"), int(get_be16(data, at))}, {QStringLiteral("value"), data[at + 2]}});
            d.lines << QStringLiteral("Slot %1: %2").arg(get_be16(data, at)).arg(data[at + 2]);
        }
        if (d.lines.isEmpty())
            d.lines << QStringLiteral("(no slots)");
        d.object.insert(QStringLiteral("slots"), slot_list);
        return d.done();
    }
    case rdm_pid::SENSOR_DEFINITION: {
        const std::optional<RdmSensorDefinition> sensor = parse_rdm_sensor_definition(data);
        if (!sensor)
            return {};
        // The line words the type and range for a reader, while the JSON below keeps the limits as
        // the device gave them. The description again goes in together with the last texts, so its
        // percent signs are left alone.
        d.add("sensor", sensor->number,
              QStringLiteral("Sensor %1: %2 (%3), %4")
                  .arg(sensor->number)
                  .arg(sensor->description, rdm_sensor_type_text(sensor->type), rdm_sensor_range_text(*sensor)));
        d.add("description", sensor->description, QString());
        d.add("type", rdm_sensor_type_text(sensor->type), QString());
        d.add("unit", sensor->unit, QString());
        d.add("prefix", sensor->prefix, QString());
        d.add("range_min", sensor->range_min, QString());
        d.add("range_max", sensor->range_max, QString());
        d.add("normal_min", sensor->normal_min, QString());
        d.add("normal_max", sensor->normal_max, QString());
        return d.done();
    }
    case rdm_pid::SENSOR_VALUE: {
        const std::optional<RdmSensorValue> value = parse_rdm_sensor_value(data);
        if (!value)
            return {};
        // A definition counts only if it is for the sensor that answered. Otherwise another
        // sensor's name and unit would be put on this value; without a match the raw numbers are
        // shown.
        const bool ours = definition && definition->number == value->number;
        // Dereferences the definition only when `ours` is true, which also rules out null.
        const auto reading = [&](std::int16_t raw) { return ours ? rdm_sensor_reading(raw, *definition) : QString::number(raw); };
        d.add("sensor", value->number,
              QStringLiteral("Sensor %1%2: %3").arg(value->number).arg(ours ? QStringLiteral(" ") + definition->description : QString(), reading(value->present)));
        d.add("present", value->present, QString());
        d.add("lowest", value->lowest, QString());
        d.add("highest", value->highest, QString());
        d.add("recorded", value->recorded,
              QStringLiteral("Lowest %1, highest %2, recorded %3").arg(reading(value->lowest), reading(value->highest), reading(value->recorded)));
        // The other keys hold raw numbers in every case. "reading" is the worded value and is left
        // out when no definition fits, so its absence means that the unit is not known.
        if (ours)
            d.add("reading", reading(value->present), QString());
        return d.done();
    }
    // Device and lamp hours share the key "hours", so the JSON alone does not say which of them
    // was asked for.
    case rdm_pid::DEVICE_HOURS: return count_answer("hours", data, "hour", "hours");
    case rdm_pid::LAMP_HOURS: return count_answer("hours", data, "hour", "hours");
    case rdm_pid::LAMP_STRIKES: return count_answer("strikes", data, "strike", "strikes");
    case rdm_pid::DEVICE_POWER_CYCLES: return count_answer("power_cycles", data, "power cycle", "power cycles");
    case rdm_pid::LAMP_STATE: return choice_answer("lamp_state", data, "Lamp", LAMP_STATES, std::size(LAMP_STATES));
    case rdm_pid::LAMP_ON_MODE: return choice_answer("lamp_on_mode", data, "Lamp", LAMP_ON_MODES, std::size(LAMP_ON_MODES));
    case rdm_pid::DISPLAY_INVERT: return choice_answer("display_invert", data, "Display invert", DISPLAY_INVERT, std::size(DISPLAY_INVERT));
    case rdm_pid::DISPLAY_LEVEL:
        if (data.size() != 1)
            return {};
        d.add("display_level", data[0], QStringLiteral("Display level %1").arg(data[0]));
        return d.done();
    case rdm_pid::PAN_INVERT: return switch_answer("pan_invert", data, "Pan invert");
    case rdm_pid::TILT_INVERT: return switch_answer("tilt_invert", data, "Tilt invert");
    case rdm_pid::PAN_TILT_SWAP: return switch_answer("pan_tilt_swap", data, "Pan/tilt swap");
    case rdm_pid::REAL_TIME_CLOCK: {
        // Seven bytes: the year in two, then month, day, hour, minute and second in one each.
        if (data.size() != 7)
            return {};
        // Padding keeps the width fixed, so an hour of 9 reads "09". The numbers are written as
        // they came, with no check against a calendar.
        const QString when = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                 .arg(get_be16(data, 0), 4, 10, QLatin1Char('0'))
                                 .arg(data[2], 2, 10, QLatin1Char('0'))
                                 .arg(data[3], 2, 10, QLatin1Char('0'))
                                 .arg(data[4], 2, 10, QLatin1Char('0'))
                                 .arg(data[5], 2, 10, QLatin1Char('0'))
                                 .arg(data[6], 2, 10, QLatin1Char('0'));
        d.add("time", when, when);
        return d.done();
    }
    case rdm_pid::IDENTIFY_DEVICE: return switch_answer("identify", data, "Identify");
    case rdm_pid::POWER_STATE: return choice_answer("power_state", data, "Power state", POWER_STATES, std::size(POWER_STATES));
    case rdm_pid::PERFORM_SELFTEST:
        if (data.size() != 1)
            return {};
        d.add("running", data[0] != 0, data[0] ? QStringLiteral("A self test is running") : QStringLiteral("No self test is running"));
        return d.done();
    case rdm_pid::SELF_TEST_DESCRIPTION:
        // The test's number must be there, but its description may be empty: with one byte of
        // data, subspan(1) is an empty span.
        if (data.empty() || data.size() > 1 + RDM_MAX_LABEL)
            return {};
        d.add("self_test", data[0], QStringLiteral("Self test %1: %2").arg(data[0]).arg(parse_rdm_text(data.subspan(1))));
        d.add("description", parse_rdm_text(data.subspan(1)), QString());
        return d.done();
    case rdm_pid::PRESET_PLAYBACK: {
        if (data.size() != 3)
            return {};
        const unsigned mode = get_be16(data, 0);
        // Both ends of the range are special, and what lies between is a scene number: 00 05 80
        // reads "Preset playback scene 5, level 128". The JSON keeps the mode as a number, 0 and
        // 65535 included.
        const QString what = mode == 0 ? QStringLiteral("off") : mode == 0xFFFF ? QStringLiteral("all scenes") : QStringLiteral("scene %1").arg(mode);
        d.add("mode", int(mode), QStringLiteral("Preset playback %1, level %2").arg(what).arg(data[2]));
        d.add("level", data[2], QString());
        return d.done();
    }
    default:
        // A PID can have a name and even a rule for its GET and still end here: a new answer needs
        // its own case above.
        return {};
    }
}
