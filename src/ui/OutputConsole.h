#pragma once
// The output console: a dark, self-drawn text area of tagged lines that grows without limit.
// A line longer than the view wraps onto the rows below it, at a space where it has one, so that
// every word is read without scrolling sideways. Lines are appended at the end only; the operator can move an insertion cursor, select, copy and
// scroll, but a key filter in front of it (ConsoleKeyFilter) keeps typing out, and the area offers
// no paste or cut of its own.

#include <QObject>
#include <QWidget>
#include <vector>

#include "ConsoleGlyphs.h"
#include "ConsoleLines.h"

class QKeyEvent;

// Passes a key press to the console only when Control is held, or when it only moves the cursor
// (arrows, Page Up/Down, Home, End) or is a Control key itself. Everything else is swallowed.
class ConsoleKeyFilter final : public QObject {
public:
    using QObject::QObject;
    static bool prevent_typing(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class OutputConsole final : public QWidget {
public:
    static constexpr int VISIBLE_LINES = 6; // until the window gives it a height

    explicit OutputConsole(QWidget* parent = nullptr);

    // Appends `message` as one line (or one line per line break it holds) at the very end, and
    // scrolls so that the end of the text is visible.
    void append_line(const QString& message, bool is_error);

    qsizetype line_count() const { return lines_.size(); }
    QString line_text(qsizetype line) const { return lines_.text(line); }
    bool line_is_error(qsizetype line) const { return lines_.is_error(line); }
    // The colour the line's text is drawn in ("output" green, "error" red).
    QColor line_color(qsizetype line) const;

    // The line of the first row in view; the view also shows the empty line after the last line
    // break. A line that wraps takes a row for each part.
    qsizetype first_visible_line() const { return display_row(top_).line; }
    // The rows that line `line` takes at the view's width.
    qsizetype rows_of_line(qsizetype line) const;
    int visible_rows() const;
    int line_height() const;
    // The whole rows that `height` pixels show (at least one).
    int rows_in(int height) const;
    // The height that shows `lines` lines.
    int height_for_lines(int lines) const;
    // Scrolls by rows.
    void scroll_lines(qsizetype delta);

    QString selected_text() const;
    void select_all();
    void copy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TextPos {
        qsizetype line = 0;
        qsizetype column = 0;
        auto operator<=>(const TextPos&) const = default;
    };

    // Lines on screen: every stored line, then the empty one after the final line break.
    qsizetype display_lines() const { return lines_.size() + 1; }
    // One row on screen: the part of a line from `begin` to `end` (columns).
    struct Row {
        qsizetype line = 0;
        qsizetype begin = 0, end = 0;
    };
    // Rows on screen: those of every stored line, then the empty line's.
    qsizetype display_rows() const { return qsizetype(rows_.size()) + 1; }
    Row display_row(qsizetype row) const;
    bool last_row_of_line(qsizetype row) const;
    qsizetype row_of(TextPos pos) const;
    // The width a row's text may take.
    int wrap_width() const;
    // The rows of `line` at the view's width, appended.
    void wrap_line(qsizetype line);
    void rewrap();
    QString display_text(qsizetype line) const { return line < lines_.size() ? lines_.text(line) : QString(); }
    int text_x(const QString& text, qsizetype column) const;
    TextPos position_at(const QPoint& point) const;
    void move_cursor(TextPos to, bool keep_anchor);
    void ensure_cursor_visible();
    void clamp_top();
    void scroll_to_end();
    QRect text_area() const;
    // Repaints after lines were appended; moves the pixels already drawn where it can.
    void show_appended(qsizetype old_top, qsizetype first_new_row);

    ConsoleLines lines_;
    ConsoleGlyphs glyphs_;
    std::vector<Row> rows_;
    int wrapped_at_ = 0; // the width the rows were made for
    qsizetype top_ = 0;  // the first row in view
    TextPos cursor_;
    TextPos anchor_;
    int wheel_remainder_ = 0;
};
