/*
 * Plays a capture or snapshot through the output's ChannelControl, paced by timers from the
 * platform's clock. Opening a file fills capture_; playing builds a Playback from it, whose
 * callback sends each frame and notes it in held_. One timer wakes for the next due frame, a
 * second refreshes the bar and the time. STOP, a failed frame, closing the window and the last
 * frame all lead to finish, which stops the timers and settles levels and priority. running_ tells
 * whether a run is on, so a second stop does nothing.
 */
#include "PlayPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Palette.h"
#include "ReturnKey.h"
#include "core/DMXError.h"
#include "core/DurationText.h"
#include "monitor/Snapshot.h"
#include "platform/SourceIdentity.h"
#include "protocol/SacnPacket.h"

namespace {

// How often the progress and the time follow the playback.
constexpr std::chrono::milliseconds SHOW_EVERY{100};
constexpr int PROGRESS_STEPS = 1000;

} // namespace

// The control and the platform are kept by reference and must outlive the panel: its destructor
// can still send through the control. `setup` is moved from, so the body reads setup_.
PlayPanel::PlayPanel(ChannelControl& control, const Platform& platform, LogSink log, PlaySetup setup, QWidget* parent)
    : QDialog(parent), control_(control), platform_(platform), log_(std::move(log)), setup_(std::move(setup))
{
    setWindowTitle(QStringLiteral("Play back"));
    setWindowModality(Qt::WindowModal);
    colour_dialog(this);
    resize(640, 220);

    auto* layout = new QVBoxLayout(this);
    auto* file_row = new QHBoxLayout;
    ui_.open_btn = make_dialog_button(QStringLiteral("OPEN"), this);
    ui_.open_btn->setToolTip(QStringLiteral("A capture (pcap or pcapng: the tester's, Wireshark's or tcpdump's) or a snapshot"));
    file_row->addWidget(ui_.open_btn);
    ui_.file_label = make_label(QStringLiteral("No file open"), mono_font(9), TEXT_MUTED, this);
    ui_.file_label->setWordWrap(true);
    ui_.file_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file_row->addWidget(ui_.file_label, 1);
    layout->addLayout(file_row);

    auto* settings = new QHBoxLayout;
    settings->addWidget(make_label(QStringLiteral("Map:"), ui_font(9), TEXT_HEADER, this));
    ui_.map_edit = new QLineEdit(this);
    ui_.map_edit->setPlaceholderText(QStringLiteral("1=11,2=12 (each to the same number)"));
    ui_.map_edit->setToolTip(QStringLiteral("Recorded universe A plays to universe B of the output"));
    settings->addWidget(ui_.map_edit, 1);
    settings->addWidget(make_label(QStringLiteral("Speed:"), ui_font(9), TEXT_HEADER, this));
    ui_.speed_box = new QDoubleSpinBox(this);
    ui_.speed_box->setRange(PLAY_SLOWEST, PLAY_FASTEST);
    ui_.speed_box->setDecimals(2);
    ui_.speed_box->setSingleStep(0.25);
    ui_.speed_box->setValue(1.0);
    ui_.speed_box->setSuffix(QStringLiteral(" ×"));
    settings->addWidget(ui_.speed_box);
    ui_.loop_check = new QCheckBox(QStringLiteral("Loop"), this);
    ui_.loop_check->setToolTip(QStringLiteral("Start again at the end, until STOP (a snapshot: hold it until then)"));
    settings->addWidget(ui_.loop_check);
    // Without a priority in the setup the box stays null. Later code tests the box before it
    // dereferences setup_.priority, which holds a value whenever the box exists.
    if (setup_.priority) {
        settings->addWidget(make_label(QStringLiteral("Priority:"), ui_font(9), TEXT_HEADER, this));
        ui_.priority_box = new QSpinBox(this);
        ui_.priority_box->setRange(0, SACN_MAX_PRIORITY);
        ui_.priority_box->setValue(*setup_.priority);
        ui_.priority_box->setToolTip(QStringLiteral("The sACN priority the playback goes at: above a console's, it holds the rig "
                                                    "while the console restarts"));
        settings->addWidget(ui_.priority_box);
    }
    ui_.leave_on_check = new QCheckBox(QStringLiteral("Leave on"), this);
    ui_.leave_on_check->setToolTip(QStringLiteral("Keep the last look once the file has played, until the levels change; "
                                                  "else every channel goes to 0"));
    settings->addWidget(ui_.leave_on_check);
    layout->addLayout(settings);

    auto* run_row = new QHBoxLayout;
    ui_.play_btn = make_dialog_button(QStringLiteral("PLAY"), this);
    ui_.play_btn->setEnabled(false);
    run_row->addWidget(ui_.play_btn);
    ui_.progress = make_progress_bar(PROGRESS_STEPS, this);
    run_row->addWidget(ui_.progress, 1);
    ui_.time_label = make_label(QString(), mono_font(9), TEXT_MAIN, this);
    run_row->addWidget(ui_.time_label);
    layout->addLayout(run_row);

    auto* keep_row = new QHBoxLayout;
    ui_.snapshot_btn = make_dialog_button(QStringLiteral("SNAPSHOT"), this);
    ui_.snapshot_btn->setToolTip(QStringLiteral("Keep the look the output sends now, on each of its universes, as a snapshot file"));
    keep_row->addWidget(ui_.snapshot_btn);
    keep_row->addWidget(make_label(QStringLiteral("Plays to %1 of the output").arg(setup_.targets.words()), ui_font(8), TEXT_MUTED, this), 1);
    layout->addLayout(keep_row);
    layout->addStretch(1);

    timer_ = platform_.clock->timer([this] { advance(); }, Timekeeper::Precision::Precise);
    show_timer_ = platform_.clock->timer([this] { show_progress(); });
    connect(ui_.open_btn, &QPushButton::clicked, this, [this] {
        if (const QString path = setup_.ask_file ? setup_.ask_file() : QString(); !path.isEmpty())
            open_file(path);
    });
    connect(ui_.play_btn, &QPushButton::clicked, this, [this] { playing() ? stop() : play(); });
    connect(ui_.snapshot_btn, &QPushButton::clicked, this, [this] { keep_snapshot(); });
    ReturnKey::press_buttons_in(this);
    ui_.open_btn->setFocus();
}

