#include "DriverModes.h"

#include <array>

#include "drivers/BreakFramedDriver.h"
#include "drivers/EnttecProDriver.h"
#include "drivers/UDMXDriver.h"

namespace {

const std::array<DriverMode, 4> MODES{{
    {DRIVER_OPENDMX, "open-dmx", "Open DMX FTDI", true,
     [](const Platform& p, const QString& port) -> std::unique_ptr<BaseDMXDriver> {
         return std::make_unique<OpenDMXDriver>(p.make_serial_port, port);
     }},
    {DRIVER_ENTTEC_PRO, "enttec-pro", "Enttec DMX USB Pro", true,
     [](const Platform& p, const QString& port) -> std::unique_ptr<BaseDMXDriver> {
         return std::make_unique<EnttecProDriver>(p.make_serial_port, port);
     }},
    {DRIVER_SERIAL_GENERIC, "generic", "Generic Serial COM", true,
     [](const Platform& p, const QString& port) -> std::unique_ptr<BaseDMXDriver> {
         return std::make_unique<GenericCOMDriver>(p.make_serial_port, port);
     }},
    {DRIVER_UDMX, nullptr, "uDMX (Anyma)", false,
     [](const Platform& p, const QString&) -> std::unique_ptr<BaseDMXDriver> { return std::make_unique<UDMXDriver>(p.usb); }},
}};

} // namespace

const DriverMode* driver_mode(const QString& text)
{
    for (const DriverMode& mode : MODES)
        if (text == QLatin1String(mode.text))
            return &mode;
    return nullptr;
}

const DriverMode* driver_mode_by_option(const QString& option)
{
    for (const DriverMode& mode : MODES)
        if (mode.option && option == QLatin1String(mode.option))
            return &mode;
    return nullptr;
}

QStringList serial_mode_texts()
{
    QStringList texts;
    for (const DriverMode& mode : MODES)
        if (mode.serial)
            texts << QString::fromLatin1(mode.text);
    return texts;
}

QString mode_option_names()
{
    QStringList names;
    for (const DriverMode& mode : MODES)
        if (mode.option)
            names << QString::fromLatin1(mode.option);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}
