#pragma once
// Helpers for tests that drive the whole window.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <vector>

#include "support/TestPlatform.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/OutputConsole.h"
#include "ui/UniverseSpinBox.h"

// Opens the list and walks to the entry with the arrow keys, then takes it with Return.
inline void choose_entry(QComboBox* list, int entry)
{
    QVERIFY(list->isEnabled());
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    const int from = view->currentIndex().row();
    for (int i = from; i < entry; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    for (int i = from; i > entry; --i)
        QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

// The console as "green: text" / "red: text" lines.
inline QStringList console_lines(const DMXTester& window)
{
    QStringList lines;
    for (qsizetype i = 0; i < window.widgets().console_text->line_count(); ++i)
        lines << (window.widgets().console_text->line_is_error(i) ? "red: " : "green: ") + window.widgets().console_text->line_text(i);
    return lines;
}

// The line of the start-up scan on a machine with no interface attached, as tests' platforms are.
inline const QString NOTHING_FOUND_AT_START = QStringLiteral("green: No USB DMX device selected");

// The console less the start-up scan's line: what the test's own actions wrote.
inline QStringList lines_after_start(const DMXTester& window)
{
    QStringList lines = console_lines(window);
    if (!lines.isEmpty() && lines.first() == NOTHING_FOUND_AT_START)
        lines.removeFirst();
    return lines;
}

// What a window paints: each picture (the window's one update of all that changed) with the
// widgets painted in it. A widget painted outside one is painted at once, a picture of its own.
// Installed on the window and on the widgets to watch.
struct PictureLog : QObject {
    std::vector<std::vector<const QObject*>> pictures;
    bool inside = false;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && !inside) {
            inside = true;
            pictures.emplace_back();
            QCoreApplication::sendEvent(object, event); // this time through to the window
            inside = false;
            return true;
        }
        if (event->type() == QEvent::Paint) {
            if (!inside)
                pictures.emplace_back();
            pictures.back().push_back(object);
        }
        return false;
    }
    // The pictures that painted `painted`, by their place in the log.
    std::vector<std::size_t> with(const QObject* painted) const
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (std::count(pictures[i].begin(), pictures[i].end(), painted) > 0)
                found.push_back(i);
        return found;
    }
};

inline QRect in_window(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A wheel event as the desktop delivers it: to the window, at a point in window coordinates.
inline void wheel_at(DMXTester& window, const QPoint& point, int delta)
{
    QWheelEvent event(point, window.mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.windowHandle(), &event);
}

inline QPoint point_in(const QWidget* widget, const QPoint& local, const QWidget* window)
{
    return widget->mapTo(window, local);
}

// Types `text` as the keyboard does: key by key into the window, which hands each key to the
// widget that holds the focus.
inline void type_at_focus(DMXTester& window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window.windowHandle(), c.toLatin1());
}

// Types `text` into a universe box in place of what it holds, and presses Return, as the
// operator does.
inline void type_universes(UniverseSpinBox* box, const QString& text)
{
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Opens a window on `platform` and waits until it is on screen, its regions laid out for its size.
inline QPointer<DMXTester> open_tester(Platform platform, QSize size = {DMXTester::WIDTH, DMXTester::HEIGHT})
{
    QPointer<DMXTester> window = new DMXTester(std::move(platform));
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    window->activateWindow(); // keys go where the focus is, as on a desktop
    if (!QTest::qWaitForWindowActive(window))
        return {};
    if (!QTest::qWaitFor([&] { return window->regions_fitted(); }))
        return {};
    QApplication::processEvents();
    return window;
}

// Art-Net chosen with a click, `target` typed into its field and applied with Return.
inline void send_artnet_to(DMXTester& window, const QString& target)
{
    ConfigPanel* config = window.widgets().config_panel;
    QTest::mouseClick(config->artnet_radio, Qt::LeftButton);
    QTRY_VERIFY(config->network_rows_built());
    QTest::mouseClick(config->artnet_combo->lineEdit(), Qt::LeftButton);
    config->artnet_combo->lineEdit()->selectAll();
    type_at_focus(window, target);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
}
