#pragma once
// The universe overview: every universe a monitored set holds, a row each (who sends it and at
// which priority, the rate, the sequence errors, the universe its ID frames name, the highest level,
// a mark while its levels move, and how it stands against a snapshot compared with). Picking a row, by a click or the arrow keys, shows that
// universe on the faders and the channel overview.

#include <QTableWidget>
#include <functional>

#include "monitor/Monitor.h"
#include "monitor/Snapshot.h"

class UniverseOverview final : public QTableWidget {
public:
    explicit UniverseOverview(QWidget* parent);

    // Brings the rows up to date with what `monitor` holds at `now`; the universe shown is the row
    // chosen. Texts that stand still are left alone, so that 512 rows cost little twice a second.
    void show_monitor(const Monitor& monitor, Monitor::Clock::time_point now, const Snapshot* compared = nullptr);
    // The universe in `row`.
    int universe_at(int row) const;
    // The operator picked a universe.
    std::function<void(int universe)> on_pick;
    // Rows came into view (a scroll, a new size): show_monitor is wanted again.
    std::function<void()> on_rows_in_view;

    enum Column { UNIVERSE, SOURCES, RATE, ERRORS, IDENTITY, HIGHEST, MOVING, SNAPSHOT, COLUMNS };

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void set_text(int row, int column, const QString& text, const char* colour = nullptr);
    std::vector<int> universes_;
    bool filling_ = false;
};
