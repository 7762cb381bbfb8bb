#pragma once
// The four driver modes in one table: the identifier the settings hold, the text the list shows,
// dmxcheck's --mode name, the output's name in console lines, what the interface can do, and how
// its driver is made.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "OutputModes.h"
#include "drivers/BaseDMXDriver.h"
#include "platform/Platform.h"

// The driver modes as the settings hold them.
enum class DriverModeId { OpenDmx, EnttecPro, GenericSerial, Udmx };

struct DriverMode {
    DriverModeId id;
    const char* text;    // DRIVER_…, what the driver-mode list shows
    const char* option;  // --mode's name; nullptr where --mode cannot name it (a uDMX is found, not named)
    const char* console; // "Open DMX FTDI connected on /dev/ttyUSB0"
    bool serial;         // needs the serial-port facility
    bool reads_input;    // the interface can also read the DMX arriving at it (the monitor)
    bool carries_rdm;    // the interface can talk RDM to the fixtures on its line
    // The driver for `port`, not yet opened.
    std::unique_ptr<BaseDMXDriver> (*make)(const Platform& platform, const QString& port);
};

// The mode of this identifier.
const DriverMode& driver_mode(DriverModeId id);
// The mode with this text, or with this --mode name; nullptr for none.
const DriverMode* driver_mode_of_text(const QString& text);
const DriverMode* driver_mode_by_option(const QString& option);
// The modes the driver-mode list offers for a serial port, in its order.
std::vector<DriverModeId> serial_modes();
// "open-dmx, enttec-pro or generic"; of the modes that read input alone: "enttec-pro".
QString mode_option_names(bool reading_only = false);
// Of the modes that can do what `only` says (&DriverMode::carries_rdm): "enttec-pro".
QString mode_option_names(bool DriverMode::*only);
