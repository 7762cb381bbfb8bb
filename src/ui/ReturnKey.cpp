/*
 * One event filter on the whole application turns a plain Return into a button click. It looks
 * first among the registered fields, then for a focused button in a registered window; other
 * presses go on to their widget. Registered objects are held weakly: dead entries are dropped at
 * the next registration, and the filter skips them until then.
 */
#include "ReturnKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

ReturnKey::ReturnKey() { qApp->installEventFilter(this); }

ReturnKey& ReturnKey::instance()
{
    static ReturnKey* key = new ReturnKey; // lives as long as the application, its filter with it
    return *key;
}

void ReturnKey::press_buttons_in(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Only the buttons that exist at this call are changed, so it belongs after the window's
        // buttons are made.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    std::erase_if(instance().windows_, [](const QPointer<QWidget>& gone) { return !gone; });
    instance().windows_.emplace_back(window);
}

void ReturnKey::applies(QWidget* field, QAbstractButton* button)
{
    std::erase_if(instance().fields_, [](const auto& pair) { return !pair.first || !pair.second; });
    instance().fields_.emplace_back(field, button);
}

bool ReturnKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so that one is let through; Shift or Ctrl
    // with Return stays with the widget.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    for (const auto& [field, button] : fields_)
        if (field && button && (widget == field || field->isAncestorOf(widget))) {
            if (button->isEnabled())
                button->click();
            return true; // a field's Return is that field's, pressed or not
        }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !button->isEnabled())
        return false;
    const bool ours = std::any_of(windows_.begin(), windows_.end(), [&](const QPointer<QWidget>& window) {
        return window && (window == button->window());
    });
    if (!ours)
        return false;
    button->click();
    return true;
}
