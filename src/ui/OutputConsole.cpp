/*
 * Draws a log as coloured, wrapped text and lets the operator move through it, select and copy.
 * The text is held as stored lines and again as rows_, the pieces those lines make at the present
 * width. Scrolling and painting count in rows, while the cursor and the selection's anchor hold a
 * line and a column, so they stay right when the width changes. Appending wraps just the new
 * lines; a resize that changes the width rebuilds all the rows. An empty line that is not stored
 * follows the last one, so the display counts run one higher than the stored ones.
 */
#include "OutputConsole.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int OUTLINE = 1;
constexpr int PADDING = 1;
constexpr int INSET = OUTLINE + PADDING;
constexpr int CURSOR_WIDTH = 2;
constexpr int WHEEL_LINES = 3;
} // namespace

bool ConsoleKeyFilter::prevent_typing(const QKeyEvent& event)
{
    // Control combinations pass whole, since copy, select all and the jumps to either end of the
    // text need them; keyPressEvent then ignores those it has no use for.
    if (event.modifiers() & Qt::ControlModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Control:
    case Qt::Key_Tab: // the focus moves on: the console is no trap
    case Qt::Key_Backtab:
        return false;
    default:
        return true;
    }
}

bool ConsoleKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return prevent_typing(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

OutputConsole::OutputConsole(QWidget* parent) : QWidget(parent), glyphs_(mono_font(9))
{
    setFont(mono_font(9));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // This promises Qt that the widget paints its whole area itself, so paintEvent has to fill the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installEventFilter(new ConsoleKeyFilter(this));
}

int OutputConsole::line_height() const { return fontMetrics().lineSpacing(); }

int OutputConsole::visible_rows() const { return rows_in(height()); }

int OutputConsole::rows_in(int height) const { return std::max(1, (height - 2 * INSET) / line_height()); }

QSize OutputConsole::sizeHint() const { return {400, VISIBLE_LINES * line_height() + 2 * INSET}; }

QSize OutputConsole::minimumSizeHint() const { return {0, sizeHint().height()}; }

QColor OutputConsole::line_color(qsizetype line) const
{
    return color(lines_.is_error(line) ? ACCENT_RED : ACCENT_GREEN);
}

void OutputConsole::append_line(const QString& message, bool is_error)
{
    const qsizetype old_top = top_;
    const qsizetype first_new_row = qsizetype(rows_.size());
    const auto add = [this, is_error](const QString& text) {
        lines_.append(text, is_error);
        wrap_line(lines_.size() - 1);
    };
    // Each part becomes a line of the same colour, empty parts included: a message that ends in a
    // line break adds an empty line after its text.
    if (message.contains(QLatin1Char('\n'))) {
        for (const QString& part : message.split(QLatin1Char('\n')))
            add(part);
    } else {
        add(message);
    }
    // The view goes to the end even where the operator had scrolled back. Cursor and anchor keep
    // their line numbers, so a cursor on the empty last line ends up at the start of the first new
    // one.
    scroll_to_end();
    show_appended(old_top, first_new_row);
}

// Room is left for the cursor, which would otherwise be cut off after the last character of a full
// row.
int OutputConsole::wrap_width() const { return std::max(1, text_area().width() - CURSOR_WIDTH); }

void OutputConsole::wrap_line(qsizetype line)
{
    const QString text = lines_.text(line);
    const int room = wrap_width();
    // An empty line still needs a row of its own, which the loop below would not give it.
    if (text.isEmpty() || text_x(text, text.size()) <= room) {
        rows_.push_back({line, 0, text.size()});
        return;
    }
    qsizetype begin = 0;
    while (begin < text.size()) {
        const int left = text_x(text, begin);
        qsizetype end = begin + 1; // one character at least, however narrow the view
        // If ten characters of equal width fit, "hello world foo" first reaches column 10, inside
        // "world"; the search below goes back to column 6, just after the space, so the rows are
        // columns 0 to 6 and 6 to 15.
        while (end < text.size() && text_x(text, end + 1) - left <= room)
            ++end;
        if (end < text.size()) {
            // At the last space in the row, where there is one: the space ends the row.
            for (qsizetype at = end; at > begin; --at)
                if (text.at(at - 1).isSpace()) {
                    end = at;
                    break;
                }
        }
        rows_.push_back({line, begin, end});
        begin = end;
    }
}

void OutputConsole::rewrap()
{
    // The top is remembered as a line, for row numbers change when the rows are rebuilt; it has to
    // be read before they are cleared.
    const qsizetype top_line = display_row(top_).line;
    rows_.clear();
    for (qsizetype line = 0; line < lines_.size(); ++line)
        wrap_line(line);
    wrapped_at_ = wrap_width();
    top_ = row_of({top_line, 0});
}

OutputConsole::Row OutputConsole::display_row(qsizetype row) const
{
    if (row >= 0 && row < qsizetype(rows_.size()))
        return rows_[std::size_t(row)];
    return {lines_.size(), 0, 0};
}

bool OutputConsole::last_row_of_line(qsizetype row) const
{
    return row + 1 >= display_rows() || display_row(row + 1).line != display_row(row).line;
}

qsizetype OutputConsole::row_of(TextPos pos) const
{
    if (pos.line >= lines_.size())
        return qsizetype(rows_.size());
    // The last row of the line that starts at or before the column.
    auto after = std::upper_bound(rows_.begin(), rows_.end(), pos, [](const TextPos& at, const Row& row) {
        return at.line < row.line || (at.line == row.line && at.column < row.begin);
    });
    // Rows are in order of line and then column, which the binary search relies on. With rows 0 to
    // 6 and 6 to 15, column 5 falls in the first and column 6 in the second: a place shared by two
    // rows belongs to the later one.
    return std::max<qsizetype>(0, qsizetype(after - rows_.begin()) - 1);
}

qsizetype OutputConsole::rows_of_line(qsizetype line) const
{
    return std::count_if(rows_.begin(), rows_.end(), [line](const Row& row) { return row.line == line; });
}

QRect OutputConsole::text_area() const { return rect().adjusted(INSET, INSET, -INSET, -INSET); }

void OutputConsole::show_appended(qsizetype old_top, qsizetype first_new_row)
{
    if (!isVisible())
        return;
    // The rows from the first new one down change, the whole width of the view (a line's drawn
    // width may pass what its glyphs measure, where another font stands in for a character); the
    // rows above only move up.
    const QRect area = text_area();
    const int height_per_line = line_height();
    // With six rows in view, 16 stored rows and the top at 11, two more rows bring the top to 13.
    // The picture moves up by two rows, and painting starts at row 3 on screen, where the empty
    // last row gives way to text.
    const qsizetype shift = top_ - old_top;
    const qsizetype first_changed = first_new_row - top_;
    // Drawn pixels can be reused only when some old row stays in view; a jump of a full view or
    // more, or new rows that start above the top, needs everything painted.
    if (shift < 0 || shift >= visible_rows() || first_changed < 0) {
        update();
        return;
    }
    if (shift > 0)
        scroll(0, static_cast<int>(-shift * height_per_line), area);
    update(area.adjusted(0, static_cast<int>(first_changed) * height_per_line, 0, 0));
}

void OutputConsole::clamp_top()
{
    top_ = std::clamp<qsizetype>(top_, 0, std::max<qsizetype>(0, display_rows() - visible_rows()));
}

void OutputConsole::scroll_to_end() { top_ = std::max<qsizetype>(0, display_rows() - visible_rows()); }

void OutputConsole::scroll_lines(qsizetype delta)
{
    top_ += delta;
    clamp_top();
    update();
}

int OutputConsole::text_x(const QString& text, qsizetype column) const
{
    return static_cast<int>(std::lround(glyphs_.width(text, column)));
}

OutputConsole::TextPos OutputConsole::position_at(const QPoint& point) const
{
    // Division would round a point just above the text to row 0, so it is given -1 by hand; a drag
    // above the view then picks the row before the top, and move_cursor scrolls to it.
    const qsizetype on_screen = (point.y() - INSET) < 0 ? -1 : (point.y() - INSET) / line_height();
    const qsizetype row_index = std::clamp<qsizetype>(top_ + on_screen, 0, display_rows() - 1);
    const Row row = display_row(row_index);
    const QString text = display_text(row.line);
    const int x = point.x() - INSET + text_x(text, row.begin);
    TextPos pos{row.line, row.begin};
    for (; pos.column < row.end; ++pos.column) {
        const int left = text_x(text, pos.column);
        const int right = text_x(text, pos.column + 1);
        if (x < (left + right) / 2)
            break;
    }
    // The end of a row that wraps is the start of the next: the last place on this one is before it.
    if (pos.column == row.end && !last_row_of_line(row_index) && row.end > row.begin)
        pos.column = row.end - 1;
    return pos;
}

void OutputConsole::move_cursor(TextPos to, bool keep_anchor)
{
    // Callers may pass places out of range, such as line -1 from the Up key. The line is settled
    // first because the column's limit depends on it; a column cut by a shorter line is not
    // restored on the way back.
    to.line = std::clamp<qsizetype>(to.line, 0, display_lines() - 1);
    to.column = std::clamp<qsizetype>(to.column, 0, display_text(to.line).size());
    cursor_ = to;
    if (!keep_anchor)
        anchor_ = to;
    ensure_cursor_visible();
    update();
}

void OutputConsole::ensure_cursor_visible()
{
    const int rows = visible_rows();
    const qsizetype row = row_of(cursor_);
    if (row < top_)
        top_ = row;
    else if (row >= top_ + rows)
        top_ = row - rows + 1;
    clamp_top();
}

QString OutputConsole::selected_text() const
{
    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    QString text;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        QString content = display_text(line);
        // The break counts as one more column of its line, so a selection that runs on takes it
        // along: from column 1 of "ab" to column 1 of "cd" gives "b", a break and "c".
        if (line < display_lines() - 1)
            content += QLatin1Char('\n');
        const qsizetype begin = line == from.line ? from.column : 0;
        const qsizetype end = line == to.line ? to.column : content.size();
        text += content.mid(begin, end - begin);
    }
    return text;
}

