/*
 * Draws a read-only, scrolling text log and lets the operator select and copy from it. Lines come
 * in through append_line, which scrolls to the end and then repaints as little as it can; key and
 * mouse input becomes a line and column that move_cursor clamps and brings into view. Positions
 * count display lines, the stored ones plus an empty last one, so there is at least one. The
 * selection is the stretch between anchor_ and cursor_. paintEvent draws from this state and
 * records in painted_right_ how far the pixels reach, which the next append relies on.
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

#include <cmath>

namespace {
constexpr int OUTLINE = 1;
constexpr int PADDING = 1;
constexpr int INSET = OUTLINE + PADDING;
constexpr int CURSOR_WIDTH = 2;
constexpr int WHEEL_LINES = 3;
} // namespace

// Shift is not looked at, so Shift with an arrow key still passes and can extend the selection.
bool ConsoleKeyFilter::prevent_typing(const QKeyEvent& event)
{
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

// Returning true ends the delivery, so a swallowed key does not reach keyPressEvent.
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
    // Qt no longer clears the background, so paintEvent has to fill the whole area it is asked
    // for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installEventFilter(new ConsoleKeyFilter(this));
}

int OutputConsole::line_height() const { return fontMetrics().lineSpacing(); }

int OutputConsole::visible_rows() const { return rows_in(height()); }

// Counts only rows that fit in full between the insets: 100 pixels with 15-pixel lines give (100 -
// 4) / 15 = 6. The minimum of one keeps the scrolling sums valid in a tiny widget.
int OutputConsole::rows_in(int height) const { return std::max(1, (height - 2 * INSET) / line_height()); }

QSize OutputConsole::sizeHint() const { return {400, VISIBLE_LINES * line_height() + 2 * INSET}; }

QSize OutputConsole::minimumSizeHint() const { return {0, sizeHint().height()}; }

QColor OutputConsole::line_color(qsizetype line) const
{
    return color(lines_.is_error(line) ? ACCENT_RED : ACCENT_GREEN);
}

void OutputConsole::append_line(const QString& message, bool is_error)
{
    // Taken before the append and the scroll, because show_appended works out from them how far
    // the picture moved.
    const qsizetype old_top = top_;
    const int old_x_offset = x_offset_;
    const qsizetype first_new_line = lines_.size();
    if (message.contains(QLatin1Char('\n'))) {
        // A message that ends in a line break also appends an empty line: "a\n" becomes "a" and
        // "".
        for (const QString& part : message.split(QLatin1Char('\n')))
            lines_.append(part, is_error);
    } else {
        lines_.append(message, is_error);
    }
    scroll_to_end();
    show_appended(old_top, old_x_offset, first_new_line);
}

QRect OutputConsole::text_area() const { return rect().adjusted(INSET, INSET, -INSET, -INSET); }

void OutputConsole::show_appended(qsizetype old_top, int old_x_offset, qsizetype first_new_line)
{
    if (!isVisible())
        return;
    const QRect area = text_area();
    const int height_per_line = line_height();
    // A sideways jump displaces every row, so no drawn pixels can be reused.
    if (old_x_offset != x_offset_) {
        update();
        return;
    }
    // Only the columns that hold text, now or before, change.
    int right = painted_right_;
    for (qsizetype line = first_new_line; line < lines_.size(); ++line)
        right = std::max(right, static_cast<int>(std::ceil(glyphs_.width(lines_.text(line)))) + CURSOR_WIDTH);
    const QRect changed(area.left(), area.top(), std::min(area.width(), right + 1), area.height());

    // The rows from the first new line down change; the rows above only move up.
    const qsizetype shift = top_ - old_top;
    const qsizetype first_new_row = first_new_line - top_;
    // Nothing drawn is worth moving when the view jumps by a full page or more, or when the new
    // lines alone overflow it.
    if (shift < 0 || shift >= visible_rows() || first_new_row < 0) {
        update();
        return;
    }
    if (shift > 0)
        scroll(0, static_cast<int>(-shift * height_per_line), changed);
    update(changed.adjusted(0, static_cast<int>(first_new_row) * height_per_line, 0, 0));
}

void OutputConsole::clamp_top()
{
    // The furthest top puts the empty last line on the bottom row; when everything fits, the top
    // stays 0.
    top_ = std::clamp<qsizetype>(top_, 0, std::max<qsizetype>(0, display_lines() - visible_rows()));
}

void OutputConsole::scroll_to_end()
{
    top_ = std::max<qsizetype>(0, display_lines() - visible_rows());
    x_offset_ = 0;
}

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
    // Division rounds towards zero, so a point just above the text would count as row 0. Row -1
    // lets a drag past the top edge scroll up by a line.
    const qsizetype row = (point.y() - INSET) < 0 ? -1 : (point.y() - INSET) / line_height();
    TextPos pos;
    pos.line = std::clamp<qsizetype>(top_ + row, 0, display_lines() - 1);
    const QString text = display_text(pos.line);
    const int x = point.x() - INSET + x_offset_;
    for (pos.column = 0; pos.column < text.size(); ++pos.column) {
        const int left = text_x(text, pos.column);
        const int right = text_x(text, pos.column + 1);
        // The nearer edge of a character wins: for one spanning 14 to 21 the middle is 17, so x =
        // 16 lands before it and x = 18 after it.
        if (x < (left + right) / 2)
            break;
    }
    return pos;
}

void OutputConsole::move_cursor(TextPos to, bool keep_anchor)
{
    // The line is clamped first because the column's limit is the length of that line. Callers may
    // therefore pass a line before the start or past the end.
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
    if (cursor_.line < top_)
        top_ = cursor_.line;
    else if (cursor_.line >= top_ + rows)
        top_ = cursor_.line - rows + 1;
    clamp_top();

    const int x = text_x(display_text(cursor_.line), cursor_.column);
    const int view_width = std::max(1, width() - 2 * INSET - CURSOR_WIDTH);
    if (x < x_offset_)
        x_offset_ = x;
    else if (x > x_offset_ + view_width)
        x_offset_ = x - view_width;
}

QString OutputConsole::selected_text() const
{
    // Positions compare by line, then column, so a selection dragged backwards reads the same.
    // From column 1 of "ab" to column 1 of "cd" gives "b\nc".
    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    QString text;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        QString content = display_text(line);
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
    // The last display line is empty, so its column 0 is the end of the text.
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
    // The cases below may step out of range, since move_cursor clamps the result. The column is
    // not remembered: moving from column 20 through a line of 5 characters continues at column 5.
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
    // Grows both ways to the nearest white space; end is exclusive. On an empty line both stay 0
    // and nothing is selected.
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
        // Fine-grained wheels send parts of a notch (120 units), which add up here: three deltas
        // of 50 scroll one notch and leave 30. Without the remainder, small steps would be lost.
        wheel_remainder_ += delta.y();
        const int notches = wheel_remainder_ / 120;
        wheel_remainder_ -= notches * 120;
        scroll_lines(-notches * WHEEL_LINES);
    } else if (delta.x() != 0) {
        x_offset_ = std::max(0, x_offset_ - delta.x() / 2);
        update();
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
    // The widget already has its new height here, so whether the view was at the end is judged by
    // the old one.
    const bool at_end = top_ >= display_lines() - rows_in(event->oldSize().height());
    QWidget::resizeEvent(event);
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
    // Only a repaint of the whole text area may forget the old right edge; after a partial one,
    // wider text may still stand in the rows left alone.
    if (dirty.left() == area.left() && dirty.width() == area.width() && dirty.height() == area.height())
        painted_right_ = 0;

    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    const bool has_selection = from != to;
    const QColor green = color(ACCENT_GREEN);
    const QColor red = color(ACCENT_RED);

    const int first_row = std::max(0, (dirty.top() - area.top()) / height_per_line);
    const int last_row = (dirty.bottom() - area.top()) / height_per_line;
    for (int row = first_row; row <= last_row; ++row) {
        const qsizetype line = top_ + row;
        if (line >= display_lines())
            break;
        const QString text = display_text(line);
        const int top = area.top() + row * height_per_line;
        const int left = area.left() - x_offset_;
        int right = 0;

        // On lines before the selection's last, the highlight runs one space past the text,
        // showing that the line break is selected too and making empty lines visible.
        if (has_selection && line >= from.line && line <= to.line) {
            const int x0 = line == from.line ? text_x(text, from.column) : 0;
            const int x1 = line == to.line ? text_x(text, to.column)
                                           : text_x(text, text.size()) + metrics.horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRect(left + x0, top, x1 - x0, height_per_line), color(BTN_HOVER));
            right = x1;
        }
        if (!text.isEmpty()) {
            painter.setPen(lines_.is_error(line) ? red : green);
            glyphs_.draw(painter, QPointF(left, top + metrics.ascent()), text);
            right = std::max(right, text_x(text, text.size()));
        }
        if (hasFocus() && line == cursor_.line) {
            const int x = text_x(text, cursor_.column);
            painter.fillRect(QRect(left + x, top, CURSOR_WIDTH, height_per_line), QColor(0xff, 0xff, 0xff));
            right = std::max(right, x + CURSOR_WIDTH);
        }
        // Stored in view coordinates, hence without x_offset_, and a little wide so that moved
        // pixels include the cursor.
        painted_right_ = std::max(painted_right_, right - x_offset_ + CURSOR_WIDTH);
    }

    // The outline lies outside the text area, so the clip has to go before it is drawn.
    painter.setClipping(false);
    painter.setPen(color(hasFocus() ? ACCENT_GREEN : PANEL_BORDER)); // the focus shows as a green outline
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
