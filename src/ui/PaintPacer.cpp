#include "PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

PaintPacer::PaintPacer(QWidget& window, std::shared_ptr<Timekeeper> clock) : window_(window), clock_(std::move(clock))
{
    timer_ = clock_->timer(
        [this] {
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&window_, &request);
        },
        Timekeeper::Precision::Precise);
}

bool PaintPacer::hold(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest)
        return false;
    const double refresh = window_.screen() ? std::max(30.0, window_.screen()->refreshRate()) : 60.0;
    const std::chrono::milliseconds frame(static_cast<long long>(1000.0 / refresh));
    const auto now = clock_->now();
    if (painted_at_ && now - *painted_at_ < frame) {
        if (!timer_->active())
            timer_->start(std::chrono::ceil<std::chrono::milliseconds>(frame - (now - *painted_at_)));
        return true;
    }
    timer_->stop();
    painted_at_ = now;
    return false;
}