void OutputConsole::select_all()
{
    anchor_ = {};
    // The cursor goes to the empty last line, so the last stored line is copied with its line
    // break; the view does not scroll.
    cursor_ = {display_lines() - 1, 0};
    update();
}

void OutputConsole::copy() const
{
    if (cursor_ != anchor_)
        QApplication::clipboard()->setText(selected_text());
}

void OutputConsole::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) { // with Control, as without
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select_all();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    TextPos to = cursor_;
    switch (event->key()) {
    case Qt::Key_Left:
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = {to.line - 1, display_text(to.line - 1).size()};
        break;
    case Qt::Key_Right:
        if (to.column < display_text(to.line).size())
            ++to.column;
        else if (to.line + 1 < display_lines())
            to = {to.line + 1, 0};
        break;
    // Up, Down and the page keys step by whole lines, not by the rows a wrapped line takes;
    // move_cursor brings the result into range.
    case Qt::Key_Up:
        --to.line;
        break;
    case Qt::Key_Down:
        ++to.line;
        break;
    case Qt::Key_PageUp:
        to.line -= visible_rows();
        break;
    case Qt::Key_PageDown:
        to.line += visible_rows();
        break;
    case Qt::Key_Home:
        to = control ? TextPos{} : TextPos{to.line, 0};
        break;
    case Qt::Key_End:
        to = control ? TextPos{display_lines() - 1, 0} : TextPos{to.line, display_text(to.line).size()};
        break;
    default:
        // Paste, cut and every other editing command do nothing here: the console only grows
        // through log lines.
        event->ignore();
        return;
    }
    move_cursor(to, extend);
}

