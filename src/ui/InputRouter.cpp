/*
 * Filters the whole application's events but acts only on those addressed to the main window's
 * QWindow. eventFilter finds the widget under the pointer and lets route_wheel pick the region,
 * while arrow keys go straight to the strip's callback. The window, both regions and both scroll
 * callbacks must be set, as they are used without a null test; the other two callbacks may be
 * empty.
 */
#include "InputRouter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int WHEEL_NOTCH = 120;

bool is_within(const QWidget* widget, const QWidget* region) { return widget == region || region->isAncestorOf(widget); }

} // namespace

InputRouter::InputRouter(Regions regions) : regions_(std::move(regions)) { qApp->installEventFilter(this); }

InputRouter::~InputRouter() { qApp->removeEventFilter(this); }

bool InputRouter::route_wheel(const QWheelEvent& event, QWidget* under) const
{
    if (!under)
        return false;
    const QPoint global = event.globalPosition().toPoint();
    if (regions_.over_a_fader && regions_.over_a_fader(under, global))
        return false; // the fader's own wheel handling takes it

    const bool over_overview = is_within(under, regions_.overview);
    const bool over_strip = is_within(under, regions_.fader_region);
    if (!over_overview && !over_strip)
        return false;
    // X11 wheel buttons 4 and 5 reach us as deltas of +120 and -120.
    const int step = -(event.angleDelta().y() / WHEEL_NOTCH);
    if (step != 0) {
        if (over_overview)
            regions_.scroll_overview(step);
        else
            regions_.scroll_strip(step);
    }
    return true;
}

bool InputRouter::blocked_by_modal() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != regions_.window;
}

bool InputRouter::eventFilter(QObject* watched, QEvent* event)
{
    // Qt delivers the same input again to the widgets, so matching this one object keeps a turn
    // from being counted twice.
    if (!watched->isWindowType() || watched != regions_.window->windowHandle())
        return false;
    if (event->type() == QEvent::Wheel) {
        if (blocked_by_modal())
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* under = regions_.window->childAt(wheel->position().toPoint());
        return route_wheel(*wheel, under ? under : regions_.window);
    }
    if (event->type() == QEvent::KeyPress && !blocked_by_modal() && !(regions_.strip_has_focus && regions_.strip_has_focus())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left)
            regions_.scroll_strip(-1);
        else if (key == Qt::Key_Right)
            regions_.scroll_strip(1);
    }
    // Keys are never swallowed: the focused widget still receives Left and Right.
    return false;
}
