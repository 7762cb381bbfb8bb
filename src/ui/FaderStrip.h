#pragma once
// The 512 fader columns, drawn as one widget: above each fader its level, below it its channel
// number. A column is three things the operator sees (value label, slider, channel label); here
// they are painted and hit-tested rather than built from 1,536 widgets, which keeps a redraw of
// the whole strip, and every step of a drag, cheap.

#include <QStaticText>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ChannelPatch.h"
#include "NumberTexts.h"
#include "core/Dmx.h"

class FaderStrip final : public QWidget {
public:
    static constexpr int COLUMN_MARGIN = 3;

    explicit FaderStrip(QWidget* parent = nullptr);

    // What the window does with the operator's input on fader `index`.
    std::function<void(int index, double y)> on_click;    // left press, y from the slider's top
    std::function<void(int index, int level)> on_drag;    // the slider moved under the pointer
    std::function<void(int index, int delta)> on_wheel;   // a wheel event over the slider
    // A level key (FaderRules' level_after_key) on the fader with the focus.
    std::function<void(int index, int key)> on_key;
    // The fader with the focus moved (Left, Right, Tab into the strip): the window brings it into view.
    std::function<void(int index)> on_current;

    // Moves slider `index`; sends nothing.
    void set_slider(int index, int level);
    // Shows `level` in the column's two labels: the value in green above 0, muted at 0.
    void apply_colour_rule(int index, int level);
    // Every slider to its level and every column's labels after it, with one repaint.
    void show_levels(const std::array<std::uint8_t, CHANNELS>& levels);
    // The levels shown are received from the network: lit in the received colour, and the
    // faders take no input (no click, drag or wheel).
    void set_received(bool received);
    bool received() const { return received_; }
    // The fixtures RDM found: a line in each one's colour over its faders (red where two take the
    // same channel), and its name along its first fader. The names in view are laid out here, so
    // the picture that shows them only draws them.
    void set_patch(const ChannelPatch& patch);
    const ChannelPatch& patch() const { return patch_; }
    // A sweep universe by universe: "Universe 3" up the trough of the fader lit (`index`); none:
    // no mark.
    void set_sweep_universe(std::optional<int> universe, int index);
    // The mark drawn, "Universe 3"; empty for none.
    QString sweep_mark_text() const;
    int sweep_mark_index() const { return sweep_universe_ ? sweep_index_ : -1; }

    int slider_value(int index) const { return sliders_[static_cast<std::size_t>(index)]; }
    QString value_label_text(int index) const;
    QColor value_label_color(int index) const;
    QColor channel_label_color(int index) const;
    bool handle_active(int index) const { return index == hovered_ || index == dragged_; }

    int column_width() const { return column_width_; }
    // How long the faders are; the strip is as tall as its labels and a fader.
    void set_fader_length(int length);
    int fader_length() const { return length_; }
    int labels_height() const { return 2 * label_height_; }
    // The fader that keys act on: the one last clicked or moved to; -1 before any.
    int current() const { return current_; }
    QRect column_rect(int index) const;
    // The first and last faders that `area` touches.
    std::pair<int, int> columns_in(const QRect& area) const;
    QRect slider_rect(int index) const;
    // The fader whose slider lies under `point`, or -1.
    int fader_at(const QPoint& point) const;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void set_current(int index, bool bring_into_view);
    int handle_at(const QPoint& point) const;
    void set_hovered(int index);
    void update_column(int index) { update(column_rect(index)); }
    // Name `index` of the patch as drawn in `room` pixels up its trough: laid out once, and
    // elided again only when the room beside the handle changes.
    const QStaticText& name_text(std::size_t index, int room);
    void lay_out_whole(std::size_t index);
    QStaticText laid_out(const QString& text) const;

    std::array<std::uint8_t, CHANNELS> sliders_{};
    std::array<std::uint8_t, CHANNELS> labels_{};
    int column_width_ = 0;
    int label_height_ = 0;
    int length_ = 0;
    int current_ = -1;
    int hovered_ = -1;
    int dragged_ = -1;
    bool received_ = false;
    ChannelPatch patch_;
    struct NameText {
        QStaticText whole;
        int whole_width = -1; // -1: not laid out yet
        QStaticText elided;
        int elided_for = -1; // the room it was elided to
    };
    std::vector<NameText> name_texts_; // by patch_.names
    std::optional<int> sweep_universe_;
    int sweep_index_ = 0;
    double drag_offset_ = 0;
    NumberTexts texts_;
};
