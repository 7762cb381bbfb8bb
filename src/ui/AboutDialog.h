#pragma once
// The About box: product, version, the maker's links. Modal, fixed in size, centred over the
// main window; it closes only through "Aceptar" or the window's close control.

#include <QDialog>
#include <QPoint>
#include <QRect>

class LinkOpener;

inline constexpr const char* ABOUT_WEB_ADDRESS = "https://dmx-tester.example/";
inline constexpr const char* ABOUT_EMAIL_ADDRESS = "support@dmx-tester.example";

class AboutDialog final : public QDialog {
public:
    static constexpr int WIDTH = 380;
    static constexpr int HEIGHT = 210;

    AboutDialog(QWidget* main_window, LinkOpener* links, const QIcon& icon);

    // Where the dialog goes over a main window with this client area (screen coordinates): centred,
    // and never left of or above the main window's own corner.
    static QPoint placement(const QRect& main_window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
