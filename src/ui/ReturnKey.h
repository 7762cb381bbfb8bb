#pragma once
// Return (or Enter) as a technician means it: on a focused button it presses the button, as Space
// does, and in a field it applies that field (the button beside it), never a dialog's default
// button somewhere else. Windows opt in; the About box keeps its own rule.

#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractButton;
class QWidget;

class ReturnKey final : public QObject {
public:
    // Return on any button of `window` presses it. A dialog's buttons lose their "default" role,
    // so that Return in a field no longer runs the first button.
    static void press_buttons_in(QWidget* window);
    // Return in `field` (or a part of it, such as a spin box's text) presses `button` where it is enabled.
    static void applies(QWidget* field, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReturnKey();
    static ReturnKey& instance();
    std::vector<QPointer<QWidget>> windows_;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QAbstractButton>>> fields_;
};
