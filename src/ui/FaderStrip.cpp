/*
 * Draws a row of fader columns in one widget and turns input on them into callbacks. The state is
 * two level arrays, one for the handles and one for the labels, plus the current, hovered and
 * dragged fader; setters change it and mark columns dirty, and paintEvent later reads it back.
 * Clicks, wheel turns and level keys change no level here: they go out through the callbacks, and
 * new levels come in through set_slider, apply_colour_rule or show_levels. A drag alone moves its
 * slider first and reports afterwards. While levels are received, input changes none of them.
 */
#include "FaderStrip.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "Palette.h"
#include "ui/FaderRules.h"

namespace {
// Inner space of a label: one pixel of padding and a two-pixel border on every side.
constexpr int LABEL_INSET = 3;
} // namespace

FaderStrip::FaderStrip(QWidget* parent) : QWidget(parent), texts_(mono_font(8, true))
{
    setFont(mono_font(8, true));
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole dirty
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive with no button held too; the hover highlight and the cursor shape depend on
    // them.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    const QFontMetrics metrics(font());
    label_height_ = metrics.height() + 2 * LABEL_INSET;
    // The wider of a three-digit label and the trough sets the column: digits 15 pixels wide give
    // 21 with the insets, more than the trough's 14, so the column is 27 with its margins.
    const int inner = std::max(metrics.horizontalAdvance(QStringLiteral("000")) + 2 * LABEL_INSET, FADER_WIDTH);
    column_width_ = inner + 2 * COLUMN_MARGIN;
    // Comes last because it sizes the widget from the label height and column width set above.
    // length_ is still 0, so the call doesn't return early.
    set_fader_length(FADER_LENGTH);
}

void FaderStrip::set_fader_length(int length)
{
    // A window may ask for any length: 100 becomes 150, and 300 becomes 255.
    length = std::clamp(length, FADER_LENGTH, FADER_LENGTH_MAX);
    if (length == length_)
        return;
    length_ = length;
    resize(CHANNELS * column_width_, 2 * label_height_ + length_);
    update();
}

std::pair<int, int> FaderStrip::columns_in(const QRect& area) const
{
    // Guards the divisions below against a zero width. QRect::right() is the last pixel inside, so
    // both ends are inclusive: with columns 30 wide, an area from x = 45 to 104 gives 1 and 3. An
    // area beyond the strip, or an empty one, still yields valid indexes.
    const int width = std::max(1, column_width_);
    return {std::clamp(area.left() / width, 0, CHANNELS - 1), std::clamp(area.right() / width, 0, CHANNELS - 1)};
}

QRect FaderStrip::column_rect(int index) const { return {index * column_width_, 0, column_width_, height()}; }

QRect FaderStrip::slider_rect(int index) const
{
    return {index * column_width_ + (column_width_ - FADER_WIDTH) / 2, label_height_, FADER_WIDTH, length_};
}

int FaderStrip::fader_at(const QPoint& point) const
{
    if (point.x() < 0 || column_width_ <= 0)
        return -1;
    const int index = point.x() / column_width_;
    // The column alone isn't enough: a point in the margin beside the trough, or on a label, is on
    // no fader.
    if (index >= CHANNELS || !slider_rect(index).contains(point))
        return -1;
    return index;
}

int FaderStrip::handle_at(const QPoint& point) const
{
    const int index = fader_at(point);
    if (index < 0)
        return -1;
    const QRect slider = slider_rect(index);
    const int top = slider.top() + handle_top(slider_value(index), length_);
    return point.y() >= top && point.y() < top + FADER_HANDLE ? index : -1;
}

// Moves the handle only; the labels keep their level until apply_colour_rule or show_levels.
// `index` must be a valid channel and `level` within 0 to 255, since the cast keeps just the low
// eight bits.
void FaderStrip::set_slider(int index, int level)
{
    auto& slider = sliders_[static_cast<std::size_t>(index)];
    if (slider == level)
        return;
    slider = static_cast<std::uint8_t>(level);
    update(slider_rect(index));
}

void FaderStrip::apply_colour_rule(int index, int level)
{
    auto& label = labels_[static_cast<std::size_t>(index)];
    if (label == level)
        return;
    // Worked out before the old level is overwritten. Going from 0 to 40 repaints both labels,
    // from 40 to 41 only the value.
    const bool lit_changed = (label > 0) != (level > 0);
    label = static_cast<std::uint8_t>(level);
    const QRect column = column_rect(index);
    update(column.left(), 0, column_width_, label_height_);
    if (lit_changed) // the channel number changes colour only between 0 and lit
        update(column.left(), label_height_ + length_, column_width_, label_height_);
}

