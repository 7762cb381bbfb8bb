#include "RegionFitting.h"

#include <QFrame>
#include <QLayout>
#include <algorithm>

#include "CanvasView.h"
#include "ChannelOverview.h"
#include "FaderStrip.h"
#include "OutputConsole.h"
#include "RegionHeights.h"

void RegionFitting::schedule()
{
    if (scheduled_ || !ui_.main_frame->isVisible())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            scheduled_ = false;
            fit();
        },
        Qt::QueuedConnection);
}

void RegionFitting::fit()
{
    CanvasView* overview = ui_.numbers_canvas;
    CanvasView* faders = ui_.faders_canvas;
    OutputConsole* console = ui_.console_text;
    const int shared = overview->minimumHeight() + faders->minimumHeight() + console->minimumHeight(); // each fixed
    const int fixed = ui_.main_frame->layout()->sizeHint().height() - shared;
    const RegionHeights heights = fit_regions({.available = ui_.main_frame->height() - fixed,
                                               .overview_min = NUMBERS_ROWS_MIN * ui_.numbers_frame->row_height(),
                                               .overview_natural = NUMBERS_CANVAS_HEIGHT,
                                               .overview_full = ChannelOverview::ROWS * ui_.numbers_frame->row_height(),
                                               .strip_labels = ui_.scrollable_frame->labels_height(),
                                               .console_line = console->line_height(),
                                               .console_frame = console->height_for_lines(0)});
    overview->setFixedHeight(heights.overview);
    ui_.scrollable_frame->set_fader_length(heights.fader_length);
    faders->setFixedHeight(ui_.scrollable_frame->height());
    // The strip's view a whole number of faders wide: the fader at its right edge is whole too.
    const int column = ui_.scrollable_frame->column_width();
    faders->setMaximumWidth(std::max(column, ui_.faders_frame->width() / column * column));
    console->setFixedHeight(console->height_for_lines(heights.console_lines));
    // Laid out at once, each region before the column that holds them, so that what is read next
    // (a point in the strip, a region's place) is already where it will be drawn.
    for (QWidget* region : std::initializer_list<QWidget*>{ui_.numbers_container, ui_.faders_frame, console->parentWidget()})
        region->layout()->activate();
    ui_.main_frame->layout()->activate();
    fitted_ = true;
}