// Stops before the members go: finish still uses the timers, the playback, the labels and the
// control.
PlayPanel::~PlayPanel() { stop(); }

// A failed read leaves no capture, so PLAY is off and play() returns at once; path_ changes only
// on success.
bool PlayPanel::open_file(const QString& path)
{
    // The running playback ends first, while its capture is still there for the last progress and
    // log line. The playback itself goes before capture_ is replaced.
    stop();
    playback_.reset();
    try {
        capture_ = read_play_file(path);
    } catch (const DMXError& error) {
        capture_.reset();
        ui_.file_label->setText(error.message());
        set_colour(ui_.file_label, QPalette::WindowText, ACCENT_RED);
        ui_.play_btn->setEnabled(false);
        log_(QStringLiteral("Play: ") + error.message(), true);
        return false;
    }
    path_ = path;
    ui_.file_label->setText(path + QStringLiteral("\n") + capture_summary(*capture_));
    set_colour(ui_.file_label, QPalette::WindowText, TEXT_MAIN);
    ui_.play_btn->setEnabled(true);
    set_progress(ui_.progress, 0);
    ui_.time_label->setText(clock_text(std::chrono::nanoseconds(0)) + QStringLiteral(" of ") + clock_text(capture_->duration()));
    return true;
}

// Reads the settings, builds the playback and starts the timers; the first frame goes out from
// advance, not from here. A bad map, or a file that feeds none of the output's universes, is
// logged and leaves the panel stopped.
void PlayPanel::play()
{
    if (!capture_)
        return;
    stop();
    PlaySettings settings;
    try {
        if (!ui_.map_edit->text().trimmed().isEmpty())
            settings.map = read_universe_map(ui_.map_edit->text(), SACN_MAX_UNIVERSE, QStringLiteral("Map"));
    } catch (const DMXError& error) {
        log_(QStringLiteral("Play: ") + error.message(), true);
        return;
    }
    settings.speed = ui_.speed_box->value();
    settings.loop = ui_.loop_check->isChecked();
    held_.clear();
    // Each frame is sent and also copied, so that SNAPSHOT can save it. A universe new to held_
    // starts with zeros; a frame of 24 levels overwrites the first 24 entries, and one longer than
    // CHANNELS is cut there.
    playback_ = std::make_unique<Playback>(*capture_, settings, setup_.targets, [this](int universe, DMXFrame levels) {
        control_.send_universe_frame(universe, levels);
        std::copy_n(levels.begin(), std::min<std::size_t>(levels.size(), CHANNELS), held_[universe].begin());
    });
    if (playback_->played().empty()) {
        log_(QStringLiteral("Play: none of the universes of %1 (%2) plays to %3: send one there with the map, such as %4=%5")
                 .arg(path_, capture_->universes.text(), setup_.targets.words())
                 .arg(capture_->universes.first())
                 .arg(setup_.targets.first()),
             true);
        playback_.reset();
        return;
    }
    // The output's priority for the playback; its own again at the end.
    if (ui_.priority_box && ui_.priority_box->value() != *setup_.priority) {
        const int priority = ui_.priority_box->value();
        control_.with_driver([priority](BaseDMXDriver& driver) { driver.set_priority(priority); });
        log_(QStringLiteral("Playing %1 at priority %2: %3").arg(path_).arg(priority).arg(capture_summary(*capture_)), false);
    } else {
        log_(QStringLiteral("Playing %1: %2").arg(path_, capture_summary(*capture_)), false);
    }
    if (const UniverseSet unfed = playback_->unfed(); !unfed.empty())
        log_(QStringLiteral("Play: %1 of the output gets nothing from the file").arg(unfed.words()), true);
    show_playing(true);
    // The output's count of failures can already stand above zero from earlier sending. With 3
    // here, advance goes on at 3 and ends the run at 4.
    failed_before_ = control_.frames_failed();
    playback_->start(platform_.clock->now());
    // A wait of zero leaves the first frame to the event loop; by then running_ is set and the
    // failure count taken.
    timer_->start(std::chrono::milliseconds(0));
    show_timer_->start_repeating(SHOW_EVERY);
}