void FaderStrip::show_levels(const std::array<std::uint8_t, CHANNELS>& levels)
{
    if (sliders_ == levels && labels_ == levels)
        return;
    // Only the columns that change are painted again: levels received from a console change a
    // few channels at a time, many times a second.
    for (int index = 0; index < CHANNELS; ++index) {
        const auto at = static_cast<std::size_t>(index);
        // Handle and label are compared separately, because they can differ after set_slider.
        // update() merely schedules a paint, so storing the new levels after the loop is soon
        // enough.
        if (sliders_[at] != levels[at] || labels_[at] != levels[at])
            update_column(index);
    }
    sliders_ = levels;
    labels_ = levels;
}

QString FaderStrip::value_label_text(int index) const
{
    return QString::number(labels_[static_cast<std::size_t>(index)]);
}

void FaderStrip::set_received(bool received)
{
    if (received == received_)
        return;
    received_ = received;
    // Ends a drag in progress. mouseMoveEvent tests for a drag before it looks at received_, so a
    // drag left standing would go on moving the slider.
    dragged_ = -1;
    hovered_ = -1;
    update();
}

QColor FaderStrip::value_label_color(int index) const
{
    if (labels_[static_cast<std::size_t>(index)] == 0)
        return color(TEXT_MUTED);
    return color(received_ ? ACCENT_RECEIVED : ACCENT_GREEN);
}

QColor FaderStrip::channel_label_color(int index) const
{
    return color(labels_[static_cast<std::size_t>(index)] > 0 ? TEXT_MAIN : TEXT_MUTED);
}

void FaderStrip::set_patch(const ChannelPatch& patch)
{
    patch_ = patch;
    // Keeps one entry per name, at the same index, and drops every old layout. Names out of view
    // stay at width -1 until name_text first needs them.
    name_texts_.assign(patch_.names.size(), {});
    if (const QRect shown = visibleRegion().boundingRect(); !shown.isEmpty()) {
        const auto [first, last] = columns_in(shown);
        for (std::size_t index = 0; index < patch_.names.size(); ++index)
            if (patch_.names[index].channel >= first && patch_.names[index].channel <= last)
                lay_out_whole(index);
    }
    update();
}

QStaticText FaderStrip::laid_out(const QString& text) const
{
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText); // a fixture's label is its maker's text, never markup
    // Prepared with the rotation and font that paintEvent draws with, so the layout needn't be
    // redone at the first draw.
    laid.prepare(QTransform().rotate(-90), font());
    return laid;
}

void FaderStrip::lay_out_whole(std::size_t index)
{
    NameText& name = name_texts_[index];
    name.whole = laid_out(patch_.names[index].text);
    // Rounded up so that a fraction counts: a name 41.2 pixels wide needs 42 and is elided in a
    // room of 41.
    name.whole_width = int(std::ceil(name.whole.size().width()));
}

// The reference points into name_texts_ and holds until the next set_patch. Only the latest elided
// room is remembered, so a handle move that changes the room costs one new layout, and a name that
// fits costs none.
const QStaticText& FaderStrip::name_text(std::size_t index, int room)
{
    NameText& name = name_texts_[index];
    if (name.whole_width < 0)
        lay_out_whole(index);
    if (name.whole_width <= room)
        return name.whole;
    if (name.elided_for != room) {
        name.elided = laid_out(fontMetrics().elidedText(patch_.names[index].text, Qt::ElideRight, room));
        name.elided_for = room;
    }
    return name.elided;
}

void FaderStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, color(BG_DARK));

    const QColor trough = color(SLIDER_TROUGH);
    const QColor handle = color(SLIDER_BG);
    const QColor handle_lit = color(ACCENT_GREEN);
    const auto [first, last] = columns_in(dirty);
    for (int index = first; index <= last; ++index) {
        const QRect column = column_rect(index);
        const QRect value_label(column.left(), 0, column_width_, label_height_);
        const QRect channel_label(column.left(), label_height_ + length_, column_width_, label_height_);
        painter.setPen(value_label_color(index));
        texts_.draw_level(painter, value_label, labels_[static_cast<std::size_t>(index)]);
        painter.setPen(channel_label_color(index));
        texts_.draw_channel(painter, channel_label, index);

        const QRect slider = slider_rect(index);
        painter.fillRect(slider, trough);
        painter.fillRect(QRect(slider.left(), slider.top() + handle_top(slider_value(index), length_), FADER_WIDTH, FADER_HANDLE),
                         handle_active(index) ? handle_lit : handle);
    }
    // The patch: a line over each fixture's faders, its name up its first one's trough.
    for (int index = first; index <= last; ++index)
        if (const std::uint8_t owner = patch_.owner[std::size_t(index)]; owner != ChannelPatch::FREE) {
            const QRect column = column_rect(index);
            // Where a start is marked, the line begins two pixels in, which leaves a gap between
            // neighbouring runs even if their colours match.
            const int inset = patch_.starts[std::size_t(index)] ? 2 : 0;
            painter.fillRect(QRect(column.left() + inset, label_height_ - 3, column.width() - inset, 3), patch_colour(owner));
        }
    // Text up a fader's trough, from its foot, in the longer part beside the handle, never over it:
    // `draw` gets the room, in the painter turned to run up the trough.
    const auto up_trough = [&](int index, const QColor& colour, const auto& draw) {
        const QRect slider = slider_rect(index);
        painter.save();
        painter.setPen(colour);
        painter.translate(slider.left(), slider.bottom());
        // From here x runs up the trough from its foot and y runs across it, so the rectangles
        // below are lengths along the travel.
        painter.rotate(-90);
        const int handle_from_foot = slider.height() - handle_top(slider_value(index), length_) - FADER_HANDLE;
        const int above = slider.height() - handle_from_foot - FADER_HANDLE;
        // Four pixels stay free at each end. In a trough of 150 with the handle's top at 40, 88
        // lie below and 40 above, so the text starts at 4 with 80 of room. With the top at 100, 28
        // lie below and 100 above: it starts at 54 with 92.
        const QRect along = handle_from_foot >= above ? QRect(4, 0, handle_from_foot - 8, FADER_WIDTH)
                                                      : QRect(handle_from_foot + FADER_HANDLE + 4, 0, above - 8, FADER_WIDTH);
        if (along.width() > 0)
            draw(along);
        painter.restore();
    };
    const qreal text_height = QFontMetricsF(font()).height();
    for (std::size_t index = 0; index < patch_.names.size(); ++index) {
        const ChannelPatch::Name& name = patch_.names[index];
        if (name.channel < first || name.channel > last)
            continue; // drawn up its first fader only
        // An overlap on the first channel wins over the fixture's own colour, so the name matches
        // the line above it.
        const std::uint8_t colour = patch_.owner[std::size_t(name.channel)] == ChannelPatch::OVERLAP ? ChannelPatch::OVERLAP : name.colour;
        up_trough(name.channel, patch_colour(colour), [&](const QRect& along) {
            // drawStaticText takes a top left corner and no alignment, so the text is centred
            // across the trough by hand.
            painter.drawStaticText(QPointF(along.left(), along.top() + (along.height() - text_height) / 2), name_text(index, along.width()));
        });
    }
    // A sweep universe by universe: the universe swept, up the lit fader.
    if (sweep_universe_ && sweep_index_ >= first && sweep_index_ <= last)
        up_trough(sweep_index_, color(ACCENT_GREEN), [&](const QRect& along) {
            painter.drawText(along, Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(sweep_mark_text(), Qt::ElideRight, along.width()));
        });
    // The fader that keys act on, outlined while the strip has the focus.
    if (hasFocus() && current_ >= 0 && current_ >= first && current_ <= last) {
        painter.setPen(color(ACCENT_GREEN));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height; the adjustment
        // keeps the outline inside the column, and so inside what update_column repaints.
        painter.drawRect(column_rect(current_).adjusted(1, 0, -2, -1));
    }
}

void FaderStrip::set_sweep_universe(std::optional<int> universe, int index)
{
    if (sweep_universe_ == universe && sweep_index_ == index)
        return;
    // The old column is marked before sweep_index_ is overwritten, otherwise its mark would stay
    // on screen.
    if (sweep_universe_)
        update_column(sweep_index_);
    sweep_universe_ = universe;
    sweep_index_ = index;
    if (universe)
        update_column(index);
}

QString FaderStrip::sweep_mark_text() const
{
    return sweep_universe_ ? QStringLiteral("Universe %1").arg(*sweep_universe_) : QString();
}

