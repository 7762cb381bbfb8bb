#include "OutputConsole.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "Palette.h"

namespace {
constexpr int OUTLINE = 1;
constexpr int PADDING = 1;
constexpr int INSET = OUTLINE + PADDING;
constexpr int CURSOR_WIDTH = 2;
constexpr int WHEEL_LINES = 3;
} // namespace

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

OutputConsole::OutputConsole(QWidget* parent) : QWidget(parent)
{
    setFont(mono_font(9));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installEventFilter(new ConsoleKeyFilter(this));
}

int OutputConsole::line_height() const { return fontMetrics().lineSpacing(); }

int OutputConsole::visible_rows() const { return std::max(1, (height() - 2 * INSET) / line_height()); }

QSize OutputConsole::sizeHint() const { return {400, VISIBLE_LINES * line_height() + 2 * INSET}; }

QSize OutputConsole::minimumSizeHint() const { return {0, sizeHint().height()}; }

QColor OutputConsole::line_color(qsizetype line) const
{
    return color(lines_.is_error(line) ? ACCENT_RED : ACCENT_GREEN);
}

void OutputConsole::append_line(const QString& message, bool is_error)
{
    if (message.contains(QLatin1Char('\n'))) {
        for (const QString& part : message.split(QLatin1Char('\n')))
            lines_.append(part, is_error);
    } else {
        lines_.append(message, is_error);
    }
    scroll_to_end();
    update();
}

void OutputConsole::clamp_top()
{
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
    return fontMetrics().horizontalAdvance(text.left(column));
}

OutputConsole::TextPos OutputConsole::position_at(const QPoint& point) const
{
    const qsizetype row = (point.y() - INSET) < 0 ? -1 : (point.y() - INSET) / line_height();
    TextPos pos;
    pos.line = std::clamp<qsizetype>(top_ + row, 0, display_lines() - 1);
    const QString text = display_text(pos.line);
    const int x = point.x() - INSET + x_offset_;
    const QFontMetrics metrics = fontMetrics();
    int advance = 0;
    for (pos.column = 0; pos.column < text.size(); ++pos.column) {
        const int width = metrics.horizontalAdvance(text.at(pos.column));
        if (x < advance + width / 2)
            break;
        advance += width;
    }
    return pos;
}

void OutputConsole::move_cursor(TextPos to, bool keep_anchor)
{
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
    QWidget::resizeEvent(event);
    clamp_top();
}

void OutputConsole::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(CONSOLE_BG));

    const QFontMetrics metrics = fontMetrics();
    const int height_per_line = line_height();
    const QRect text_area = rect().adjusted(INSET, INSET, -INSET, -INSET);
    painter.setClipRect(text_area);

    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    const bool has_selection = from != to;
    const QColor green = color(ACCENT_GREEN);
    const QColor red = color(ACCENT_RED);

    const int rows = text_area.height() / height_per_line + 1;
    for (int row = 0; row < rows; ++row) {
        const qsizetype line = top_ + row;
        if (line >= display_lines())
            break;
        const QString text = display_text(line);
        const int top = text_area.top() + row * height_per_line;
        const int left = text_area.left() - x_offset_;

        if (has_selection && line >= from.line && line <= to.line) {
            const int x0 = line == from.line ? text_x(text, from.column) : 0;
            const int x1 = line == to.line ? text_x(text, to.column)
                                           : metrics.horizontalAdvance(text) + metrics.horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRect(left + x0, top, x1 - x0, height_per_line), color(BTN_HOVER));
        }
        if (!text.isEmpty()) {
            painter.setPen(lines_.is_error(line) ? red : green);
            painter.drawText(left, top + metrics.ascent(), text);
        }
        if (hasFocus() && line == cursor_.line)
            painter.fillRect(QRect(left + text_x(text, cursor_.column), top, CURSOR_WIDTH, height_per_line),
                             QColor(0xff, 0xff, 0xff));
    }

    painter.setClipping(false);
    painter.setPen(color(PANEL_BORDER));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
