#pragma once
// The universe boxes of the Art-Net and sACN rows.

#include <QAbstractSpinBox>
#include <functional>

#include "config/UniverseText.h"

// The universe box: steps of 1 within its kind's range, read by its kind's rule, stopping at both
// ends, while typed text of any kind stays as typed until it is read.
class UniverseSpinBox final : public QAbstractSpinBox {
public:
    explicit UniverseSpinBox(const UniverseRule& rule, QWidget* parent = nullptr);
    using QAbstractSpinBox::lineEdit; // the typed text is the universe setting

    // Runs after every step of the box (arrow button, Up or Down key).
    std::function<void()> on_step;
    // Return or Enter in the box: what is typed there is to be applied.
    std::function<void()> on_return;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString&) const override {}

protected:
    StepEnabled stepEnabled() const override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const UniverseRule& rule_;
};
