/*
 * Sizes, places and paints controls as flat rectangles, and passes what it doesn't handle on to
 * Fusion through QProxyStyle. Qt asks for sizes (pixelMetric, sizeFromContents) and for the places
 * of a control's parts (subControlRect, subElementRect), then paints through the draw methods. The
 * complex controls are painted in the rectangles subControlRect gives, the same ones Qt tests the
 * mouse against, so picture and clicks agree. The sizes in the constants below are shared by
 * measuring, placing and painting. The arrow images are built once with the style and not changed
 * afterwards. polish sets the palettes that the painting of boxes later reads back.
 */
#include "FlatStyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include "Palette.h"

#include <array>

namespace {

constexpr int BAR = 14;          // scroll bar thickness, and the length of its arrow buttons
constexpr int HANDLE_MIN = 24;   // shortest scroll bar handle
constexpr int DROP_DOWN = 16;    // the drop-down button of a list
constexpr int SPIN_BUTTON = 12;  // the width of a universe box's up and down buttons
constexpr int INDICATOR = 12;    // a category switch's round indicator
constexpr int LABEL_SPACING = 6; // between that indicator and its text

// Lists and boxes: 1 pixel of border, then padding (vertical, horizontal) around the text.
constexpr int BORDER = 1;
constexpr int LIST_PAD_Y = 1;
constexpr int LIST_PAD_X = 3;
constexpr int SPIN_PAD_X = 1;
// The rows of a list that drops down over its box.
constexpr int ROW_HEIGHT = 22;
constexpr int ROW_PAD_X = 7;

// The text fields inside lists and universe boxes draw no panel of their own: the box behind
// them shows through, hover colour included.
bool inside_box(const QWidget* widget)
{
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

// The popup's class is private to Qt, so no header offers it for a qobject_cast; it is known by
// its class name instead. A null widget gives false, which matters because Qt may call a style
// without a widget.
bool is_list_popup(const QWidget* widget) { return widget && widget->inherits("QComboBoxPrivateContainer"); }

// Without `sub` this asks about the control as a whole; with it, about one part, which Qt names in
// activeSubControls. A disabled control never counts as hovered, so callers need no test of their
// own.
bool hovered(const QStyleOption* option, QStyle::SubControl sub = QStyle::SC_All)
{
    if (!(option->state & QStyle::State_MouseOver) || !(option->state & QStyle::State_Enabled))
        return false;
    if (sub == QStyle::SC_All)
        return true;
    const auto* complex = qstyleoption_cast<const QStyleOptionComplex*>(option);
    // An option that isn't a complex one has no parts, so asking for a part of it gives false.
    return complex && (complex->activeSubControls & sub);
}

// Text as the tester writes it, muted while its control is disabled.
QColor text_colour(const QStyleOption* option)
{
    return color((option->state & QStyle::State_Enabled) ? TEXT_MAIN : TEXT_MUTED);
}

// The keyboard focus shows as a green outline, on every control alike.
bool focused(const QStyleOption* option) { return option->state & QStyle::State_HasFocus; }

// Draws over what is already there, so it has to come after the control's own fill. The painter's
// pen and brush are put back for the caller.
void outline(QPainter* painter, const QRect& rect)
{
    painter->save();
    painter->setPen(color(ACCENT_GREEN));
    painter->setBrush(Qt::NoBrush);
    // A 1 pixel pen draws the right and bottom edges one pixel beyond the rectangle's size; taking
    // 1 off both keeps the line inside the area being painted.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// The border is what remains of the first fill once the second has covered the inside: a box of 80
// by 20 keeps a 1 pixel rim around 78 by 18. The focus recolours that rim and moves nothing.
void fill_box(QPainter* painter, const QRect& rect, const QColor& inside, bool has_focus = false)
{
    painter->fillRect(rect, color(has_focus ? ACCENT_GREEN : PANEL_BORDER));
    painter->fillRect(rect.adjusted(BORDER, BORDER, -BORDER, -BORDER), inside);
}

// The arrows, 8 by 8: '#' is the arrow's colour, '+' the same faintly (an edge), '.' nothing.
using ArrowShape = std::array<const char*, 8>;
// Every row must be 8 characters long, as arrow() reads 8 by 8 without checking.
constexpr ArrowShape UP = {"........", "........", "...+#+..", "..+###+.", ".+#####+", "+#######", "########", "........"};
constexpr ArrowShape DOWN = {"........", "........", "########", "+#######", ".+#####+", "..+###+.", "...+#+..", "........"};
constexpr ArrowShape LEFT = {".....+#.", "....+##.", "...+###.", "..+####.", "..#####.", "..+####.", "...+###.", "....+##."};
constexpr ArrowShape RIGHT = {"..#+....", "..##+...", "..###+..", "..####+.", "..#####.", "..####+.", "..###+..", "..##+..."};

QImage arrow(const ArrowShape& shape, const char* hex)
{
    constexpr int EDGE_ALPHA = 22;
    const QColor colour = color(hex);
    // A new QImage starts with undefined pixels, so the loop writes every one, the clear ones as
    // 0. The format holds colours not multiplied by their alpha, which is what qRgba is given
    // here.
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char dot = shape[static_cast<std::size_t>(y)][x];
            const int alpha = dot == '#' ? 255 : dot == '+' ? EDGE_ALPHA : 0;
            image.setPixel(x, y, alpha ? qRgba(colour.red(), colour.green(), colour.blue(), alpha) : 0);
        }
    return image;
}

} // namespace

// QProxyStyle takes ownership of the Fusion style made here. The arrows are painted from the fixed
// palette names now, one image for each shape and colour in use, so drawing one later is a plain
// image copy.
FlatStyle::FlatStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), up_(arrow(UP, TEXT_HEADER)),
      down_(arrow(DOWN, TEXT_HEADER)), left_(arrow(LEFT, TEXT_HEADER)), right_(arrow(RIGHT, TEXT_HEADER)),
      combo_down_(arrow(DOWN, ACCENT_GREEN)), spin_up_(arrow(UP, TEXT_MAIN)), spin_down_(arrow(DOWN, TEXT_MAIN))
{
}

