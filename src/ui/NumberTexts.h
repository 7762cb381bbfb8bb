#pragma once
// Pre-laid-out number labels ("001" to "512", "0" to "255") for the painted strip and grid: a
// label drawn from its cached layout costs a fraction of drawing its text afresh, and the strip
// and the overview draw hundreds of them. Each is laid out the first time it is needed.

#include <QFont>
#include <QPainter>
#include <QStaticText>
#include <array>
#include <memory>

#include "drivers/BaseDMXDriver.h"

class NumberTexts {
public:
    explicit NumberTexts(const QFont& font) : font_(font), height_(QFontMetrics(font).height()) {}

    // Channel index i as its three-digit number, centred in `cell`.
    void draw_channel(QPainter& painter, const QRect& cell, int index)
    {
        draw(painter, cell, text(channels_[static_cast<std::size_t>(index)], QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0'))));
    }
    // A level as plain decimal, centred in `cell`.
    void draw_level(QPainter& painter, const QRect& cell, int level)
    {
        draw(painter, cell, text(levels_[static_cast<std::size_t>(level)], QString::number(level)));
    }

private:
    const QStaticText& text(std::unique_ptr<QStaticText>& slot, const QString& content)
    {
        if (!slot) {
            slot = std::make_unique<QStaticText>(content);
            slot->setTextFormat(Qt::PlainText);
            slot->prepare(QTransform(), font_);
        }
        return *slot;
    }

    void draw(QPainter& painter, const QRect& cell, const QStaticText& text) const
    {
        const QSizeF size = text.size();
        painter.drawStaticText(QPointF(cell.left() + (cell.width() - size.width()) / 2.0,
                                       cell.top() + (cell.height() - height_) / 2.0),
                               text);
    }

    QFont font_;
    int height_;
    std::array<std::unique_ptr<QStaticText>, CHANNELS> channels_;
    std::array<std::unique_ptr<QStaticText>, 256> levels_;
};
