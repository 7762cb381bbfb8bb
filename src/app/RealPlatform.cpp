/*
 * Completes the machine's platform with the desktop parts: a link opener, a UI dispatcher and the
 * folder of the window icons. real_platform() needs the application object to exist already,
 * because that folder is worked out from applicationDirPath().
 */
#include "RealPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/QtUiDispatcher.h"
#include "platform/SourceIdentity.h"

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
    // A bundle's Resources folder is taken as soon as it exists, without looking for an icon in
    // it. cleanPath() folds the "..": Contents/MacOS/../Resources becomes Contents/Resources.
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
    Platform platform = machine_platform(QString::fromLatin1(SOURCE_PROGRAM));
    platform.links = std::make_shared<DesktopLinkOpener>();
    platform.ui_dispatcher = std::make_shared<QtUiDispatcher>();
    platform.resource_dir = default_resource_dir();
    return platform;
}
