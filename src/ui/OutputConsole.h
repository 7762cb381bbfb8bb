#pragma once
// The output console: a dark, self-drawn text area of tagged lines that grows without limit.
// Lines are appended at the end only; the operator can move an insertion cursor, select, copy and
// scroll, but a key filter in front of it (ConsoleKeyFilter) keeps typing out, and the area offers
// no paste or cut of its own.

#include <QObject>
#include <QWidget>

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

    // The first line in view; the view also shows the empty line after the last line break.
    qsizetype first_visible_line() const { return top_; }
    int visible_rows() const;
    int line_height() const;
    // The whole rows that `height` pixels show (at least one).
    int rows_in(int height) const;
    // The height that shows `lines` lines.
    int height_for_lines(int lines) const;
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
    QString display_text(qsizetype line) const { return line < lines_.size() ? lines_.text(line) : QString(); }
    int text_x(const QString& text, qsizetype column) const;
    TextPos position_at(const QPoint& point) const;
    void move_cursor(TextPos to, bool keep_anchor);
    void ensure_cursor_visible();
    void clamp_top();
    void scroll_to_end();
    QRect text_area() const;
    // Repaints after lines were appended; moves the pixels already drawn where it can.
    void show_appended(qsizetype old_top, int old_x_offset, qsizetype first_new_line);

    ConsoleLines lines_;
    ConsoleGlyphs glyphs_;
    qsizetype top_ = 0;
    int x_offset_ = 0;
    TextPos cursor_;
    TextPos anchor_;
    int wheel_remainder_ = 0;
    // The right edge (in the text area) of everything drawn so far in the view: only that much of
    // each row needs moving when the view scrolls by a line.
    int painted_right_ = 0;
};