void PlayPanel::advance()
{
    if (!playback_)
        return;
    const auto now = platform_.clock->now();
    const std::optional<Playback::Clock::time_point> next = playback_->advance(now);
    if (control_.frames_failed() > failed_before_) // said in the output's own line
        return finish(true);
    if (next) {
        // Rounded up, the wait asked for is never shorter than the time left: 12.3 ms becomes 13.
        // Rounded down, the timer could wake early and spin through zero waits until the frame is
        // due.
        timer_->start(std::chrono::ceil<std::chrono::milliseconds>(*next - now));
        return;
    }
    // No frame is left. Only a file of zero length with Loop ticked passes on, with timer_ not
    // armed again and running_ still true. The tick is the one the playback was built with, since
    // the box is disabled during the run.
    if (!ui_.loop_check->isChecked() || capture_->duration().count() > 0)
        return finish(false);
    // A snapshot looped stands until STOP; its keep-alives carry it.
    log_(QStringLiteral("Holding the look of %1 until STOP").arg(path_), false);
    show_progress();
}

void PlayPanel::stop()
{
    if (running_)
        finish(true);
}

// Needs playback_ for the frame count it logs: stop calls it only while running_ is set, and
// advance returns earlier without a playback.
void PlayPanel::finish(bool early)
{
    timer_->stop();
    show_timer_->stop();
    show_progress();
    show_playing(false);
    if (!early)
        log_(QStringLiteral("Played %1: %2 frames").arg(path_).arg(playback_->frames_sent()), false);
    else
        log_(QStringLiteral("Playback of %1 stopped after %2 frames").arg(path_).arg(playback_->frames_sent()), false);
    // Leave on is read now, not at the start, and its box stays enabled, so it can be changed
    // during the run. With the look left on, held_ stays too and SNAPSHOT can save it.
    if (early || !ui_.leave_on_check->isChecked()) {
        control_.all_off(); // every universe, those played too
        held_.clear();
    }
    // The box was disabled during the run, so it still shows the priority play() set; a difference
    // here means there is one to put back.
    if (ui_.priority_box && ui_.priority_box->value() != *setup_.priority)
        control_.with_driver([priority = *setup_.priority](BaseDMXDriver& driver) { driver.set_priority(priority); });
}

void PlayPanel::show_progress()
{
    if (!playback_ || !capture_)
        return;
    const auto now = platform_.clock->now();
    const double length = double(capture_->duration().count());
    // Position and length are divided as raw counts, so they must be in the same unit: 2.5 s of 10
    // s gives step 250. A snapshot's zero length cannot be divided by, so its bar goes from empty
    // to full with the first frame.
    set_progress(ui_.progress, length > 0 ? int(PROGRESS_STEPS * double(playback_->position(now).count()) / length)
                                                  : (playback_->frames_sent() > 0 ? PROGRESS_STEPS : 0));
    ui_.time_label->setText(playback_->progress_text(now));
}

// The settings and the file hold still while it plays; the button stops it.
void PlayPanel::show_playing(bool on)
{
    running_ = on;
    ui_.play_btn->setText(on ? QStringLiteral("STOP") : QStringLiteral("PLAY"));
    for (QWidget* setting : std::initializer_list<QWidget*>{ui_.open_btn, ui_.map_edit, ui_.speed_box, ui_.loop_check, ui_.snapshot_btn,
                                                           ui_.priority_box})
        if (setting)
            setting->setEnabled(!on);
}

void PlayPanel::keep_snapshot()
{
    const QString path = setup_.ask_snapshot_file ? setup_.ask_snapshot_file() : QString();
    if (path.isEmpty())
        return;
    const SnapshotSource source{QString::fromLatin1(SOURCE_PROGRAM), {}, {}, {}};
    // held_ is passed on only when the control says it holds looks by universe; otherwise an empty
    // map goes in beside the control's channel_values.
    const Snapshot taken = snapshot_of_output(setup_.targets.universes(), control_.channel_values,
                                              control_.holds_universe_looks() ? held_ : decltype(held_){}, source,
                                              QDateTime::currentDateTimeUtc());
    try {
        write_snapshot_file(taken, path);
    } catch (const DMXError& error) {
        log_(QStringLiteral("Error saving the snapshot: ") + error.message(), true);
        return;
    }
    log_(QStringLiteral("Snapshot of the output (%1) saved to %2").arg(setup_.targets.words(), path), false);
}

void PlayPanel::closeEvent(QCloseEvent* event)
{
    stop();
    QDialog::closeEvent(event);
}

// Escape reaches a dialog here. If closing the window leads here as well, the second stop finds
// running_ false and does nothing.
void PlayPanel::reject()
{
    stop();
    QDialog::reject();
}