void FlatStyle::install()
{
    // The cast tells whether this style is already in place; QApplication takes ownership of the
    // new one.
    if (!qobject_cast<const FlatStyle*>(QApplication::style()))
        QApplication::setStyle(new FlatStyle);
}

void FlatStyle::polish(QWidget* widget)
{
    // Fusion's own polish goes first, so that the attributes and colours set below have the last
    // word.
    QProxyStyle::polish(widget);
    // With WA_Hover Qt repaints a widget when the pointer enters or leaves it; without it the
    // hover colours would appear only at some other repaint.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QScrollBar*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        widget->setAttribute(Qt::WA_Hover);

    const bool box = qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                     qobject_cast<QLineEdit*>(widget);
    if (box || is_list_popup(widget)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, color(CONSOLE_BG));
        palette.setColor(QPalette::Text, color(TEXT_MAIN));
        // setColor without a group sets the colour for all groups, the disabled one included, so
        // the muted text has to be set after the line above.
        palette.setColor(QPalette::Disabled, QPalette::Text, color(TEXT_MUTED));
        // The rows are drawn by drawControl in fixed colours; these roles serve whatever in the
        // popup is painted from its palette.
        if (is_list_popup(widget)) { // the list that drops down, with its rows
            palette.setColor(QPalette::Window, color(CONSOLE_BG));
            palette.setColor(QPalette::WindowText, color(TEXT_MAIN));
            palette.setColor(QPalette::Highlight, color(BTN_HOVER));
            palette.setColor(QPalette::HighlightedText, color(TEXT_MAIN));
        }
        widget->setPalette(palette);
    }
}

