#pragma once
// The playback window: a capture (the tester's, Wireshark's, tcpdump's) or a snapshot opened, its
// universes and length shown, and played through the window's output, each frame at its recorded
// time, with a map of universes, a speed, looping and whether the last look stays on; a progress
// bar and the time while it plays. It is modal to the main window while open, so that nothing
// else changes the levels under the playback. Its SNAPSHOT keeps what the output sends now.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "capture/Capture.h"
#include "control/ChannelControl.h"
#include "core/LogSink.h"
#include "engine/Playback.h"
#include "platform/Platform.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

struct PlaySetup {
    UniverseSet targets; // the universes the output sends to (universe 1 for one line)
    // The output's own sACN priority, for one that has one: the playback may go at another.
    std::optional<int> priority;
    std::function<QString()> ask_file;          // a capture or snapshot to open; empty: cancelled
    std::function<QString()> ask_snapshot_file; // where to keep the output's look; empty: cancelled
};

class PlayPanel final : public QDialog {
public:
    PlayPanel(ChannelControl& control, const Platform& platform, LogSink log, PlaySetup setup, QWidget* parent = nullptr);
    ~PlayPanel() override;

    // Opens `path`: its summary shown, or its error said (nothing is played then).
    bool open_file(const QString& path);
    // Plays the file open with the settings shown; ends early, dark.
    void play();
    void stop();
    // Playing, or holding a snapshot looped, until STOP.
    bool playing() const { return running_; }
    // SNAPSHOT: the look the output sends now, kept as a file.
    void keep_snapshot();

    struct Widgets {
        QPushButton* open_btn = nullptr;
        QLabel* file_label = nullptr;
        QLineEdit* map_edit = nullptr;
        QDoubleSpinBox* speed_box = nullptr;
        QCheckBox* loop_check = nullptr;
        QCheckBox* leave_on_check = nullptr;
        QSpinBox* priority_box = nullptr; // sACN outputs alone
        QPushButton* play_btn = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* time_label = nullptr;
        QPushButton* snapshot_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Sends what is due and comes back when the next frame is; the end once the last has gone.
    void advance();
    void show_progress();
    // The end: dark unless the last look is to stay (an early end is always dark), said in a line.
    void finish(bool early);
    void show_playing(bool on);

    ChannelControl& control_;
    const Platform& platform_;
    LogSink log_;
    PlaySetup setup_;
    QString path_;
    std::optional<Capture> capture_;
    std::unique_ptr<Playback> playback_;
    // The look each universe played holds now, for a snapshot of the output.
    std::map<int, std::array<std::uint8_t, CHANNELS>> held_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> show_timer_;
    bool running_ = false;
    long long failed_before_ = 0; // the output's failed frames when the playback started
    Widgets ui_;
};
