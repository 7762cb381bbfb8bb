#pragma once
// What the USB / COM applier and its following of interfaces both read of a device and its mode.
// Internal to output/.

#include <QString>
#include <optional>
#include <vector>

#include "config/DeviceDiscovery.h"
#include "config/DriverModes.h"
#include "drivers/BaseDMXDriver.h"

inline bool is_udmx(const DetectedDevice& device) { return device.type == DeviceKind::Udmx; }

// `chosen` among `devices`: by its identity, under any port name. Where that identity is not the
// interface's alone (twins, now or when it was chosen), or the listing never knew it (a port named
// by hand), only by its port's name: never its twin.
inline const DetectedDevice* match_of(const std::vector<DetectedDevice>& devices, const DetectedDevice& chosen)
{
    std::vector<const DetectedDevice*> same;
    for (const DetectedDevice& device : devices)
        if (device.type == chosen.type && device.identity == chosen.identity)
            same.push_back(&device);
    if (!chosen.identity.isEmpty() && !chosen.twin && same.size() == 1)
        return same.front();
    for (const DetectedDevice* device : same)
        if (device->port == chosen.port)
            return device;
    if (chosen.identity.isEmpty())
        for (const DetectedDevice& device : devices)
            if (device.port == chosen.port && device.type == chosen.type)
                return &device;
    return nullptr;
}

// Opens a USB / COM output, on its sender's thread. A uDMX that was found but cannot be opened (most
// often: no access right) gives its reason instead of failing.
inline std::optional<QString> open_usb_driver(BaseDMXDriver& driver)
{
    driver.open();
    return driver.open_refusal();
}

// The mode `device` is driven in: a uDMX's own, else `mode`.
inline const DriverMode& mode_of(const DetectedDevice& device, DriverModeId mode)
{
    return driver_mode(is_udmx(device) ? DriverModeId::Udmx : mode);
}

// The output's name in console lines: "Open DMX FTDI".
inline QString output_name(const DetectedDevice& device, DriverModeId mode) { return QString::fromLatin1(mode_of(device, mode).console); }

