#pragma once
// The machine's serial ports, as the system lists them.

#include <QString>
#include <functional>

struct SerialPortInfo {
    QString device;        // "COM3", "/dev/ttyUSB0"
    QString description;   // may be empty
    QString manufacturer;  // may be empty
    QString hwid;          // "USB VID:PID=0403:6001 SER=A6008isP", or "n/a" for ports without USB identity
    QString location = {}; // where a USB device is plugged in ("1-1.2": bus 1, port 1, then port 2); may be empty

    friend bool operator==(const SerialPortInfo&, const SerialPortInfo&) = default;
};

class PortLister {
public:
    virtual ~PortLister() = default;
    using Visit = std::function<void(const SerialPortInfo&)>;
    // Hands each port to `visit`, in the system's order. Throws DMXError when the system cannot
    // list its ports or read one; the ports handed over before that stay handed over.
    virtual void list_ports(const Visit& visit) = 0;
};
