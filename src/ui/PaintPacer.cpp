/*
 * Lets the window's paint requests through at most once per screen frame and passes other events
 * straight on. An early request is dropped, and a timer sends a new one when the frame is over;
 * work left for after the picture is queued once that picture has been handled.
 */
#include "PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

PaintPacer::PaintPacer(QWidget& window, std::shared_ptr<Timekeeper> clock) : window_(window), clock_(std::move(clock))
{
    timer_ = clock_->timer(
        [this] {
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&window_, &request);
        },
        Timekeeper::Precision::Precise);
}

bool PaintPacer::deliver(QEvent* event, const std::function<bool(QEvent*)>& handle)
{
    if (event->type() != QEvent::UpdateRequest)
        return handle(event);
    const double refresh = window_.screen() ? std::max(30.0, window_.screen()->refreshRate()) : 60.0;
    const std::chrono::milliseconds frame(static_cast<long long>(1000.0 / refresh));
    const auto now = clock_->now();
    if (painted_at_ && now - *painted_at_ < frame) {
        // A running timer is left alone, so a stream of requests cannot put the picture off. At 60
        // Hz a frame is 16 ms: a request 10 ms after a picture waits 6.
        if (!timer_->active())
            timer_->start(std::chrono::ceil<std::chrono::milliseconds>(frame - (now - *painted_at_)));
        return true;
    }
    timer_->stop();
    painted_at_ = now;
    const bool handled = handle(event);
    for (std::function<void()>& work : std::exchange(after_picture_, {}))
        QMetaObject::invokeMethod(&window_, std::move(work), Qt::QueuedConnection);
    return handled;
}

void PaintPacer::after_picture(std::function<void()> work)
{
    after_picture_.push_back(std::move(work));
    QCoreApplication::postEvent(&window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
