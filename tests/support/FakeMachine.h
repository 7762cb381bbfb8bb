#pragma once
// A machine of fakes for the window or dmxcheck: every seam that reaches outside recorded, with the
// cards, ports, devices and daemon a test sets up. platform() wires the bundle to them, with the
// window's hand-off and resources as test_platform gives them; a test changes a field of the
// bundle only where it needs something else (a wire with timing, a real socket).

#include "FakeClock.h"
#include "FakeDevices.h"
#include "FakeInterfaces.h"
#include "FakeOla.h"
#include "FakePlatform.h"
#include "FakeResolver.h"
#include "FakeSerial.h"
#include "FakeSockets.h"
#include "TestPlatform.h"

struct FakeMachine {
    std::shared_ptr<SocketLog> sockets = std::make_shared<SocketLog>();
    std::shared_ptr<ListenerLog> listener = std::make_shared<ListenerLog>();
    std::shared_ptr<SerialLog> serial = std::make_shared<SerialLog>();
    std::shared_ptr<UsbLog> usb = std::make_shared<UsbLog>();
    std::shared_ptr<FakePortLister> ports = std::make_shared<FakePortLister>();
    std::shared_ptr<FakeDeviceWatcher> watcher = std::make_shared<FakeDeviceWatcher>();
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    std::shared_ptr<FakeInterfaces> cards = std::make_shared<FakeInterfaces>();
    std::shared_ptr<FakeOlaDaemon> ola = std::make_shared<FakeOlaDaemon>();
    // The clock, which the test steps; none: the machine's own.
    std::shared_ptr<FakeClock> clock;

    Platform platform(const QString& resource_dir = {}) const
    {
        Platform platform = test_platform(resource_dir);
        platform.open_datagram_socket = fake_socket_factory(sockets);
        platform.open_datagram_listener = fake_listener_factory(listener);
        platform.make_serial_port = fake_serial_factory(serial);
        platform.port_lister = ports;
        platform.usb = std::make_shared<FakeUsbBus>(usb);
        platform.device_watcher = watcher;
        platform.resolver = resolver;
        platform.interfaces = cards;
        platform.host_info = std::make_shared<FakeHostInfo>();
        platform.connect_ola = fake_ola_connector(ola);
        if (clock)
            platform.clock = clock;
        return platform;
    }
};