void FaderStrip::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int index = fader_at(point);
    if (event->button() != Qt::LeftButton || index < 0 || received_)
        return;
    const double y = event->position().y() - slider_rect(index).top();
    set_current(index, false); // under the pointer already: the view stays where it is
    if (on_click)
        on_click(index, y);
    // The press goes on as a drag of the handle, which now lies under the pointer.
    dragged_ = index;
    // Taken after on_click, which may have moved the handle. With the centre at 60 and the press
    // at 63 the offset is 3, so a move to 83 puts the centre at 80 and the handle doesn't jump.
    drag_offset_ = y - handle_centre(slider_value(index), length_);
    update_column(index);
}

void FaderStrip::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (dragged_ >= 0 && (event->buttons() & Qt::LeftButton)) {
        // Only the vertical position counts, so the drag holds its fader even when the pointer
        // strays over other columns.
        const double centre = event->position().y() - slider_rect(dragged_).top() - drag_offset_;
        const int level = level_at_handle_centre(centre, length_);
        if (level != slider_value(dragged_)) {
            // Stored before the callback, so on_drag already finds the new level in slider_value.
            // Moves that give the same level report nothing.
            set_slider(dragged_, level);
            if (on_drag)
                on_drag(dragged_, level);
        }
        return;
    }
    if (received_)
        return; // levels from the network: nothing to take hold of
    set_hovered(handle_at(point));
    setCursor(fader_at(point) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FaderStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragged_ < 0)
        return;
    const int index = dragged_;
    dragged_ = -1;
    update_column(index);
    // Hover isn't followed during a drag, so it is worked out afresh from where the button came
    // up.
    set_hovered(handle_at(event->position().toPoint()));
}

void FaderStrip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    set_hovered(-1);
}

void FaderStrip::set_hovered(int index)
{
    if (index == hovered_)
        return;
    const int old = hovered_;
    hovered_ = index;
    if (old >= 0)
        update_column(old);
    if (index >= 0)
        update_column(index);
}

void FaderStrip::wheelEvent(QWheelEvent* event)
{
    // Wheel turns outside the sliders scroll the strip; the window routes those before they get here.
    const int index = fader_at(event->position().toPoint());
    // A purely sideways turn has a vertical delta of 0 and changes no level.
    const int delta = event->angleDelta().y();
    if (index >= 0 && delta != 0 && on_wheel && !received_)
        on_wheel(index, delta);
    // Accepted even when nothing was done, so Qt doesn't hand the event on to the parent.
    event->accept();
}

void FaderStrip::set_current(int index, bool bring_into_view)
{
    if (index != current_) {
        if (current_ >= 0)
            update_column(current_);
        current_ = index;
        update_column(current_);
    }
    // Runs even when the index is unchanged, so a fader scrolled out of view can be brought back.
    if (bring_into_view && on_current)
        on_current(current_);
}

// Left and Right move to the neighbouring fader; the level keys change the fader's level, each
// as one wheel notch does.
void FaderStrip::keyPressEvent(QKeyEvent* event)
{
    // Shift is left out on purpose of this test: on many keyboards + can't be typed without it.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int from = std::max(current_, 0);
        // Also at either end: the fader comes back into view.
        set_current(std::clamp(from + (key == Qt::Key_Left ? -1 : 1), 0, CHANNELS - 1), true);
        return;
    }
    // Only asks whether the key is a level key; the new level itself is discarded and on_key's
    // receiver decides it. End counts too, as an optional holding 0 is still true. While levels
    // are received the key is swallowed.
    if (current_ >= 0 && level_after_key(slider_value(current_), key)) {
        if (!received_ && on_key)
            on_key(current_, key);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tabbing in lands on the fader last used where it is still in view, else on the first one in view.
void FaderStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    const QRect seen = visibleRegion().boundingRect();
    if (current_ < 0 || !seen.intersects(column_rect(current_))) {
        int first = columns_in(seen).first;
        // With columns 30 wide and the view starting at x = 45, column 1 is cut off at its left
        // edge, so column 2 is taken.
        if (column_rect(first).left() < seen.left() && first + 1 < CHANNELS)
            ++first; // the first one whole
        set_current(first, true);
    } else {
        // The fader stays the same, but its outline depends on the focus and has to be painted
        // now.
        update_column(current_);
    }
}

void FaderStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (current_ >= 0)
        update_column(current_);
}