void OutputConsole::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    move_cursor(position_at(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void OutputConsole::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move_cursor(position_at(event->position().toPoint()), true);
}

void OutputConsole::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TextPos at = position_at(event->position().toPoint());
    const QString text = display_text(at.line);
    qsizetype begin = at.column;
    qsizetype end = at.column;
    while (begin > 0 && !text.at(begin - 1).isSpace())
        --begin;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    anchor_ = {at.line, begin};
    cursor_ = {at.line, end};
    update();
}

void OutputConsole::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0) {
        // Fine wheels and touchpads send parts of a notch, which is 120 units, so the rest is
        // carried over: three steps of 50 make one notch, scroll three rows up and leave 30.
        wheel_remainder_ += delta.y();
        const int notches = wheel_remainder_ / 120;
        wheel_remainder_ -= notches * 120;
        scroll_lines(-notches * WHEEL_LINES);
    }
    event->accept();
}

void OutputConsole::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy_action = menu.addAction(tr("Copy"), this, [this] { copy(); });
    copy_action->setEnabled(cursor_ != anchor_);
    menu.addAction(tr("Select All"), this, [this] { select_all(); });
    menu.exec(event->globalPos());
}

void OutputConsole::resizeEvent(QResizeEvent* event)
{
    // Asked before the rows are rebuilt and with the old height, since afterwards nothing tells
    // whether the end was in view.
    const bool at_end = top_ >= display_rows() - rows_in(event->oldSize().height());
    QWidget::resizeEvent(event);
    if (wrap_width() != wrapped_at_)
        rewrap(); // the rows for the new width, the line in view first kept first
    if (at_end)
        scroll_to_end(); // a view that followed the last line goes on following it
    else
        clamp_top();
}

