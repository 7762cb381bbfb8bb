/*
 * Runs a loop test from a dialog: the user picks the way back, the number of frames and the rate,
 * and a LoopSession does the sending and listening. start checks the choice, opens the way back
 * and starts the session; from then on advance drives it, each step arming a one-shot timer for
 * the next. A second, repeating timer refreshes figures and chart meanwhile. Both a run that
 * completes and one that is stopped end in finish, which shows and logs the verdict.
 */
#include "LoopPanel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "LoopChart.h"
#include "Palette.h"
#include "ReturnKey.h"
#include "protocol/PortAddress.h"
#include "protocol/SacnPacket.h"

namespace {

// How often the figures, the chart and the faders follow the run.
constexpr std::chrono::milliseconds SHOW_EVERY{100};
// Below this rate an output's own keep-alive would repeat test frames between them.
constexpr int MIN_WINDOW_RATE = 2;

// In the order of LoopInput's values: the combo box's index is cast straight to that type and
// back.
const char* const BACK_NAMES[] = {"sACN", "Art-Net", "Enttec Pro input"};

} // namespace

LoopPanel::LoopPanel(ChannelControl& control, const Platform& platform, LogSink log, LoopSetup setup, QWidget* parent)
    : QDialog(parent), control_(control), platform_(platform), log_(std::move(log)), setup_(std::move(setup))
{
    setWindowTitle(QStringLiteral("Loop test"));
    // Blocks the window this dialog belongs to while it is open, but not the program's other
    // windows.
    setWindowModality(Qt::WindowModal);
    colour_dialog(this);
    resize(720, 360);

    auto* layout = new QVBoxLayout(this);
    auto* settings = new QHBoxLayout;
    settings->addWidget(make_label(QStringLiteral("Back on:"), ui_font(9), TEXT_HEADER, this));
    ui_.back_combo = new QComboBox(this);
    for (const char* name : BACK_NAMES)
        ui_.back_combo->addItem(QLatin1String(name));
    settings->addWidget(ui_.back_combo);
    ui_.universe_box = new QSpinBox(this);
    ui_.universe_box->setPrefix(QStringLiteral("Universe "));
    settings->addWidget(ui_.universe_box);
    ui_.where_label = make_label(QString(), ui_font(9), TEXT_HEADER, this);
    settings->addWidget(ui_.where_label);
    ui_.where_combo = new QComboBox(this);
    ui_.where_combo->setMinimumContentsLength(18);
    settings->addWidget(ui_.where_combo, 1);
    layout->addLayout(settings);

    auto* run_row = new QHBoxLayout;
    ui_.frames_box = new QSpinBox(this);
    ui_.frames_box->setRange(1, int(LOOP_MAX_FRAMES));
    ui_.frames_box->setValue(int(LOOP_DEFAULT_FRAMES));
    ui_.frames_box->setSuffix(QStringLiteral(" frames"));
    ui_.rate_box = new QSpinBox(this);
    ui_.rate_box->setRange(MIN_WINDOW_RATE, int(LOOP_MAX_RATE));
    ui_.rate_box->setValue(int(LOOP_DEFAULT_RATE));
    ui_.rate_box->setSuffix(QStringLiteral(" fps"));
    ui_.start_btn = make_dialog_button(QStringLiteral("START"), this);
    run_row->addWidget(ui_.frames_box);
    run_row->addWidget(ui_.rate_box);
    run_row->addWidget(ui_.start_btn);
    run_row->addStretch(1);
    ui_.verdict_label = make_label(QString(), ui_font(14, true), TEXT_MAIN, this);
    run_row->addWidget(ui_.verdict_label);
    layout->addLayout(run_row);

    ui_.figures_label = make_label(QString(), mono_font(9), TEXT_MAIN, this);
    ui_.figures_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(ui_.figures_label);
    ui_.chart = new LoopChart(this);
    layout->addWidget(ui_.chart, 1);
    auto* legend = make_label(QStringLiteral("Each column: the slowest frame's latency, green; changed on the way, orange; lost, red."),
                              ui_font(8), TEXT_MUTED, this);
    layout->addWidget(legend);

    // One session for every run of the window: the chart shows its run, which each start begins anew.
    LoopSession::Hooks hooks;
    hooks.log = log_;
    hooks.warn = [this](const QString& line) { log_(line, true); };
    hooks.lend_artnet_port = setup_.lend_artnet_port;
    hooks.ending = [this](LoopSession::End why) {
        if (why == LoopSession::End::OutputFailed)
            log_(QStringLiteral("Loop test: the output failed; the run ends"), true);
    };
    session_ = std::make_unique<LoopSession>(control_, platform_, std::move(hooks));
    // The sending timer asks for precision because it sets the frames' pace; the display can do
    // with an ordinary one.
    send_timer_ = platform_.clock->timer([this] { advance(); }, Timekeeper::Precision::Precise);
    show_timer_ = platform_.clock->timer([this] { show_figures(); });

    connect(ui_.back_combo, &QComboBox::currentIndexChanged, this, [this] { show_where(); });
    connect(ui_.start_btn, &QPushButton::clicked, this, [this] { running() ? stop() : start(); });
    // Fills the boxes from the setup before the first figures are shown. The button gets the focus
    // last, so a key press can start the test at once.
    show_back_choice(setup_.back);
    show_figures();
    ReturnKey::press_buttons_in(this);
    ui_.start_btn->setFocus();
}

