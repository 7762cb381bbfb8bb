#pragma once
// Number labels ("001" to "512", "0" to "255") for the painted strip and grid. They are drawn
// from the font's digit glyphs, looked up once: no label is shaped or laid out as text, so
// painting hundreds of them (the whole overview on the first frame) costs little.

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <array>

#include "core/Dmx.h"

class NumberTexts {
public:
    explicit NumberTexts(const QFont& font) : font_(font), height_(QFontMetrics(font).height()) {}

    // Channel index i as its three-digit number, centred in `cell`.
    void draw_channel(QPainter& painter, const QRect& cell, int index)
    {
        const int number = index + 1;
        const int digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
        draw(painter, cell, digits, 3);
    }
    // Labels of one colour, gathered and then drawn in one go.
    struct Batch {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    // Adds channel index i as its three-digit number, centred in `cell`, to `batch`.
    void add_channel(Batch& batch, const QRect& cell, int index)
    {
        const int number = index + 1;
        const int digits[3] = {number / 100 % 10, number / 10 % 10, number % 10};
        add(batch, cell, digits, 3);
    }
    // Draws what `batch` holds with the painter's pen, and empties it.
    void draw(QPainter& painter, Batch& batch)
    {
        if (batch.glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(batch.glyphs);
        run.setPositions(batch.positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        batch.glyphs.clear();
        batch.positions.clear();
    }
    // A level as plain decimal, centred in `cell`.
    void draw_level(QPainter& painter, const QRect& cell, int level)
    {
        int digits[3] = {};
        int count = 0;
        if (level >= 100)
            digits[count++] = level / 100 % 10;
        if (level >= 10)
            digits[count++] = level / 10 % 10;
        digits[count++] = level % 10;
        draw(painter, cell, digits, count);
    }

private:
    void prepare()
    {
        raw_ = QRawFont::fromFont(font_);
        const QList<quint32> glyphs = raw_.glyphIndexesForString(QStringLiteral("0123456789"));
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
        for (int digit = 0; digit < 10 && digit < glyphs.size(); ++digit) {
            glyphs_[static_cast<std::size_t>(digit)] = glyphs[digit];
            advances_[static_cast<std::size_t>(digit)] = advances.value(digit).x();
        }
        ascent_ = QFontMetricsF(font_).ascent();
        prepared_ = true;
    }

    // Places the digits centred in `cell`, on the baseline of a line of text centred there.
    void add(Batch& batch, const QRect& cell, const int* digits, int count)
    {
        if (!prepared_)
            prepare();
        qreal width = 0;
        for (int i = 0; i < count; ++i)
            width += advances_[static_cast<std::size_t>(digits[i])];
        qreal x = cell.left() + (cell.width() - width) / 2.0;
        const qreal baseline = cell.top() + (cell.height() - height_) / 2.0 + ascent_;
        for (int i = 0; i < count; ++i) {
            const auto digit = static_cast<std::size_t>(digits[i]);
            batch.glyphs.append(glyphs_[digit]);
            batch.positions.append(QPointF(x, baseline));
            x += advances_[digit];
        }
    }

    void draw(QPainter& painter, const QRect& cell, const int* digits, int count)
    {
        add(single_, cell, digits, count);
        draw(painter, single_);
    }

    QFont font_;
    int height_;
    bool prepared_ = false;
    QRawFont raw_;
    std::array<quint32, 10> glyphs_{};
    std::array<qreal, 10> advances_{};
    qreal ascent_ = 0;
    Batch single_;
};
