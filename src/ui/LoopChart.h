#pragma once
// The strip chart of a loop test: the whole run from left to right, filled as the frames go out;
// each pixel column as tall as the slowest frame's latency in its share of the run (green), orange
// where a frame came back changed, red to the top where a frame was lost. The scale follows the
// slowest frame so far.

#include <QWidget>
#include <vector>

#include "control/LoopRun.h"

class LoopChart final : public QWidget {
public:
    explicit LoopChart(QWidget* parent = nullptr);

    // Takes the run as it stands at `now` (`over`: every frame not back is lost), and repaints.
    void show_run(const LoopRun& run, LoopRun::Clock::time_point now, bool over);

    struct Column {
        float latency_ms = -1; // the slowest frame back in the slice; negative: none back yet
        bool lost = false;
        bool corrupted = false;
    };
    const std::vector<Column>& columns() const { return columns_; }
    // The latency at the top of the chart.
    double scale_ms() const { return scale_ms_; }

    QSize sizeHint() const override { return {640, 140}; }
    QSize minimumSizeHint() const override { return {240, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    const LoopRun* run_ = nullptr;
    LoopRun::Clock::time_point now_{};
    bool over_ = false;
    std::vector<Column> columns_;
    double scale_ms_ = 0.1;
};

// The top of a latency scale that holds `ms`: 1, 2 or 5 times a power of ten, 0.1 ms at the least
// (a loop on this machine's loopback takes a few hundredths of a millisecond).
double loop_chart_scale(double ms);
