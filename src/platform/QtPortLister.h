#pragma once
// The real PortLister, through Qt SerialPort's listing of the machine's serial ports.

#include <memory>

#include "PortLister.h"

// The hardware id of a port with a USB identity, in the form "USB VID:PID=0403:6001 SER=A6008isP";
// "n/a" for a port without one.
QString serial_hardware_id(bool has_ids, quint16 vendor_id, quint16 product_id, const QString& serial_number);

// The USB port path ("1-1.2") in a tty's sysfs device path; empty for a device not on USB.
QString usb_location_of_sysfs_path(const QString& device_path);

std::shared_ptr<PortLister> make_qt_port_lister();
