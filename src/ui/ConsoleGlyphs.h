#pragma once
// Measures and draws console lines. Lines of printable ASCII, which is nearly every line the
// tester writes, go straight to cached glyphs and skip text shaping; any other line takes Qt's
// full text path. Appending a line during a fast fader drag stays cheap this way.

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <array>

class QPainter;

class ConsoleGlyphs {
public:
    explicit ConsoleGlyphs(const QFont& font);

    // The advance of the first `columns` characters of `text` (all of it when negative).
    qreal width(const QString& text, qsizetype columns = -1) const;
    void draw(QPainter& painter, const QPointF& baseline, const QString& text) const;

private:
    static constexpr char16_t FIRST = 0x20;
    static constexpr char16_t LAST = 0x7e;
    bool is_simple(QStringView text) const;

    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    bool cached_ = false;
    std::array<quint32, LAST - FIRST + 1> glyphs_{};
    std::array<qreal, LAST - FIRST + 1> advances_{};
};
