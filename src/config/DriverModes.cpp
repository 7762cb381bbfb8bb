/*
 * Keeps one table of the driver modes, with each mode's texts, abilities and the function that
 * builds its driver. The lookups by id, by text and by option, and the lists of modes and option
 * names, all read this table, so a mode is described in one place.
 */
#include "DriverModes.h"

#include <array>

#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/UDMXDriver.h"

namespace {

std::unique_ptr<BaseDMXDriver> break_framed(const Platform& p, const QString& port)
{
    return std::make_unique<BreakFramedDriver>(p.make_serial_port, port);
}

std::unique_ptr<BaseDMXDriver> enttec_pro(const Platform& p, const QString& port)
{
    return std::make_unique<EnttecProDriver>(p.make_serial_port, port);
}

// The port is ignored, but the parameter stays so that the function fits the same table column as
// the others.
std::unique_ptr<BaseDMXDriver> udmx(const Platform& p, const QString&) { return std::make_unique<UDMXDriver>(p.usb); }

// The rows must stand in the order of DriverModeId, because driver_mode() uses the id as an index.
// A null option keeps a mode out of the option lookup and the list of option names.
const std::array<DriverMode, 4> MODES{{
    {DriverModeId::OpenDmx, DRIVER_OPENDMX, "open-dmx", "Open DMX FTDI", true, false, false, break_framed},
    {DriverModeId::EnttecPro, DRIVER_ENTTEC_PRO, "enttec-pro", "Enttec DMX USB Pro", true, true, true, enttec_pro},
    {DriverModeId::GenericSerial, DRIVER_SERIAL_GENERIC, "generic", "Generic Serial COM", true, false, false, break_framed},
    {DriverModeId::Udmx, DRIVER_UDMX, nullptr, "uDMX (Anyma)", false, false, false, udmx},
}};

} // namespace

const DriverMode& driver_mode(DriverModeId id) { return MODES[std::size_t(id)]; }

const DriverMode* driver_mode_of_text(const QString& text)
{
    for (const DriverMode& mode : MODES)
        if (text == QLatin1String(mode.text))
            return &mode;
    return nullptr;
}

const DriverMode* driver_mode_by_option(const QString& option)
{
    // The null test comes first, so that a mode without an option never matches, not even an empty
    // text.
    for (const DriverMode& mode : MODES)
        if (mode.option && option == QLatin1String(mode.option))
            return &mode;
    return nullptr;
}

std::vector<DriverModeId> serial_modes()
{
    std::vector<DriverModeId> modes;
    for (const DriverMode& mode : MODES)
        if (mode.serial)
            modes.push_back(mode.id);
    return modes;
}

QString mode_option_names(bool reading_only) { return mode_option_names(reading_only ? &DriverMode::reads_input : nullptr); }

// `only` picks the flag a mode must have; null lets every mode with an option through.
QString mode_option_names(bool DriverMode::*only)
{
    QStringList names;
    for (const DriverMode& mode : MODES)
        if (mode.option && (!only || mode.*only))
            names << QString::fromLatin1(mode.option);
    // takeLast() needs at least one name, so a filter must leave one. Without a filter the result
    // is "open-dmx, enttec-pro or generic"; a single name is returned alone.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}