// Ends a run still going while the labels and timers that finish uses exist; Qt deletes the child
// widgets only after this body.
LoopPanel::~LoopPanel()
{
    if (running())
        stop();
}

void LoopPanel::show_back_choice(const LoopWayBack& back)
{
    // The signal would call show_where a second time, and would not come at all if the index
    // stayed the same; so it is held back and the call made by hand.
    const QSignalBlocker quiet(ui_.back_combo);
    ui_.back_combo->setCurrentIndex(int(back.input));
    // Must come before the value and the selection below: it sets the universe's range, which
    // would otherwise clamp the value, and refills the list that is searched.
    show_where();
    ui_.universe_box->setValue(back.universe);
    if (back.input == LoopInput::EnttecPro) {
        const int found = ui_.where_combo->findText(back.port);
        // findText gives -1 for a port that is no longer there; the first one is taken then.
        ui_.where_combo->setCurrentIndex(std::max(0, found));
    } else if (back.via) {
        for (int i = 0; i < ui_.where_combo->count(); ++i)
            if (ui_.where_combo->itemData(i).toUInt() == *back.via && ui_.where_combo->itemData(i).isValid())
                ui_.where_combo->setCurrentIndex(i);
    }
}

// The universe and the card for a network input, the port for an Enttec Pro's.
void LoopPanel::show_where()
{
    const auto input = LoopInput(ui_.back_combo->currentIndex());
    const bool network = input != LoopInput::EnttecPro;
    ui_.universe_box->setVisible(network);
    // Narrowing the range pulls a universe above the new limit down to it.
    ui_.universe_box->setRange(1, input == LoopInput::Sacn ? SACN_MAX_UNIVERSE : ARTNET_MAX_UNIVERSE);
    ui_.where_label->setText(network ? QStringLiteral("Listen on:") : QStringLiteral("Port:"));
    ui_.where_combo->clear();
    if (network) {
        ui_.where_combo->addItem(QStringLiteral("Every card"));
        // The address rides along as the entry's data, which is how back_choice and
        // show_back_choice tell the cards apart, whatever their text says.
        for (const Ipv4Interface& card : setup_.cards)
            ui_.where_combo->addItem(QStringLiteral("%1 — %2").arg(card.name, dotted_ipv4(card.address)), card.address);
    } else {
        ui_.where_combo->addItems(setup_.ports);
    }
}

// The reverse of show_back_choice. `via` stays unset for the entry without an address, which means
// listening on every card.
LoopWayBack LoopPanel::back_choice() const
{
    LoopWayBack back;
    back.input = LoopInput(ui_.back_combo->currentIndex());
    back.universe = ui_.universe_box->value();
    if (back.input == LoopInput::EnttecPro)
        back.port = ui_.where_combo->currentText();
    else if (const QVariant card = ui_.where_combo->currentData(); card.isValid())
        back.via = card.toUInt();
    return back;
}

void LoopPanel::start()
{
    if (running())
        stop();
    // These checks come before anything is opened or changed, so a refused start leaves the window
    // as it was, with a line in the log.
    if (!control_.driver() || control_.output_missing()) {
        log_(QStringLiteral("Loop test: no output to send through; choose one first"), true);
        return;
    }
    const LoopWayBack back = back_choice();
    if (back.input == LoopInput::EnttecPro && back.port.isEmpty()) {
        log_(QStringLiteral("Loop test: no Enttec Pro input to read back on; plug one in and refresh the interfaces"), true);
        return;
    }
    // The way back is opened before the first frame goes out, or early frames could return
    // unheard. An error here ends the start with the settings still open to change.
    if (const std::optional<DMXError> error = session_->listen(back))
        return log_(QStringLiteral("Loop test: ") + error->message(), true);
    const LoopSettings settings{ui_.frames_box->value(), double(ui_.rate_box->value())};
    session_->start(settings);
    log_(QStringLiteral("Loop test: %1 frames at %2 fps, back on %3").arg(settings.frames).arg(ui_.rate_box->value()).arg(loop_back_text(back)),
         false);
    ui_.verdict_label->clear();
    show_running(true);
    show_timer_->start_repeating(SHOW_EVERY);
    // Takes the first step at once; it also arms the sending timer, without which the run would
    // stand still.
    advance();
}

