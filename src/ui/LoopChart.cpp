/*
 * Turns a loop run into one coloured line per pixel column. show_run notes the run and the moment,
 * rebuild sums the frames up into columns and picks the scale, and paintEvent draws from those
 * columns alone without looking at the run. A resize rebuilds from the noted run, so that run has
 * to live until the next show_run or as long as the chart.
 */
#include "LoopChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace {

constexpr int MARGIN = 4;
constexpr const char* CORRUPTED = "#ffb347";

} // namespace

// Climbs from 0.1 until the scale holds `ms`: for 3 it passes 0.2, 0.5, 1 and 2 and stops at 5. A
// value equal to a step stays on it, and 0 gives 0.1.
double loop_chart_scale(double ms)
{
    constexpr double STEPS[] = {2, 2.5, 2}; // 0.1, 0.2, 0.5, 1, 2, 5, 10, ...
    double scale = 0.1;
    for (std::size_t i = 0; scale < ms; ++i)
        scale *= STEPS[i % 3];
    return scale;
}

LoopChart::LoopChart(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to clear the background first; paintEvent must therefore go on filling the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(mono_font(8));
}

void LoopChart::show_run(const LoopRun& run, LoopRun::Clock::time_point now, bool over)
{
    run_ = &run;
    now_ = now;
    over_ = over;
    rebuild();
    update();
}

void LoopChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void LoopChart::rebuild()
{
    const int count = std::max(1, width() - 2 * MARGIN);
    columns_.assign(std::size_t(count), Column{});
    if (!run_)
        return;
    const std::vector<float>& latencies = run_->latencies();
    const std::vector<LoopRun::Clock::time_point>& sent_at = run_->sent_at();
    const auto planned = std::size_t(std::max<long long>(1, run_->settings().frames));
    const std::size_t columns = columns_.size();
    double slowest = 0;
    // Each column stands for the frames of its share of the run: several, or one frame spread
    // over several columns when the run has fewer frames than the chart has columns.
    for (std::size_t x = 0; x < columns; ++x) {
        Column& column = columns_[x];
        const std::size_t first = x * planned / columns;
        // With 1000 frames on 400 columns, column 10 takes frames 25 and 26; with 100 frames,
        // columns 8 to 11 all show frame 2, as first + 1 keeps a share from being empty. The cap
        // at the latencies so far leaves the columns of unsent frames blank.
        const std::size_t end = std::min(latencies.size(), std::max(first + 1, (x + 1) * planned / columns));
        for (std::size_t i = first; i < end; ++i) {
            if (latencies[i] >= 0) {
                column.latency_ms = std::max(column.latency_ms, latencies[i]);
                column.corrupted = column.corrupted || run_->corrupted(i);
                // A negative latency means not back yet. It counts as lost once the run is over or
                // the wait for stragglers has passed.
                slowest = std::max<double>(slowest, latencies[i]);
            } else if (over_ || now_ - sent_at[i] >= LOOP_STRAGGLER_WAIT) {
                column.lost = true;
            }
        }
    }
    scale_ms_ = loop_chart_scale(slowest);
}

void LoopChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(CONSOLE_BG));
    painter.setPen(color(PANEL_BORDER));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const int bottom = height() - MARGIN;
    const int span = std::max(1, height() - 2 * MARGIN);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const Column& column = columns_[x];
        const int left = MARGIN + int(x);
        // Red wins over any latency in the same column, so one lost frame among many stays
        // visible.
        if (column.lost) {
            painter.setPen(color(ACCENT_RED));
            painter.drawLine(left, MARGIN, left, bottom);
            continue;
        }
        if (column.latency_ms < 0)
            continue;
        // A frame that is back shows at least one pixel. In a chart 140 high the span is 132, so
        // 2.5 ms on a scale of 5 is 66 pixels tall.
        const int tall = std::max(1, int(std::lround(column.latency_ms / scale_ms_ * span)));
        painter.setPen(color(column.corrupted ? CORRUPTED : ACCENT_GREEN));
        painter.drawLine(left, bottom, left, bottom - tall + 1);
    }
    // The scale on a plate of the chart's own background: read over red, green or nothing alike.
    const QString top = QString::number(scale_ms_) + QStringLiteral(" ms");
    const QRect text = painter.fontMetrics().boundingRect(rect().adjusted(MARGIN + 2, MARGIN, -MARGIN - 2, -MARGIN),
                                                          Qt::AlignTop | Qt::AlignRight, top);
    painter.fillRect(text.adjusted(-3, -1, 2, 1), color(CONSOLE_BG));
    painter.setPen(color(TEXT_MAIN));
    painter.drawText(text, Qt::AlignTop | Qt::AlignRight, top);
}
