#include "TestPlatform.h"

#include "platform/SystemHostResolver.h"
#include "platform/QtUiDispatcher.h"
#include "platform/UdpSocket.h"

Platform test_platform(const QString& resource_dir)
{
    Platform platform;
    platform.open_datagram_socket = open_udp_socket;
    platform.resolver = std::make_shared<SystemHostResolver>();
    platform.resource_dir = resource_dir;
    platform.ui_dispatcher = std::make_shared<QtUiDispatcher>(); // steps run on the test's event loop
    // The fakes record on the test's thread; the senders' own threads have tests of their own.
    platform.output_threads = false;
    return platform;
}
