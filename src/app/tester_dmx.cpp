// The program's entry: one tester window on the real machine, until it is closed.

#include <QApplication>

#include "app/RealPlatform.h"
#include "platform/StartUpWork.h"
#include "ui/DMXTester.h"

int main(int argc, char* argv[])
{
    StartUpWork early; // on another core, while the application reaches the window system
    QApplication app(argc, argv);
    early.wait();
    // Ties the window to its desktop entry (and so to its icon) on Wayland desktops.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESTER_DMX_APP_ID));
    auto* window = new DMXTester(real_platform()); // deletes itself when closed
    window->show();
    return app.exec();
}
