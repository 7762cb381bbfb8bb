/*
 * Wraps each frame in one widget message and waits for the port to drain before returning.
 */
#include "EnttecProDriver.h"

#include "protocol/EnttecProMessages.h"

EnttecProDriver::EnttecProDriver(SerialPortFactory make_port, QString port_name)
    : SerialDMXDriver(std::move(make_port), std::move(port_name), ENTTEC_PRO_SETTINGS)
{
}

void EnttecProDriver::transmit(SerialPort& port, DMXFrame channels)
{
    port.write(encode_enttec_pro_dmx(channels));
    port.drain();
}
