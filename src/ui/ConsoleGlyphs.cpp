/*
 * Looks up a glyph index and an advance for each character from FIRST to LAST once, in the
 * constructor, so that width() and draw() only read tables. is_simple() chooses the path for both
 * and refuses every text when the tables could not be filled.
 */
#include "ConsoleGlyphs.h"

#include <QGlyphRun>
#include <QPainter>

ConsoleGlyphs::ConsoleGlyphs(const QFont& font) : font_(font), metrics_(font), raw_(QRawFont::fromFont(font))
{
    if (!raw_.isValid())
        return;
    QString all;
    for (char16_t c = FIRST; c <= LAST; ++c)
        all += QChar(c);
    const QList<quint32> indexes = raw_.glyphIndexesForString(all);
    // The loop below pairs glyph i with character i, so the counts must match.
    if (indexes.size() != all.size())
        return;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(indexes);
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (indexes[i] == 0 && all[i] != QLatin1Char(' '))
            return; // a character the font lacks: leave it all to the full text path
        glyphs_[static_cast<std::size_t>(i)] = indexes[i];
        advances_[static_cast<std::size_t>(i)] = advances[i].x();
    }
    // Set last: after an early return above, partly filled tables are never read.
    cached_ = true;
}

bool ConsoleGlyphs::is_simple(QStringView text) const
{
    if (!cached_)
        return false;
    for (const QChar c : text)
        if (c.unicode() < FIRST || c.unicode() > LAST)
            return false;
    return true;
}

qreal ConsoleGlyphs::width(const QString& text, qsizetype columns) const
{
    // Only the measured characters choose the path: the first three of "abcé" are summed from the
    // table.
    const QStringView part = columns < 0 ? QStringView(text) : QStringView(text).left(columns);
    if (!is_simple(part))
        return metrics_.horizontalAdvance(part.toString());
    qreal total = 0;
    for (const QChar c : part)
        total += advances_[c.unicode() - FIRST];
    return total;
}

void ConsoleGlyphs::draw(QPainter& painter, const QPointF& baseline, const QString& text) const
{
    if (!is_simple(text)) {
        painter.setFont(font_);
        painter.drawText(baseline, text);
        return;
    }
    QList<quint32> indexes(text.size());
    QList<QPointF> positions(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // 'A' gives 0x41 - 0x20 = 33; is_simple() has already ruled out a slot beyond the table.
        const std::size_t slot = text[i].unicode() - FIRST;
        indexes[i] = glyphs_[slot];
        positions[i] = QPointF(x, 0);
        x += advances_[slot];
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.drawGlyphRun(baseline, run);
}
