/*
 * Connects the platform's seams to the real machine: UDP sockets, Qt serial ports, host
 * information, desktop links and the UI dispatcher. The application object must exist first, since
 * the resource folder is derived from the program's path.
 */
#include "RealPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/QtHostInfo.h"
#include "platform/QtSerialPort.h"
#include "platform/QtUiDispatcher.h"
#include "platform/UdpSocket.h"

namespace {

class DesktopLinkOpener final : public LinkOpener {
public:
    bool open_link(const QString& address) override { return QDesktopServices::openUrl(QUrl(address)); }
};

} // namespace

QString default_resource_dir()
{
    QDir dir(QCoreApplication::applicationDirPath());
    // Both tests must hold: X.app/Contents/MacOS gives X.app/Contents/Resources, while a folder
    // that merely has that name falls through.
    if (dir.dirName() == QLatin1String("MacOS") && dir.exists(QStringLiteral("../Resources")))
        return QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../Resources")));
    return dir.absolutePath();
}

Platform real_platform()
{
    Platform platform;
    platform.open_datagram_socket = open_udp_socket;
    platform.make_serial_port = make_qt_serial_port;
    platform.host_info = std::make_shared<QtHostInfo>();
    platform.links = std::make_shared<DesktopLinkOpener>();
    platform.ui_dispatcher = std::make_shared<QtUiDispatcher>();
    platform.resource_dir = default_resource_dir();
    return platform;
}
