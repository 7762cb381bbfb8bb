#pragma once
// CHECK RIG: the survey of the whole rig in a window of its own. The pass runs on a thread of its
// own (its listening on that thread's event loop, its RDM there too), so that the window never
// waits for a node or a fixture; each step's result shows as it comes, with a progress bar. Escape
// or STOP ends the pass with what it found so far; Escape again closes the window. What needs
// attention shows at the end, and SAVE REPORT writes the page and its JSON beside it.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/LogSink.h"
#include "engine/RigSurveyRun.h"
#include "platform/Platform.h"
#include "ui/PaintPacer.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

struct RigCheckSetup {
    SurveySettings settings;                   // the card, the OLA daemon where it is asked
    std::function<QString()> ask_report_file;  // where the page goes; empty: cancelled
    // Art-Net's port goes to the survey while it runs (the window's node discovery pauses).
    std::function<void(bool lent)> lend_artnet_port;
    // A pass has ended (the window puts what it found to use: the patch on the faders).
    std::function<void(const RigFindings&)> on_finished;
};

class RigCheckPanel final : public QDialog {
public:
    RigCheckPanel(const Platform& platform, LogSink log, RigCheckSetup setup, QWidget* parent = nullptr);
    // Ends a pass under way and waits for its thread.
    ~RigCheckPanel() override;

    void start();
    void stop();
    bool running() const { return thread_ != nullptr; }
    // What the last pass found; none before the first has ended.
    const std::optional<RigFindings>& findings() const { return findings_; }
    // SAVE REPORT: the page where the operator says, its JSON beside it. Whether it was written.
    bool save_report();

    struct Widgets {
        QPushButton* start_btn = nullptr;
        QCheckBox* ola_check = nullptr;
        QCheckBox* loop_check = nullptr; // a loop test on each node output with a way back
        QProgressBar* progress = nullptr;
        QLabel* step_label = nullptr;
        QPlainTextEdit* results = nullptr;
        QPushButton* save_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

protected:
    // Escape: a pass under way ends with what it found; else the window closes.
    void reject() override;
    bool event(QEvent* event) override;

private:
    void add_line(const QString& line, bool is_error);
    // The pass has ended: its thread joined, what needs attention shown.
    void finished(RigFindings findings, const std::vector<RigAttention>& attention);
    void show_running(bool on);

    const Platform& platform_;
    // Paints at most once per frame of the screen, however fast the steps come.
    PaintPacer paint_pacer_;
    LogSink log_;
    RigCheckSetup setup_;
    std::atomic<bool> stopping_{false};
    QThread* thread_ = nullptr;
    std::optional<RigFindings> findings_;
    Widgets ui_;
};