void LoopPanel::advance()
{
    if (!running())
        return;
    // The session returns when it next wants to be called, or nothing once the run is complete.
    // The wait is rounded up to whole milliseconds so that the timer doesn't fire early: 22.7
    // becomes 23. A moment already past gives 0 rather than a negative wait.
    if (const std::optional<LoopSession::Clock::time_point> next = session_->advance())
        return send_timer_->start(std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(*next - platform_.clock->now())));
    finish();
}

void LoopPanel::stop()
{
    // Makes a second call harmless, which the closing methods below count on.
    if (!running())
        return;
    session_->stop();
    finish();
}

// Called with the session already ended, by itself or by stop. The timers stop first so that no
// late tick follows the verdict, and the figures are shown once more because the last refresh may
// be up to 100 ms old.
void LoopPanel::finish()
{
    send_timer_->stop();
    show_timer_->stop();
    show_figures();
    const LoopFigures figures = session_->result();
    const LoopVerdict verdict = figures.verdict();
    log_(loop_result_line(figures, run()->settings().frames), verdict == LoopVerdict::Fail);
    ui_.verdict_label->setText(loop_verdict_word(verdict).toUpper());
    // A verdict that is neither pass nor fail keeps the plain text colour.
    set_colour(ui_.verdict_label, QPalette::WindowText,
               verdict == LoopVerdict::Pass ? ACCENT_GREEN : verdict == LoopVerdict::Fail ? ACCENT_RED : TEXT_MAIN);
    show_running(false);
}

// The settings hold still while a run goes on; the button stops it.
void LoopPanel::show_running(bool on)
{
    ui_.start_btn->setText(on ? QStringLiteral("STOP") : QStringLiteral("START"));
    for (QWidget* setting : std::initializer_list<QWidget*>{ui_.back_combo, ui_.universe_box, ui_.where_combo, ui_.frames_box, ui_.rate_box})
        setting->setEnabled(!on);
}

void LoopPanel::show_figures()
{
    const auto now = platform_.clock->now();
    const LoopRun* run = this->run();
    if (!run) {
        ui_.figures_label->setText(QStringLiteral("Sent 0 · back 0 · lost 0 · corrupted 0 · duplicated 0 · out of order 0"));
        return;
    }
    // While the run goes on the figures are worked out as of `now`; afterwards the session's
    // result is shown, so the window and the log line agree.
    const LoopFigures figures = running() ? run->figures(now) : session_->result();
    // Each arg fills the lowest-numbered marker left, so the chain has to keep the order of the
    // numbers; the call with three texts fills %8 to %10 at once.
    QString text = QStringLiteral("Sent %1 of %2 · back %3 · lost %4 · corrupted %5 · duplicated %6 · out of order %7\n"
                                  "Latency median %8 · p99 %9 · max %10 · %11")
                       .arg(figures.sent)
                       .arg(run->settings().frames)
                       .arg(figures.received)
                       .arg(figures.lost)
                       .arg(figures.corrupted)
                       .arg(figures.duplicated)
                       .arg(figures.reordered)
                       .arg(loop_milliseconds_text(figures.median_ms), loop_milliseconds_text(figures.p99_ms), loop_milliseconds_text(figures.max_ms))
                       .arg(loop_rate_text(figures.rate_fps));
    // The path is there only when known; it gets a line of its own with its first letter made a
    // capital.
    if (figures.path)
        text += QLatin1Char('\n') + figures.path->left(1).toUpper() + figures.path->mid(1);
    ui_.figures_label->setText(text);
    // Once the run has ended, the last argument makes the chart show every frame not back as lost,
    // without waiting for stragglers.
    ui_.chart->show_run(*run, now, !running());
    if (running() && control_.redraw) // the faders show the pattern the rig is lit with
        control_.redraw();
}

void LoopPanel::closeEvent(QCloseEvent* event)
{
    // The run ends before the dialog closes. QDialog's own handler goes on to call reject, whose
    // stop then finds nothing running.
    stop();
    QDialog::closeEvent(event);
}

// The Escape key comes here without a close event, so the run has to be stopped here as well.
void LoopPanel::reject()
{
    stop();
    QDialog::reject();
}
