#pragma once
// Everything the tester reaches outside itself, bundled so that the window can be built on the real
// machine (the entry) or on fakes (the tests).

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "DatagramListener.h"
#include "DatagramSocket.h"
#include "DeviceWatcher.h"
#include "HostInfo.h"
#include "HostResolver.h"
#include "LinkOpener.h"
#include "NetworkInterfaces.h"
#include "OlaConnection.h"
#include "PortLister.h"
#include "SerialPort.h"
#include "Timekeeper.h"
#include "UiDispatcher.h"
#include "UsbBus.h"

struct Platform {
    // Steady time and timers for everything that waits.
    std::shared_ptr<Timekeeper> clock = machine_clock();
    DatagramSocketFactory open_datagram_socket;
    // Art-Net's port listened on, for node discovery; empty: no discovery.
    DatagramListenerFactory open_datagram_listener;
    // Both empty where the program has no serial-port facility.
    SerialPortFactory make_serial_port;
    std::shared_ptr<PortLister> port_lister;
    // Empty, or not available(), where the program has no USB access layer.
    std::shared_ptr<UsbBus> usb;
    // Word of interfaces plugged in or pulled out; may be empty (then only periodic scans notice).
    std::shared_ptr<DeviceWatcher> device_watcher;
    std::shared_ptr<HostInfo> host_info;
    // The interfaces that sACN multicast can be sent through.
    std::shared_ptr<NetworkInterfaces> interfaces;
    // This running program's sACN component identifier (machine_source_cid()), asked for when an
    // sACN output is made; may be empty (an identifier of zeros).
    std::function<std::array<std::uint8_t, 16>()> source_cid;
    // How many sockets of other programs are bound to a UDP port here (other_udp_port_holders);
    // may be empty, or say nothing, where that cannot be told.
    std::function<std::optional<int>(std::uint16_t port)> other_udp_port_holders;
    // A running OLA daemon, reached through OLA's client library where the build has it.
    OlaConnector connect_ola = machine_ola_connector();
    // Art-Net targets given by name are looked up through this, in the background.
    std::shared_ptr<HostResolver> resolver;
    std::shared_ptr<LinkOpener> links;
    std::shared_ptr<UiDispatcher> ui_dispatcher;
    // Each output whose line takes time sends from a thread of its own. Tests whose fakes record on
    // the test's thread may have every output send on the thread that changes the levels.
    bool output_threads = true;
    // The folder that holds the window icons.
    QString resource_dir;

    // Serial ports can be listed and opened.
    bool has_serial() const { return port_lister && make_serial_port; }
    // The USB bus can be searched.
    bool has_usb() const { return usb && usb->available(); }
};
