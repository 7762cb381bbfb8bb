// termios2 gives the baud rate of a terminal as set, also for rates without a B constant.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "PtyPair.h"

LineSettings read_line_settings(int fd)
{
    LineSettings settings;
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return settings;
    settings.baud_rate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
    case CS5: settings.data_bits = 5; break;
    case CS6: settings.data_bits = 6; break;
    case CS7: settings.data_bits = 7; break;
    default: settings.data_bits = 8; break;
    }
    settings.parity = !(tio.c_cflag & PARENB) ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
    settings.stop_bits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    settings.hardware_flow = (tio.c_cflag & CRTSCTS) != 0;
    settings.software_flow = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}
