#include "RealPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/ConsolePortFilter.h"
#include "platform/QtHostInfo.h"
#ifdef TESTER_DMX_HAS_SERIAL
#include "platform/QtPortLister.h"
#include "platform/QtSerialPort.h"
#endif
#ifdef TESTER_DMX_HAS_USB
#include "platform/LibUsbBus.h"
#endif
#include "platform/QtUiDispatcher.h"
#include "platform/UdpSocket.h"

namespace {

class DesktopLinkOpener final : public LinkOpener {
public:
    bool open_link(const QString& address) override { return QDesktopServices::openUrl(QUrl(address)); }
};

} // namespace

QString resource_dir_for(const QString& program_dir)
{
    const QDir dir(program_dir);
    const auto holds_icon = [](const QDir& folder) {
        return folder.exists(QStringLiteral("icono.ico")) || folder.exists(QStringLiteral("zelqo_logo.ico"));
    };
    if (holds_icon(dir))
        return dir.absolutePath();
    if (dir.dirName() == QLatin1String("MacOS") && dir.exists(QStringLiteral("../Resources")))
        return QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../Resources")));
    const QDir installed(QDir::cleanPath(dir.absoluteFilePath(QString::fromUtf8(INSTALLED_RESOURCE_DIR))));
    if (holds_icon(installed))
        return installed.absolutePath();
    return dir.absolutePath();
}

QString default_resource_dir() { return resource_dir_for(QCoreApplication::applicationDirPath()); }

Platform real_platform()
{
    Platform platform;
    platform.open_datagram_socket = open_udp_socket;
#ifdef TESTER_DMX_HAS_SERIAL
    platform.make_serial_port = make_qt_serial_port;
    platform.port_lister = std::make_shared<ConsolePortFilter>(make_qt_port_lister());
#endif
#ifdef TESTER_DMX_HAS_USB
    platform.usb = make_libusb_bus();
#endif
    platform.host_info = std::make_shared<QtHostInfo>();
    platform.links = std::make_shared<DesktopLinkOpener>();
    platform.ui_dispatcher = std::make_shared<QtUiDispatcher>();
    platform.resource_dir = default_resource_dir();
    return platform;
}
