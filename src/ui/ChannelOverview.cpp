/*
 * Draws every channel number as a cell of one grid widget and turns mouse and key input into
 * optional callbacks. The setters store what is to be shown and schedule a repaint, of just the
 * changed cells where levels or outlines differ; paintEvent then reads that stored state alone.
 * cell_rect is the geometry shared by partial repaints and painting, and channel_at is its inverse
 * for clicks, so the two must change together.
 */
#include "ChannelOverview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "Palette.h"

ChannelOverview::ChannelOverview(QWidget* parent) : QWidget(parent), texts_(mono_font(8, true))
{
    setFont(mono_font(8, true));
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole dirty
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A label's height: its text with one pixel of padding and a two-pixel border on either side.
    row_height_ = QFontMetrics(font()).height() + 6;
    resize(MIN_WIDTH, ROWS * row_height_);
    setFocusPolicy(Qt::StrongFocus); // Control+C copies the levels shown
}

QColor ChannelOverview::label_color(int channel) const
{
    // paintEvent picks its two pens by the same rule without calling this, so a change of colours
    // belongs in both.
    return color(!is_lit(channel) ? TEXT_MUTED : received_ ? ACCENT_RECEIVED : ACCENT_GREEN);
}

void ChannelOverview::set_received(bool received)
{
    if (received == received_)
        return;
    received_ = received;
    update();
}

void ChannelOverview::set_patch(const ChannelPatch& patch)
{
    patch_ = patch;
    update();
}

QRect ChannelOverview::cell_rect(int channel) const
{
    // The columns share the width evenly; the pixels left over go to the columns in turn.
    const int column = column_of(channel);
    // Each right edge is the next column's left edge, so no gap or overlap arises: at width 1100,
    // column 0 spans 0 to 22 and column 1 spans 22 to 45.
    const int left = column * width() / COLUMNS;
    const int right = (column + 1) * width() / COLUMNS;
    return {left, row_of(channel) * row_height_, right - left, row_height_};
}

int ChannelOverview::channel_at(const QPoint& point) const
{
    if (!rect().contains(point) || width() <= 0)
        return -1;
    const int row = point.y() / row_height_;
    int column = point.x() * COLUMNS / width();
    // Integer rounding of the column edges: step to the cell that really holds x.
    while (column > 0 && point.x() < column * width() / COLUMNS)
        --column;
    // At width 1100, x = 22 first gives 22 * 48 / 1100 = 0, yet column 0 ends before 22, so this
    // moves it to column 1.
    while (column + 1 < COLUMNS && point.x() >= (column + 1) * width() / COLUMNS)
        ++column;
    const int channel = row * COLUMNS + column;
    // The last row holds only 32 channels (480 to 511 from 0); the blank cells after them give -1.
    return channel < CHANNELS ? channel : -1;
}

void ChannelOverview::set_levels(const std::array<std::uint8_t, CHANNELS>& levels)
{
    for (int channel = 0; channel < CHANNELS; ++channel) {
        const bool lit = levels[static_cast<std::size_t>(channel)] > 0;
        // A level going from 1 to 255 leaves the cell as it is, so frequent calls cost no repaint.
        if (lit_[static_cast<std::size_t>(channel)] != lit) {
            lit_[static_cast<std::size_t>(channel)] = lit;
            update(cell_rect(channel));
        }
    }
}

void ChannelOverview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, color(PANEL_BG));
    const QColor muted = color(TEXT_MUTED);
    const QColor lit = color(received_ ? ACCENT_RECEIVED : ACCENT_GREEN);
    const int first_row = std::max(0, dirty.top() / row_height_);
    const int last_row = std::min(ROWS - 1, dirty.bottom() / row_height_);
    // Labels are gathered by colour so that each pen is set once, and drawn after the loop so that
    // the digits lie over the fixture bars.
    NumberTexts::Batch lit_labels, muted_labels;
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const int channel = row * COLUMNS + column;
            if (channel >= CHANNELS)
                break;
            const QRect cell = cell_rect(channel);
            if (!cell.intersects(dirty))
                continue;
            texts_.add_channel(is_lit(channel) ? lit_labels : muted_labels, cell, channel);
            // Its fixture: a bar along the cell's foot, broken where the next fixture starts.
            if (const std::uint8_t owner = patch_.owner[std::size_t(channel)]; owner != ChannelPatch::FREE)
                painter.fillRect(QRect(cell.left() + (patch_.starts[std::size_t(channel)] ? 2 : 0), cell.bottom() - 2,
                                       cell.width() - (patch_.starts[std::size_t(channel)] ? 2 : 0), 3),
                                 patch_colour(owner));
        }
    }
    painter.setPen(muted);
    texts_.draw(painter, muted_labels);
    painter.setPen(lit);
    texts_.draw(painter, lit_labels);
    // Channels that differ from the snapshot compared with.
    painter.setPen(color(ACCENT_RED));
    painter.setBrush(Qt::NoBrush);
    // drawRect with a thin pen reaches one pixel past the rectangle's width and height; the
    // shrunken rectangle keeps the outline inside the cell that set_outlined repaints.
    for (int channel = first_row * COLUMNS; channel < CHANNELS && channel < (last_row + 1) * COLUMNS; ++channel)
        if (outlined_[std::size_t(channel)])
            painter.drawRect(cell_rect(channel).adjusted(0, 0, -1, -1));
}

void ChannelOverview::set_outlined(const std::array<bool, CHANNELS>& outlined)
{
    if (outlined == outlined_)
        return;
    // Compared before the new set is stored; update() only schedules, so the painting already sees
    // the new outlines.
    for (int channel = 0; channel < CHANNELS; ++channel)
        if (outlined[std::size_t(channel)] != outlined_[std::size_t(channel)])
            update(cell_rect(channel));
    outlined_ = outlined;
}

void ChannelOverview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int channel = channel_at(event->position().toPoint());
    if (channel >= 0 && on_press)
        on_press(channel);
}

void ChannelOverview::keyPressEvent(QKeyEvent* event)
{
    // Without a copy handler the key goes on to QWidget, which leaves it for the parent.
    if (event->matches(QKeySequence::Copy) && on_copy) {
        on_copy();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChannelOverview::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (on_focus)
        on_focus(true);
}

void ChannelOverview::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (on_focus)
        on_focus(false);
}
