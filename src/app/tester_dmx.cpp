// The program's entry: one tester window on the real machine, until it is closed.

#include <QApplication>

#include "ui/DMXTester.h"
#include "app/RealPlatform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto* window = new DMXTester(real_platform()); // deletes itself when closed
    window->show();
    return app.exec();
}
