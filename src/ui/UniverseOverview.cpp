/*
 * Fills a table from a monitor, a row per universe, and reports the operator's picks and scrolls
 * through two callbacks. `universes_` ties row numbers to universes and is replaced when the
 * monitored set changes. show_monitor() changes the current cell and the scroll position itself,
 * so it holds `filling_` set while it works, and the handlers stay silent until it is done. Only
 * rows in view are written, which is why the owner is asked for a refresh when others appear.
 */
#include "UniverseOverview.h"

#include <QHeaderView>
#include <QScrollBar>

#include "Palette.h"

namespace {

// Indexed by the Column enum: the order here, and in WIDEST below, has to match it.
constexpr const char* HEADERS[] = {"Universe", "Sources", "Rate", "Seq. errors", "Identity", "Highest", "Levels", "Snapshot"};
constexpr const char* ACCENT_AMBER = "#ffb347";

const char* mark_colour(UniverseRow::Mark mark)
{
    switch (mark) {
    case UniverseRow::Mark::Good:
        return ACCENT_GREEN;
    case UniverseRow::Mark::Warning:
        return ACCENT_AMBER;
    case UniverseRow::Mark::Fault:
        return ACCENT_RED;
    case UniverseRow::Mark::Plain:
        break;
    }
    return TEXT_MAIN;
}

} // namespace

UniverseOverview::UniverseOverview(QWidget* parent) : QTableWidget(0, COLUMNS, parent)
{
    for (int column = 0; column < COLUMNS; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem(QLatin1String(HEADERS[column])));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(QFontMetrics(mono_font(8)).lineSpacing() + 4);
    setFont(mono_font(8));
    // Widths from the font, once: a column sized to its contents would measure every row at each
    // change, which 512 rows twice a second cannot afford.
    const QFontMetrics metrics(font());
    const QFontMetrics header_metrics(horizontalHeader()->font());
    // The longest text expected in each column; SOURCES is empty because it takes whatever width
    // is left.
    constexpr const char* WIDEST[] = {"63999", "", "44.0 fps", "0000", "universe 63999's frames", "255", "\u223F moving", "not in it"};
    for (int column = 0; column < COLUMNS; ++column) {
        if (column == SOURCES)
            continue;
        const int text = metrics.horizontalAdvance(QString::fromUtf8(WIDEST[column]));
        const int header = header_metrics.horizontalAdvance(QLatin1String(HEADERS[column]));
        horizontalHeader()->resizeSection(column, std::max(text, header) + 14);
    }
    // The mode for all sections comes first: set after the Stretch of SOURCES, it would override
    // it.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(SOURCES, QHeaderView::Stretch);
    setWordWrap(false);
    colour_dialog(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!filling_ && on_rows_in_view)
            on_rows_in_view();
    });
    // The row is -1 when no cell is current. A move between columns of one row also arrives here
    // and reports the same universe again.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!filling_ && row >= 0 && on_pick)
            on_pick(universe_at(row));
    });
}

void UniverseOverview::resizeEvent(QResizeEvent* event)
{
    // A taller table uncovers rows without any scroll, so the resize asks for them too.
    QTableWidget::resizeEvent(event);
    if (!filling_ && on_rows_in_view)
        on_rows_in_view();
}

int UniverseOverview::universe_at(int row) const
{
    return row >= 0 && row < int(universes_.size()) ? universes_[std::size_t(row)] : 0;
}

// Cells are made on first use and belong to the table; a null `colour` means TEXT_MAIN.
void UniverseOverview::set_text(int row, int column, const QString& text, const char* colour)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    if (cell->text() != text)
        cell->setText(text);
    const QColor wanted = color(colour ? colour : TEXT_MAIN);
    if (cell->foreground().color() != wanted)
        cell->setForeground(wanted);
}

void UniverseOverview::show_monitor(const Monitor& monitor, Monitor::Clock::time_point now, const Snapshot* compared)
{
    // Stays set to the end: a return before the last line would leave picks and scrolls
    // unreported.
    filling_ = true;
    const std::vector<int> universes = monitor.monitored().universes();
    // Row numbers take a new meaning with a new set: from 1, 2, 3 to 1, 3, row 1 turns from
    // universe 2 into universe 3. The old cells are dropped so that rows not yet in view don't
    // show another universe's texts.
    if (universes != universes_) {
        universes_ = universes;
        clearContents();
        setRowCount(int(universes.size()));
    }
    // The universe shown is the row chosen (which scrolls it into view first).
    const auto at = std::find(universes_.begin(), universes_.end(), monitor.universe());
    // -1 when the monitor's universe is not in the set; the current row is then left as it is.
    const int chosen = at == universes_.end() ? -1 : int(at - universes_.begin());
    if (chosen >= 0 && currentRow() != chosen)
        setCurrentCell(chosen, UNIVERSE);
    // The rows in view only: a row scrolled to is brought up to date as it comes into view (the
    // scroll bar's move asks for it), so that a set of 512 costs what a handful does.
    const int top = std::max(0, rowAt(0));
    // rowAt() gives -1 below the last row, so a table shorter than its viewport is filled to its
    // end. With no universes `bottom` becomes -1 and the loop never runs.
    const int bottom_row = rowAt(viewport()->height() - 1);
    const int bottom = bottom_row < 0 ? int(universes_.size()) - 1 : bottom_row;
    for (int row = top; row <= bottom && row < int(universes_.size()); ++row) {
        const UniverseRow shown = universe_row(monitor, universes_[std::size_t(row)], now);
        set_text(row, UNIVERSE, QString::number(shown.universe), ACCENT_RECEIVED);
        set_text(row, SOURCES, shown.sources, shown.silent ? TEXT_MUTED : TEXT_MAIN);
        set_text(row, RATE, shown.rate);
        set_text(row, ERRORS, shown.errors, shown.errors.isEmpty() || shown.errors == QLatin1String("0") ? TEXT_MAIN : ACCENT_RED);
        set_text(row, IDENTITY, shown.identity, mark_colour(shown.identity_mark));
        set_text(row, HIGHEST, shown.highest);
        set_text(row, MOVING, shown.moving ? MOVING_MARK : QString(), ACCENT_AMBER);
        // Without a snapshot to compare with, the mark is None, drawn muted like any mark other
        // than Matches and Differs.
        const SnapshotMark mark = compared ? snapshot_mark(monitor, *compared, shown.universe) : SnapshotMark::None;
        set_text(row, SNAPSHOT, snapshot_mark_text(mark),
                 mark == SnapshotMark::Matches ? ACCENT_GREEN : mark == SnapshotMark::Differs ? ACCENT_RED : TEXT_MUTED);
    }
    filling_ = false;
}
