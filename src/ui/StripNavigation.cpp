/*
 * Turns channel indexes, counted from 0, into pixel positions of the fader strip, and fits the
 * overview's content to its canvas. The strip's moves share `sweep_followed_`: showing, scrolling
 * or centring a fader clears it, and follow_sweep() moves the strip only while it is set. A canvas
 * resize first sizes the overview, then decides which scroll bars show.
 */
#include "StripNavigation.h"

#include <QFrame>
#include <QLayout>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "CanvasView.h"
#include "ChannelOverview.h"
#include "FaderStrip.h"
#include "core/Dmx.h"

void StripNavigation::show_fader(int idx)
{
    sweep_followed_ = false;
    // QRect::right() is the last pixel inside the column, hence the + 1 for its end.
    const QRect column = ui_.scrollable_frame->column_rect(idx);
    ui_.faders_canvas->show_x_range(column.left(), column.right() + 1);
}

void StripNavigation::scroll_faders(int units)
{
    sweep_followed_ = false; // the operator looks elsewhere
    ui_.faders_canvas->scroll_x_units(units);
}

void StripNavigation::follow_sweep(int index)
{
    const QRect column = ui_.scrollable_frame->column_rect(index);
    if (ui_.faders_canvas->shows_x_range(column.left(), column.right() + 1))
        sweep_followed_ = true;
    else if (sweep_followed_)
        ui_.faders_canvas->move_x_to(column.left());
}

void StripNavigation::on_numbers_canvas_configure()
{
    ui_.numbers_frame->resize(std::max(ui_.numbers_canvas->width(), ChannelOverview::MIN_WIDTH), ui_.numbers_frame->height());
    update_numbers_scrollbars();
}

void StripNavigation::update_numbers_scrollbars()
{
    // Showing a bar resizes the canvas, which asks again; the first answer stands.
    if (updating_scrollbars_)
        return;
    updating_scrollbars_ = true;
    // Before the panel is on screen its size means nothing: both bars stay hidden.
    const QSize visible = ui_.numbers_canvas->isVisible() ? ui_.numbers_canvas->size() : QSize(1, 1);
    const QSize content = ui_.numbers_frame->size();
    // Up to 2 pixels of overflow bring no bar: content 402 high in a canvas of 400 shows none, 403
    // does.
    ui_.numbers_scroll->setVisible(visible.height() > 1 && content.height() > visible.height() + 2);
    ui_.numbers_xscroll->setVisible(visible.width() > 1 && content.width() > visible.width() + 2);
    updating_scrollbars_ = false;
}

void StripNavigation::center_fader(int ch)
{
    sweep_followed_ = false;
    // A pending layout is applied first, or the widths read below could be out of date.
    ui_.main_frame->layout()->activate();
    const int canvas_width = ui_.faders_canvas->width();
    const int inner_width = ui_.scrollable_frame->width();
    if (inner_width <= canvas_width)
        return;
    const double column_width = double(inner_width) / CHANNELS;
    const double fader_centre = ch * column_width + column_width / 2;
    const double target = fader_centre - canvas_width / 2.0;
    // A strip of 5120 in a canvas of 1000: index 255 has its centre at 2555 and goes to 2055;
    // index 10 gives -395, held at 0.
    const double fraction = std::clamp(target / inner_width, 0.0, 1.0);
    ui_.faders_canvas->move_x_to(static_cast<int>(std::lround(fraction * inner_width)));
}