int OutputConsole::height_for_lines(int lines) const { return lines * line_height() + 2 * INSET; }

// The insertion cursor shows only while the console has the focus.
void OutputConsole::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void OutputConsole::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void OutputConsole::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), color(CONSOLE_BG));

    const QFontMetrics metrics = fontMetrics();
    const int height_per_line = line_height();
    const QRect area = text_area();
    const QRect dirty = event->rect() & area;
    painter.setClipRect(dirty);

    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    const bool has_selection = from != to;
    const QColor green = color(ACCENT_GREEN);
    const QColor red = color(ACCENT_RED);

    const int first_row = std::max(0, (dirty.top() - area.top()) / height_per_line);
    const int last_row = (dirty.bottom() - area.top()) / height_per_line;
    for (int on_screen = first_row; on_screen <= last_row; ++on_screen) {
        const qsizetype row_index = top_ + on_screen;
        if (row_index >= display_rows())
            break;
        const Row row = display_row(row_index);
        const QString text = display_text(row.line);
        const bool last_of_line = last_row_of_line(row_index);
        const int top = area.top() + on_screen * height_per_line;
        const int left = area.left() - text_x(text, row.begin); // where column 0 of the line would be

        if (has_selection && row.line >= from.line && row.line <= to.line) {
            // The selection is cut to the row: columns 4 to 8 over rows 0 to 6 and 6 to 15 fill 4
            // to 6, then 6 to 8. A row of the line that the selection misses gets an end at or
            // before its beginning, and the width test below skips it.
            const qsizetype begin = row.line == from.line ? std::max(from.column, row.begin) : row.begin;
            const qsizetype end = row.line == to.line ? std::min(to.column, row.end) : row.end;
            const int x0 = text_x(text, begin);
            // The line break, selected, shows as a space after the line's last row.
            const int x1 = text_x(text, end) +
                           (row.line < to.line && last_of_line ? metrics.horizontalAdvance(QLatin1Char(' ')) : 0);
            if (x1 > x0)
                painter.fillRect(QRect(left + x0, top, x1 - x0, height_per_line), color(BTN_HOVER));
        }
        if (row.end > row.begin) {
            painter.setPen(lines_.is_error(row.line) ? red : green);
            glyphs_.draw(painter, QPointF(area.left(), top + metrics.ascent()), text.mid(row.begin, row.end - row.begin));
        }
        // At a wrap the cursor is drawn at the start of the lower row and not also at the end of
        // the upper one, which agrees with row_of.
        const bool cursor_here = cursor_.line == row.line && cursor_.column >= row.begin &&
                                 (cursor_.column < row.end || (cursor_.column == row.end && last_of_line));
        if (hasFocus() && cursor_here) {
            const int x = text_x(text, cursor_.column);
            painter.fillRect(QRect(left + x, top, CURSOR_WIDTH, height_per_line), QColor(0xff, 0xff, 0xff));
        }
    }

    // The outline lies outside the text area that painting was clipped to.
    painter.setClipping(false);
    painter.setPen(color(hasFocus() ? ACCENT_GREEN : PANEL_BORDER)); // the focus shows as a green outline
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
