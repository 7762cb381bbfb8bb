#pragma once
// The loop test window: test frames out through the window's output, read back on sACN, Art-Net or
// an Enttec Pro's DMX input, the figures counting up and a strip chart of each frame's latency and
// losses while it runs, and the result as one console line, green or red. It is modal to the main
// window while open, so that nothing else changes the levels under the test; the rig goes dark as
// soon as the last frame is out, and when the run is stopped or the window closed.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "control/ChannelControl.h"
#include "engine/LoopSession.h"
#include "core/Ipv4.h"
#include "core/LogSink.h"
#include "platform/Platform.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class LoopChart;

struct LoopSetup {
    LoopWayBack back;                    // proposed
    std::vector<Ipv4Interface> cards; // those a network input may listen through
    QStringList ports;                // the serial ports an Enttec Pro input may be on
    // Art-Net's port goes to the loop's input while it listens there (node discovery pauses).
    std::function<void(bool lent)> lend_artnet_port;
};

class LoopPanel final : public QDialog {
public:
    LoopPanel(ChannelControl& control, const Platform& platform, LogSink log, LoopSetup setup, QWidget* parent = nullptr);
    ~LoopPanel() override;

    // Starts a run with the settings shown; a run under way is stopped first.
    void start();
    // Ends the run under way early: dark at once, the result said.
    void stop();
    bool running() const { return session_ && session_->running(); }
    // The run under way or the last one; none before the first.
    const LoopRun* run() const { return session_ ? session_->run() : nullptr; }
    LoopWayBack back_choice() const;

    struct Widgets {
        QComboBox* back_combo = nullptr;
        QSpinBox* universe_box = nullptr;
        QLabel* where_label = nullptr;
        QComboBox* where_combo = nullptr; // the card listened through, or the input's port
        QSpinBox* frames_box = nullptr;
        QSpinBox* rate_box = nullptr;
        QPushButton* start_btn = nullptr;
        QLabel* figures_label = nullptr;
        QLabel* verdict_label = nullptr;
        LoopChart* chart = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void show_back_choice(const LoopWayBack& back);
    void show_where();
    // Runs the session's next step, and comes back when it says; the result once it has ended.
    void advance();
    void show_running(bool on);
    void show_figures();
    void finish();

    ChannelControl& control_;
    const Platform& platform_;
    LogSink log_;
    LoopSetup setup_;
    std::unique_ptr<LoopSession> session_;
    std::unique_ptr<Timer> send_timer_;
    std::unique_ptr<Timer> show_timer_;
    Widgets ui_;
};
