/*
 * Fills a Platform with the system's implementations, partly as factory functions called later and
 * partly as objects created here. Serial and USB members are assigned only when their build macros
 * are defined.
 */
#include "MachinePlatform.h"

#include "platform/UdpPortHolders.h"
#include "platform/ConsolePortFilter.h"
#include "platform/SystemHostInfo.h"
#include "platform/SystemHostResolver.h"
#include "platform/SystemNetworkInterfaces.h"
#include "platform/SourceIdentity.h"
#include "platform/UdpSocket.h"
#ifdef TESTER_DMX_HAS_SERIAL
#include "platform/QtPortLister.h"
#include "platform/QtSerialPort.h"
#endif
#ifdef TESTER_DMX_HAS_USB
#include "platform/LibUsbBus.h"
#endif

Platform machine_platform(const QString& program)
{
    Platform platform;
    platform.open_datagram_socket = open_udp_socket;
    platform.open_datagram_listener = open_udp_listener;
#ifdef TESTER_DMX_HAS_SERIAL
    platform.make_serial_port = make_qt_serial_port;
    // The filter wraps the real lister, so callers of `port_lister` get their ports through it.
    platform.port_lister = std::make_shared<ConsolePortFilter>(make_qt_port_lister());
#endif
#ifdef TESTER_DMX_HAS_USB
    platform.usb = make_libusb_bus();
#endif
    platform.host_info = std::make_shared<SystemHostInfo>();
    platform.resolver = std::make_shared<SystemHostResolver>();
    platform.interfaces = std::make_shared<SystemNetworkInterfaces>();
    platform.other_udp_port_holders = other_udp_port_holders;
    platform.device_watcher = make_system_device_watcher();
    // Captures `program` by value, because the function outlives this call and its reference
    // parameter.
    platform.source_cid = [program] { return machine_source_cid(program); };
    return platform;
}
