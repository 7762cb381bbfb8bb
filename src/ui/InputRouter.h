#pragma once
// The window-wide input rules: a wheel turn over the channel overview or the fader strip scrolls
// that region wherever in it the pointer is (a fader under the pointer takes the turn itself),
// and Left and Right scroll the strip wherever the focus is (on the strip itself they move
// from fader to fader). Each event is taken once, at the
// window's QWindow, before any widget sees it; nothing is routed while a modal box is open.

#include <QObject>
#include <functional>

class QWheelEvent;
class QWidget;
class QWindow;

class InputRouter final : public QObject {
public:
    struct Regions {
        QWidget* window = nullptr;
        QWidget* overview = nullptr;       // the overview panel, frame and all
        QWidget* fader_region = nullptr;   // the strip's region, its scroll bar included
        // Whether a point (global) is over one of the strip's faders, which take wheel turns themselves.
        std::function<bool(QWidget* under, const QPoint& global)> over_a_fader;
        std::function<void(int units)> scroll_overview; // units down, negative up
        std::function<void(int units)> scroll_strip;    // units towards channel 512, negative back
        // The strip has the focus and moves between its faders with Left and Right itself.
        std::function<bool()> strip_has_focus;
    };

    explicit InputRouter(Regions regions);
    ~InputRouter() override;

    // Routes a wheel event over `under`; true when a region scrolled by it (or must not scroll by
    // itself), so the widget under the pointer does not see it.
    bool route_wheel(const QWheelEvent& event, QWidget* under) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool blocked_by_modal() const;

    Regions regions_;
};
