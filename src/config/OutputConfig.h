#pragma once
// The operator's output settings and the one routine that turns them into the active driver.

#include <QString>
#include <QStringList>

#include "OutputModes.h"
#include "control/ChannelControl.h"
#include "platform/Platform.h"

// A universe as typed: the number the wire uses and the text the console shows.
struct UniverseNumber {
    int wire;        // for ArtNetDriver::universe; only its low 16 bits beyond 1 matter on the wire
    QString shown;   // the whole number in decimal, as long as the operator typed it
    long long whole; // the whole number, held within +-2^62 so that small steps never overflow
};

class OutputConfig {
public:
    OutputConfig(ChannelControl& control, const Platform& platform, LogSink log);

    // Bound settings, as the widgets show them.
    QString main_category = MODE_USB_DMX;
    QString artnet_ip = DEFAULT_ARTNET_TARGET;
    QString universe = QStringLiteral("1");

    // Closes the active driver, builds the next one from the settings, opens it and reports.
    void apply_driver_config();
    // The universe box was stepped: a live Art-Net driver takes the new number in place.
    void on_universe_change();

    // The Art-Net targets to offer: three defaults, then the host's addresses with their /24
    // broadcasts, without repeats. Never fails.
    static QStringList get_local_ips(HostInfo* host);
    // Reads a universe text by its whole part; throws DMXError when it holds no number.
    static UniverseNumber read_universe(const QString& text);

private:
    void apply_artnet();

    ChannelControl& control_;
    const Platform& platform_;
    LogSink log_;
};
