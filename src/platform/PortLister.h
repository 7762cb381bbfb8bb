#pragma once
// The machine's serial ports, as the system lists them.

#include <QString>
#include <vector>

struct SerialPortInfo {
    QString device;        // "COM3", "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString hwid;          // "USB VID:PID=0403:6001 SER=A6008isP", or "n/a" for ports without USB identity
};

class PortLister {
public:
    virtual ~PortLister() = default;
    // Throws DMXError when the system cannot list its ports.
    virtual std::vector<SerialPortInfo> list_ports() = 0;
};
