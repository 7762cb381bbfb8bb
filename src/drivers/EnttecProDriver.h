#pragma once
// Enttec DMX USB Pro and compatible widgets: one label-6 message per frame at 57600 8N1; the widget
// makes the DMX signal and holds the last frame itself.

#include "SerialDMXDriver.h"

inline constexpr SerialSettings ENTTEC_PRO_SETTINGS{57600, 8, SerialSettings::Parity::None,
                                                    SerialSettings::StopBits::One, 1000};

class EnttecProDriver final : public SerialDMXDriver {
public:
    EnttecProDriver(SerialPortFactory make_port, QString port_name);

protected:
    void transmit(SerialPort& port, DMXFrame channels) override;
};