// The values given here must match the rectangles worked out in subControlRect and subElementRect,
// since Qt's widgets lay themselves out by these metrics.
int FlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return BAR;
    case PM_ScrollBarSliderMin:
        return HANDLE_MIN;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return INDICATOR;
    case PM_RadioButtonLabelSpacing:
        return LABEL_SPACING;
    case PM_SpinBoxFrameWidth:
    case PM_ComboBoxFrameWidth:
        return BORDER;
    case PM_DefaultFrameWidth:
        // Qt asks for this metric for many kinds of widget; only text fields get the 1 pixel
        // border, the rest keep Fusion's width. QLineEdit passes the answer on as the frame's
        // lineWidth, which the measuring and painting of text fields below rely on.
        if (qobject_cast<const QLineEdit*>(widget))
            return BORDER;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int FlatStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const
{
    switch (hint) {
    case SH_ComboBox_PopupFrameStyle:
        // The hint is a plain int that joins a frame shape and a shadow; the frame itself is
        // painted under CE_ShapedFrame.
        return int(QFrame::Box) | int(QFrame::Plain);
    default:
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
}

// Goes from the size of the text to that of the whole control, the reverse of the edit field and
// contents rectangles further down. Padding changed on one side only would cut the text or leave a
// gap.
QSize FlatStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                  const QWidget* widget) const
{
    switch (type) {
    case CT_MenuItem:
        // Qt measures a drop-down list's rows as menu items with the box as the widget, which
        // tells them from a real menu's. Their height is fixed, whatever the font.
        if (qobject_cast<const QComboBox*>(widget))
            return {contents.width() + 2 * ROW_PAD_X, ROW_HEIGHT};
        break;
    case CT_RadioButton:
        // A text of 40 by 10 needs 40 + 12 + 6 = 58 by 12: the indicator sets the least height.
        return {contents.width() + INDICATOR + LABEL_SPACING, std::max(contents.height(), INDICATOR)};
    case CT_ComboBox:
        // Adds 2 * (1 + 3) + 16 = 24 to the width and 2 * (1 + 1) = 4 to the height, so a text of
        // 60 by 14 makes a box of 84 by 18.
        return {contents.width() + 2 * (BORDER + LIST_PAD_X) + DROP_DOWN, contents.height() + 2 * (BORDER + LIST_PAD_Y)};
    case CT_SpinBox:
        return {contents.width() + 2 * (BORDER + SPIN_PAD_X) + SPIN_BUTTON, contents.height() + 2 * BORDER};
    case CT_LineEdit:
        // A field without a frame has a lineWidth of 0 and stays as large as its contents.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            return contents + QSize(2 * frame->lineWidth, 2 * frame->lineWidth);
        return contents;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

// Gives each part of a scroll bar, list or universe box its rectangle, for painting and for
// finding the part under the pointer. An unknown part gets an empty rectangle.
QRect FlatStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const
{
    const QRect r = option->rect;
    switch (control) {
    case CC_ScrollBar: {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar)
            break;
        const bool across = bar->orientation == Qt::Horizontal;
        const int length = across ? r.width() : r.height();
        // A bar too short for two full buttons shares its length between them: 20 pixels give 10
        // each instead of two that overlap. The groove then comes out with a negative length, and
        // the empty handle isn't drawn.
        const int button = std::min(BAR, length / 2);
        // The handle runs between the arrow buttons, inside a border of the bar's own colour.
        const QRect groove = across ? r.adjusted(button + BORDER, BORDER, -button - BORDER, -BORDER)
                                    : r.adjusted(BORDER, button + BORDER, -BORDER, -button - BORDER);
        const int room = across ? groove.width() : groove.height();
        // With nothing to scroll the handle fills the groove.
        int handle = room;
        if (bar->maximum != bar->minimum) {
            // The sums are done in 64 bits, since both the range and the product of page and room
            // can pass what an int holds.
            const qint64 range = qint64(bar->maximum) - bar->minimum;
            // The handle is to the groove as a page is to the whole content. A vertical bar 200
            // long has a groove of 200 - 2 * 15 = 170; with a range of 0 to 300 and a page of 100
            // the handle is 100 * 170 / 400 = 42.
            handle = int(qint64(bar->pageStep) * room / (range + bar->pageStep));
            // The shortest length is applied first and the room last, so in a groove shorter than
            // 24 the handle shrinks to fit rather than running over the buttons.
            handle = std::min(std::max(handle, HANDLE_MIN), room);
        }
        // The handle's start moves over the room it leaves free: 170 - 42 = 128 in the example
        // above, so position 150 of 300 starts it at 64. sliderPosition follows the handle during
        // a drag even when the bar's value is not yet updated.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, room - handle,
                                                  bar->upsideDown);
        const QRect slider = across ? QRect(groove.x() + start, groove.y(), handle, groove.height())
                                    : QRect(groove.x(), groove.y() + start, groove.width(), handle);
        QRect result;
        switch (sub) {
        case SC_ScrollBarSubLine:
            result = across ? QRect(r.x(), r.y(), button, r.height()) : QRect(r.x(), r.y(), r.width(), button);
            break;
        case SC_ScrollBarAddLine:
            // QRect's right() is the last pixel inside, hence the + 1: in a bar 100 wide the
            // button covers pixels 86 to 99.
            result = across ? QRect(r.right() - button + 1, r.y(), button, r.height())
                            : QRect(r.x(), r.bottom() - button + 1, r.width(), button);
            break;
        // The two page areas and the handle together fill the groove with no gap or overlap, so a
        // click in it lands on exactly one of them.
        case SC_ScrollBarSubPage:
            result = across ? QRect(groove.x(), groove.y(), slider.x() - groove.x(), groove.height())
                            : QRect(groove.x(), groove.y(), groove.width(), slider.y() - groove.y());
            break;
        case SC_ScrollBarAddPage:
            result = across ? QRect(slider.right() + 1, groove.y(), groove.right() - slider.right(), groove.height())
                            : QRect(groove.x(), slider.bottom() + 1, groove.width(), groove.bottom() - slider.bottom());
            break;
        case SC_ScrollBarSlider:
            result = slider;
            break;
        case SC_ScrollBarGroove:
            result = groove;
            break;
        default:
            break;
        }
        // Everything above is worked out from left to right; this mirrors it within the bar for a
        // right-to-left layout.
        return visualRect(bar->direction, r, result);
    }
    case CC_ComboBox:
        switch (sub) {
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup:
            return r;
        case SC_ComboBoxEditField:
            // In a box 100 wide the text ends at pixel 79, three pixels of padding follow, and the
            // button starts at 83.
            return r.adjusted(BORDER + LIST_PAD_X, BORDER + LIST_PAD_Y, -(BORDER + LIST_PAD_X + DROP_DOWN),
                              -(BORDER + LIST_PAD_Y));
        case SC_ComboBoxArrow:
            // Starting at right() - 16 puts the button on pixels 83 to 98 of a box 100 wide, which
            // leaves pixel 99 to the border.
            return visualRect(option->direction, r, QRect(r.right() - DROP_DOWN, r.y() + BORDER, DROP_DOWN, r.height() - 2 * BORDER));
        default:
            return {};
        }
    case CC_SpinBox: {
        // An odd height inside the border gives its spare pixel to the lower button: a box 21 high
        // has 19 inside, 9 for up and 10 for down.
        const int half = (r.height() - 2 * BORDER) / 2;
        const QRect up(r.right() - SPIN_BUTTON, r.y() + BORDER, SPIN_BUTTON, half);
        switch (sub) {
        case SC_SpinBoxFrame:
            return r;
        case SC_SpinBoxEditField:
            return r.adjusted(BORDER + SPIN_PAD_X, BORDER, -(BORDER + SPIN_PAD_X + SPIN_BUTTON), -BORDER);
        case SC_SpinBoxUp:
            return visualRect(option->direction, r, up);
        case SC_SpinBoxDown:
            return visualRect(option->direction, r,
                              QRect(up.x(), up.bottom() + 1, SPIN_BUTTON, r.height() - 2 * BORDER - half));
        default:
            return {};
        }
    }
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QRect FlatStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    const QRect r = option->rect;
    switch (element) {
    case SE_RadioButtonIndicator:
        // Centred by height: a switch 21 high puts its 12 pixel indicator 4 pixels down.
        // PE_IndicatorRadioButton fills whatever rectangle is given here.
        return visualRect(option->direction, r, QRect(r.x(), r.y() + (r.height() - INDICATOR) / 2, INDICATOR, INDICATOR));
    case SE_RadioButtonContents:
        return visualRect(option->direction, r, r.adjusted(INDICATOR + LABEL_SPACING, 0, 0, 0));
    case SE_RadioButtonFocusRect:
    case SE_RadioButtonClickRect:
        // The whole switch answers a click, text included, and the focus outline goes around all
        // of it.
        return r;
    case SE_LineEditContents:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            return r.adjusted(frame->lineWidth, frame->lineWidth, -frame->lineWidth, -frame->lineWidth);
        return r;
    default:
        return QProxyStyle::subElementRect(element, option, widget);
    }
}

// A case either paints and returns, or breaks out to Fusion at the end.
void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    switch (element) {
    case PE_PanelLineEdit:
        if (inside_box(widget))
            return;
        // A frame's width above 0 means that the field has a border; one without gets a bare fill
        // and so shows no focus outline.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0)
            fill_box(painter, option->rect, option->palette.color(QPalette::Base), focused(option));
        else
            painter->fillRect(option->rect, option->palette.color(QPalette::Base));
        return;
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_FrameFocusRect: // a category switch with the focus
        outline(painter, option->rect);
        return;
    case PE_PanelMenu:
        if (is_list_popup(widget)) {
            painter->fillRect(option->rect, color(CONSOLE_BG));
            return;
        }
        break;
    case PE_IndicatorRadioButton: {
        // A dark disc; a white dot in its middle when chosen.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color(BTN_BG));
        const QRectF disc(option->rect);
        painter->drawEllipse(disc);
        if (option->state & State_On) {
            const QRectF inside = disc.adjusted(BORDER, BORDER, -BORDER, -BORDER);
            // The dot is a gradient rather than a second ellipse. In the 12 pixel indicator the
            // inside has a radius of 5, so the white reaches 2.25 pixels from the centre and has
            // faded into the disc by 2.75, which gives a soft edge.
            QRadialGradient dot(inside.center(), inside.width() / 2);
            dot.setColorAt(0, color(TEXT_MAIN));
            dot.setColorAt(0.45, color(TEXT_MAIN));
            dot.setColorAt(0.55, color(BTN_BG));
            dot.setColorAt(1, color(BTN_BG));
            painter->setBrush(dot);
            painter->drawEllipse(inside);
        }
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    switch (element) {
    case CE_PushButton: {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        // Only flat push buttons are drawn here; the others keep Fusion's look.
        if (!button || !(button->features & QStyleOptionButton::Flat))
            break;
        // Colours as set_button_colours gives them: Button and ButtonText at rest, BTN_HOVER and
        // BrightText while pressed or under the pointer; the text muted while disabled.
        const bool enabled = option->state & State_Enabled;
        const bool active = enabled && (option->state & (State_MouseOver | State_Sunken));
        painter->fillRect(option->rect, active ? color(BTN_HOVER) : option->palette.color(QPalette::Button));
        painter->setPen(!enabled ? color(TEXT_MUTED) : option->palette.color(active ? QPalette::BrightText : QPalette::ButtonText));
        // TextShowMnemonic turns an & in the text into an underlined letter instead of printing
        // it.
        painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
        if (focused(option))
            outline(painter, option->rect);
        return;
    }
    case CE_RadioButtonLabel:
        if (const auto* radio = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            painter->setPen(color(hovered(option) ? ACCENT_GREEN : TEXT_MAIN));
            painter->drawText(option->rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, radio->text);
            return;
        }
        break;
    case CE_ComboBoxLabel:
        if (const auto* list = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            if (list->editable)
                return; // the text field shows the text
            const QRect field = subControlRect(CC_ComboBox, list, SC_ComboBoxEditField, widget);
            painter->save();
            // Keeps a text too long for the box from running over the button beside it.
            painter->setClipRect(field);
            painter->setPen(text_colour(option));
            painter->drawText(field, int(list->textAlignment), list->currentText);
            painter->restore();
            return;
        }
        break;
    case CE_MenuItem: // a row of a list that drops down over its box
        // The row's look depends on its selected state alone, which in a drop-down list follows
        // the pointer and the arrow keys.
        if (const auto* row = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            row && qobject_cast<const QComboBox*>(widget)) {
            painter->fillRect(option->rect, color((option->state & State_Selected) ? BTN_HOVER : CONSOLE_BG));
            painter->setPen(text_colour(option));
            painter->drawText(option->rect.adjusted(ROW_PAD_X, 0, -ROW_PAD_X, 0), Qt::AlignLeft | Qt::AlignVCenter, row->text);
            return;
        }
        break;
    case CE_ProgressBar:
        // A bar without its text: the trough, and the part done in the highlight, flat.
        if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option); bar && !bar->textVisible) {
            painter->fillRect(option->rect, color(SLIDER_TROUGH));
            const qint64 span = qint64(bar->maximum) - bar->minimum;
            // A range of zero, which Qt uses for a busy bar, leaves the trough empty and keeps the
            // division below from dividing by zero.
            if (span > 0 && bar->progress > bar->minimum) {
                // Progress past the maximum counts as full. With a range of 0 to 200, a progress
                // of 50 fills 300 * 50 / 200 = 75 pixels of a bar 300 wide.
                const qint64 done = std::min<qint64>(qint64(bar->progress) - bar->minimum, span);
                painter->fillRect(QRect(option->rect.left(), option->rect.top(), int(option->rect.width() * done / span),
                                        option->rect.height()),
                                  option->palette.color(QPalette::Highlight));
            }
            return;
        }
        break;
    case CE_ShapedFrame:
        // A list that drops down, and a table: a plain frame, green while the table has the focus
        // (as every control's).
        if (is_list_popup(widget) || (widget && widget->inherits("QAbstractItemView"))) {
            painter->save();
            painter->setPen(color(!is_list_popup(widget) && widget->hasFocus() ? ACCENT_GREEN : PANEL_BORDER));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    switch (control) {
    case CC_ScrollBar:
        draw_scroll_bar(option, painter, widget);
        return;
    case CC_ComboBox:
        draw_combo_box(option, painter, widget);
        return;
    case CC_SpinBox:
        draw_spin_box(option, painter, widget);
        return;
    default:
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

void FlatStyle::draw_scroll_bar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar)
        return;
    painter->fillRect(option->rect, color(BG_DARK));
    const bool across = bar->orientation == Qt::Horizontal;
    // Paints one part in its own rectangle, lit when the pointer is on that very part, with an
    // arrow if one is given. An empty rectangle is skipped, as happens to the handle of a very
    // short bar.
    const auto part = [&](SubControl sub, const QImage* arrow) {
        const QRect area = subControlRect(CC_ScrollBar, option, sub, widget);
        if (area.isEmpty())
            return;
        painter->fillRect(area, color(hovered(option, sub) ? BTN_HOVER : BTN_BG));
        if (arrow)
            draw_arrow(painter, area, *arrow);
    };
    part(SC_ScrollBarSubLine, across ? &left_ : &up_);
    part(SC_ScrollBarAddLine, across ? &right_ : &down_);
    // A bar with no range and no page has nothing to show a share of, so its groove stays bare.
    // The page areas are not painted either: they are the background filled above.
    if (bar->maximum != bar->minimum || bar->pageStep > 0)
        part(SC_ScrollBarSlider, nullptr);
}

void FlatStyle::draw_combo_box(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* list = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!list)
        return;
    // A list whose text can be typed lights up under the pointer, and its button under the pointer.
    fill_box(painter, option->rect, color(list->editable && hovered(option) ? PANEL_BG : CONSOLE_BG), focused(option));
    // The button goes on after the box, as it lies inside the border that fill_box has just
    // painted.
    const QRect button = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    painter->fillRect(button, color(list->editable && hovered(option, SC_ComboBoxArrow) ? BTN_HOVER : BTN_BG));
    draw_arrow(painter, button, combo_down_);
}

// The frame first, then both buttons over its inside. They keep one colour, pointer or not.
void FlatStyle::draw_spin_box(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    fill_box(painter, option->rect, color(CONSOLE_BG), focused(option));
    const QRect up = subControlRect(CC_SpinBox, option, SC_SpinBoxUp, widget);
    const QRect down = subControlRect(CC_SpinBox, option, SC_SpinBoxDown, widget);
    painter->fillRect(up, color(BTN_BG));
    painter->fillRect(down, color(BTN_BG));
    draw_arrow(painter, up, spin_up_);
    draw_arrow(painter, down, spin_down_);
}

void FlatStyle::draw_arrow(QPainter* painter, const QRect& area, const QImage& arrow) const
{
    // Centres the arrow at its own size, never stretched: 8 pixels in a 14 pixel button leave 3 on
    // either side. The arrows are symmetric in their placing, so the layout's direction plays no
    // part.
    painter->drawImage(alignedRect(Qt::LeftToRight, Qt::AlignCenter, arrow.size(), area), arrow);
}
