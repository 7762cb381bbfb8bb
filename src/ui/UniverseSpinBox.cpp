#include "UniverseSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>

#include "Palette.h"

UniverseSpinBox::UniverseSpinBox(const UniverseRule& rule, QWidget* parent) : QAbstractSpinBox(parent), rule_(rule)
{
    setFont(ui_font(9));
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setText(QStringLiteral("1"));
    const int digits = std::max(4, int(QString::number(rule.highest).size()) + 1);
    setFixedWidth(digits * zero_width(font()) + 2 * 3 + 14);
}

QValidator::State UniverseSpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void UniverseSpinBox::stepBy(int steps)
{
    if (UniverseSet::names_a_set(text()))
        return; // a set is no number to step
    // No number its reader sees: a step starts again from the lowest universe.
    const std::optional<long long> from = rule_.number(text());
    const long long value = from ? std::clamp<long long>(*from + steps, rule_.lowest, rule_.highest) : rule_.lowest;
    lineEdit()->setText(QString::number(value));
    if (on_step)
        on_step();
}

QAbstractSpinBox::StepEnabled UniverseSpinBox::stepEnabled() const
{
    if (UniverseSet::names_a_set(text()))
        return StepNone;
    const std::optional<long long> value = rule_.number(text());
    if (!value || *value < rule_.lowest || *value > rule_.highest)
        return StepUpEnabled | StepDownEnabled; // any step brings it back into range
    StepEnabled enabled = StepNone;
    if (*value < rule_.highest)
        enabled |= StepUpEnabled;
    if (*value > rule_.lowest)
        enabled |= StepDownEnabled;
    return enabled;
}

void UniverseSpinBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && on_return) {
        on_return();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

// The universe changes only by a deliberate step, never by a stray wheel turn.
void UniverseSpinBox::wheelEvent(QWheelEvent* event) { event->ignore(); }
