/*
 * Spaces out a window's update requests to one per screen frame: hold lets a request through or
 * keeps it back, and a single-shot timer later sends one request in place of those held.
 */
#include "PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

PaintPacer::PaintPacer(QWidget& window) : window_(window)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.callOnTimeout(&window, [this] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window_, &request);
    });
}

bool PaintPacer::hold(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest)
        return false;
    const double refresh = window_.screen() ? std::max(30.0, window_.screen()->refreshRate()) : 60.0;
    const qint64 frame_ms = static_cast<qint64>(1000.0 / refresh);
    // At 60 Hz a frame is 16 ms, so a request 10 ms after the last waits 6 more; further ones
    // share that timer.
    if (since_paint_.isValid() && since_paint_.elapsed() < frame_ms) {
        if (!timer_.isActive())
            timer_.start(static_cast<int>(frame_ms - since_paint_.elapsed()));
        return true;
    }
    timer_.stop();
    since_paint_.start();
    return false;
}
