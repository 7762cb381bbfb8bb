// The smallest Qt window: what launching any Qt program costs on this machine.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setStyleSheet("background: #0d0e11");
    window.resize(1200, 820);
    window.show();
    return app.exec();
}
