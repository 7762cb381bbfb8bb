#pragma once

#include <string>

struct LaunchFigures {
    double median_ms = 0;
    double min_ms = 0;
    double max_ms = 0;
    double rss_mb = 0;
};

// Starts `program` `runs` times on the X display of $DISPLAY; each time measures from the start of
// the process to the first pixel that its window paints over the root window, then the resident
// memory one second later.
LaunchFigures measure_launch(const std::string& program, int runs);
