/*
 * Frames DMX on a plain serial port by switching the break condition around two sleeps, then
 * writing the packet.
 */
#include "BreakFramedDriver.h"

#include "protocol/EnttecProMessages.h"

BreakFramedDriver::BreakFramedDriver(SerialPortFactory make_port, QString port_name, MicroSleep sleep)
    : SerialDMXDriver(std::move(make_port), std::move(port_name), BREAK_FRAMED_SETTINGS), sleep_(std::move(sleep))
{
}

void BreakFramedDriver::transmit(SerialPort& port, DMXFrame channels)
{
    // Encoded before the break, so that building it does not lengthen the mark.
    const auto packet = encode_dmx512_packet(channels);
    port.set_break(true);
    sleep_(DMX_BREAK);
    port.set_break(false);
    sleep_(DMX_MARK_AFTER_BREAK);
    port.write(packet);
    port.drain();
}
