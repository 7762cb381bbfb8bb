#pragma once
// Paints a window at most once per frame of its screen. A fast drag changes a level, sends a frame
// and writes a line hundreds of times a second; painting each change would make every one of them
// wait for the display server, while the screen shows only one picture per refresh. Frames and
// lines go out at once; the picture follows at the screen's rate, showing the latest levels.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Timekeeper.h"

class QEvent;
class QWidget;

class PaintPacer {
public:
    PaintPacer(QWidget& window, std::shared_ptr<Timekeeper> clock);

    // The window's event: held back, when it asks the window to paint, until a frame of the screen
    // has passed since the last picture (the window then paints when the pacer asks again); else
    // handled by `handle`, the window's own.
    bool deliver(QEvent* event, const std::function<bool(QEvent*)>& handle);
    // Runs `work` in a turn of its own after the window's next picture (asked for here, should no
    // change ask for one): for a change whose picture is to follow that one, not share it.
    void after_picture(std::function<void()> work);
    void stop() { timer_->stop(); }

private:
    QWidget& window_;
    std::shared_ptr<Timekeeper> clock_;
    std::optional<Timekeeper::time_point> painted_at_;
    std::unique_ptr<Timer> timer_;
    std::vector<std::function<void()>> after_picture_;
};
