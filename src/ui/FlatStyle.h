#pragma once
// The window's flat look: scroll bars, drop-down lists, the universe boxes, the delay field, the
// category switches, the push buttons and the dialogs' progress bars, drawn as plain rectangles in the tester's colours over
// Fusion. Drawn directly rather than through style sheets, which slowed the window's start a good
// deal: every widget was polished through the sheets' rules, and again at each change of font.

#include <QImage>
#include <QProxyStyle>

class FlatStyle final : public QProxyStyle {
    Q_OBJECT

public:
    FlatStyle();

    // Makes the application draw in this style, once; later calls do nothing.
    static void install();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;

private:
    void draw_scroll_bar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void draw_combo_box(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void draw_spin_box(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void draw_arrow(QPainter* painter, const QRect& area, const QImage& arrow) const;

    const QImage up_, down_, left_, right_, combo_down_, spin_up_, spin_down_;
};
