#include "CanvasView.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "Palette.h"

CanvasView::CanvasView(const char* background, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    set_colour(this, QPalette::Window, background);
    setFocusPolicy(Qt::NoFocus);
}

void CanvasView::set_content(QWidget* content)
{
    content_ = content;
    content_->setParent(this);
    // Lets eventFilter() see the content change size, so that the bar ranges follow.
    content_->installEventFilter(this);
    place_content();
}

void CanvasView::set_horizontal_bar(QScrollBar* bar)
{
    horizontal_ = bar;
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // A place between steps (a drag of the bar) goes to the nearest step.
        if (const int snapped = std::min(horizontal_->maximum(), int(std::lround(double(value) / x_step_)) * x_step_); snapped != value) {
            horizontal_->setValue(snapped);
            return;
        }
        x_ = value;
        place_content();
    });
    update_bars();
}

void CanvasView::set_x_step(int step)
{
    x_step_ = std::max(1, step);
    update_bars();
    if (horizontal_)
        move_x_to(x_);
}

void CanvasView::set_vertical_bar(QScrollBar* bar)
{
    vertical_ = bar;
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        y_ = value;
        place_content();
    });
    update_bars();
}

namespace {
// Where `units` tenths of `extent` from `from` land, kept within int (the bar clamps the rest).
int unit_target(int from, int units, int extent)
{
    // A view 805 wide has a unit of 80, so 3 units from 100 lead to 340. The 64-bit product cannot
    // overflow before the clamp.
    const qint64 target = qint64(from) + qint64(units) * (extent / 10);
    return int(std::clamp<qint64>(target, INT_MIN, INT_MAX));
}
} // namespace

void CanvasView::scroll_x_units(int units)
{
    // A tenth of the view, in whole steps (one at least).
    const int tenth = std::max(x_step_, width() / 10 / x_step_ * x_step_);
    move_x_to(int(std::clamp<qint64>(qint64(x_) + qint64(units) * tenth, INT_MIN, INT_MAX)));
}

void CanvasView::scroll_y_units(int units)
{
    if (vertical_)
        vertical_->setValue(unit_target(y_, units, height()));
}

void CanvasView::move_x_to(int x)
{
    if (horizontal_)
        horizontal_->setValue(x);
}

void CanvasView::show_x_range(int left, int right)
{
    if (shows_x_range(left, right))
        return;
    // Wider than the view, or left of it: its left edge at the view's; else its right edge there
    // (the step at or after it, so that the range is whole).
    if (left < x_ || right - left > width())
        move_x_to(left);
    else
        move_x_to((right - width() + x_step_ - 1) / x_step_ * x_step_);
}

void CanvasView::place_content()
{
    if (content_)
        content_->move(-x_, -y_);
}

void CanvasView::update_bars()
{
    if (!content_)
        return;
    if (horizontal_) {
        // The end: the step at or past the content's last pixel, so that its last column is whole.
        const int beyond = std::max(0, content_->width() - width());
        horizontal_->setRange(0, (beyond + x_step_ - 1) / x_step_ * x_step_);
        horizontal_->setPageStep(std::max(x_step_, width() * 9 / 10 / x_step_ * x_step_));
        horizontal_->setSingleStep(std::max(x_step_, width() / 10 / x_step_ * x_step_));
    }
    if (vertical_) {
        vertical_->setRange(0, std::max(0, content_->height() - height()));
        vertical_->setPageStep(std::max(1, height() * 9 / 10));
        vertical_->setSingleStep(std::max(1, height() / 10));
    }
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Done before the callback, so that it sees the corrected offset.
    update_bars();
    if (on_resized)
        on_resized();
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize) {
        update_bars();
        if (on_content_resized)
            on_content_resized();
    }
    return QWidget::eventFilter(watched, event);
}
