#pragma once
// All 512 channel numbers in a grid of 48 columns, each lit green while its level is above 0;
// drawn as one widget. A press on a number asks for that channel's fader to be centred.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "ChannelPatch.h"
#include "NumberTexts.h"
#include "core/Dmx.h"

class ChannelOverview final : public QWidget {
public:
    static constexpr int COLUMNS = 48;
    static constexpr int ROWS = (CHANNELS + COLUMNS - 1) / COLUMNS;
    static constexpr int MIN_WIDTH = 1100;

    explicit ChannelOverview(QWidget* parent = nullptr);

    std::function<void(int channel)> on_press;
    // Ctrl+C (the platform's copy keys) while the overview has the focus, which a click gives it.
    std::function<void()> on_copy;
    // The overview took the keyboard focus (true) or lost it.
    std::function<void(bool focused)> on_focus;

    // Lights exactly the channels whose level is above 0.
    void set_levels(const std::array<std::uint8_t, CHANNELS>& levels);
    bool is_lit(int channel) const { return lit_[static_cast<std::size_t>(channel)]; }
    QColor label_color(int channel) const;
    // The levels shown are received from the network: lit in the received colour.
    void set_received(bool received);
    // The fixtures RDM found: each one's channels underlined in its colour, overlaps in red; an
    // empty patch draws none.
    void set_patch(const ChannelPatch& patch);
    const ChannelPatch& patch() const { return patch_; }
    // The channels that differ from a snapshot compared with: outlined; none outlined by default.
    void set_outlined(const std::array<bool, CHANNELS>& outlined);
    bool is_outlined(int channel) const { return outlined_[static_cast<std::size_t>(channel)]; }

    int row_height() const { return row_height_; }
    static int row_of(int channel) { return channel / COLUMNS; }
    static int column_of(int channel) { return channel % COLUMNS; }
    QRect cell_rect(int channel) const;
    // The channel whose number lies under `point`, or -1.
    int channel_at(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::array<bool, CHANNELS> lit_{};
    std::array<bool, CHANNELS> outlined_{};
    bool received_ = false;
    ChannelPatch patch_;
    int row_height_ = 0;
    NumberTexts texts_;
};
