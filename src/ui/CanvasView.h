#pragma once
// A viewport onto one larger child widget, scrolled by external scroll bars; what the window
// uses for its scrollable canvases. It has no wheel or key handling of its own: the window routes
// the wheel and the arrow keys.

#include <QWidget>
#include <functional>

class QScrollBar;

class CanvasView final : public QWidget {
public:
    CanvasView(const char* background, QWidget* parent);

    void set_content(QWidget* content);
    QWidget* content() const { return content_; }

    // Ties a scroll bar to one direction of the view; its range follows the sizes.
    void set_horizontal_bar(QScrollBar* bar);
    void set_vertical_bar(QScrollBar* bar);

    // One scroll unit is a tenth of the visible width (height); the view stays within the content.
    void scroll_x_units(int units);
    void scroll_y_units(int units);
    // Puts the view's left edge at `x` pixels into the content, kept within the content.
    void move_x_to(int x);
    // The view moves sideways in whole steps of `step` pixels (a fader's column), so that the first
    // column in view is always whole, and the last at the end of the content too.
    void set_x_step(int step);
    // Moves the view as little as it takes to show the content's columns `left` to `right`
    // (pixels, right exclusive); where they are wider than the view, their left edge.
    void show_x_range(int left, int right);
    // Whether the content's columns `left` to `right` (right exclusive) are all in view.
    bool shows_x_range(int left, int right) const { return left >= x_ && right <= x_ + width(); }
    int view_x() const { return x_; }
    int view_y() const { return y_; }

    // Called after this view changes size, and after its content does.
    std::function<void()> on_resized;
    std::function<void()> on_content_resized;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_bars();
    void place_content();

    QWidget* content_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    int x_ = 0;
    int x_step_ = 1;
    int y_ = 0;
};
