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
#include "core/DMXError.h"
#include "monitor/Monitor.h"
#include "protocol/PortAddress.h"
#include "protocol/SacnPacket.h"

namespace {

// How often the figures, the chart and the faders follow the run.
constexpr std::chrono::milliseconds SHOW_EVERY{100};
// How soon a frame that found the line still busy with the last one is tried again.
constexpr std::chrono::milliseconds LINE_BUSY_RETRY{1};
constexpr std::chrono::milliseconds STRAGGLER_POLL{10};
// Below this rate an output's own keep-alive would repeat test frames between them.
constexpr int MIN_WINDOW_RATE = 2;

const char* const BACK_NAMES[] = {"sACN", "Art-Net", "Enttec Pro input"};

} // namespace

QString loop_back_text(const LoopBackChoice& back)
{
    switch (back.input) {
    case LoopInput::EnttecPro:
        return QStringLiteral("the Enttec Pro input on %1").arg(back.port);
    case LoopInput::Sacn:
    case LoopInput::ArtNet:
        break;
    }
    QString text = QStringLiteral("%1 universe %2").arg(back.input == LoopInput::Sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net")).arg(back.universe);
    if (back.via)
        text += QStringLiteral(" via ") + dotted_ipv4(*back.via);
    return text;
}

LoopPanel::LoopPanel(ChannelControl& control, const Platform& platform, LogSink log, LoopSetup setup, QWidget* parent)
    : QDialog(parent), control_(control), platform_(platform), log_(std::move(log)), setup_(std::move(setup))
{
    setWindowTitle(QStringLiteral("Loop test"));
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

    send_timer_.setSingleShot(true);
    send_timer_.setTimerType(Qt::PreciseTimer);
    send_timer_.callOnTimeout(this, [this] { send_when_due(); });
    show_timer_.setInterval(SHOW_EVERY);
    show_timer_.callOnTimeout(this, [this] { show_figures(); });

    connect(ui_.back_combo, &QComboBox::currentIndexChanged, this, [this] { show_where(); });
    connect(ui_.start_btn, &QPushButton::clicked, this, [this] { running() ? stop() : start(); });
    show_back_choice(setup_.back);
    show_figures();
    ui_.start_btn->setFocus();
}

LoopPanel::~LoopPanel()
{
    if (running())
        stop();
}

void LoopPanel::show_back_choice(const LoopBackChoice& back)
{
    const QSignalBlocker quiet(ui_.back_combo);
    ui_.back_combo->setCurrentIndex(int(back.input));
    show_where();
    ui_.universe_box->setValue(back.universe);
    if (back.input == LoopInput::EnttecPro) {
        const int found = ui_.where_combo->findText(back.port);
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
    ui_.universe_box->setRange(1, input == LoopInput::Sacn ? SACN_MAX_UNIVERSE : ARTNET_MAX_UNIVERSE);
    ui_.where_label->setText(network ? QStringLiteral("Listen on:") : QStringLiteral("Port:"));
    ui_.where_combo->clear();
    if (network) {
        ui_.where_combo->addItem(QStringLiteral("Every card"));
        for (const Ipv4Interface& card : setup_.cards)
            ui_.where_combo->addItem(QStringLiteral("%1 — %2").arg(card.name, dotted_ipv4(card.address)), card.address);
    } else {
        ui_.where_combo->addItems(setup_.ports);
    }
}

LoopBackChoice LoopPanel::back_choice() const
{
    LoopBackChoice back;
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
    if (!control_.driver() || control_.output_missing()) {
        log_(QStringLiteral("Loop test: no output to send through; choose one first"), true);
        return;
    }
    const LoopBackChoice back = back_choice();
    if (back.input == LoopInput::EnttecPro && back.port.isEmpty()) {
        log_(QStringLiteral("Loop test: no Enttec Pro input to read back on; plug one in and refresh the interfaces"), true);
        return;
    }
    auto listening = std::make_unique<Monitor>(platform_, [this](const QString& line, bool warning) {
        if (warning)
            log_(line, true);
    });
    listening->frame_heard = [this](std::span<const std::uint8_t> frame, Monitor::Clock::time_point when) {
        if (run_)
            run_->heard(frame, when);
    };
    listening->frame_elsewhere = [this](int universe, std::span<const std::uint8_t> frame) {
        if (run_)
            run_->heard_elsewhere(universe, frame);
    };
    listening->input_ended = [this](const QString& reason, bool gone) {
        log_(gone ? QStringLiteral("Enttec DMX USB Pro disconnected from %1").arg(back_choice().port)
                  : QStringLiteral("Error reading the DMX input: ") + reason,
             true);
        QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
    };
    if (back.input == LoopInput::ArtNet)
        lend_artnet_port(true);
    try {
        if (back.input == LoopInput::EnttecPro)
            listening->start_input(back.port);
        else
            listening->start(back.input == LoopInput::Sacn ? MonitorProtocol::Sacn : MonitorProtocol::ArtNet, back.universe, back.via);
    } catch (const DMXError& error) {
        lend_artnet_port(false);
        log_(QStringLiteral("Loop test: Error starting the loop's input: ") +
                 (back.input == LoopInput::EnttecPro ? back.port + QStringLiteral(": ") : QString()) + error.message(),
             true);
        return;
    }
    if (listening->port_shared())
        log_(loop_port_shared_text(back.input), true);
    back_ = std::move(listening);
    failed_before_ = control_.frames_failed();
    const LoopSettings settings{ui_.frames_box->value(), double(ui_.rate_box->value())};
    const auto now = LoopRun::Clock::now();
    run_.emplace(settings, now, loop_first_number(now));
    dark_ = false;
    log_(QStringLiteral("Loop test: %1 frames at %2 fps, back on %3").arg(settings.frames).arg(ui_.rate_box->value()).arg(loop_back_text(back)),
         false);
    ui_.verdict_label->clear();
    show_running(true);
    show_timer_.start();
    send_when_due();
}

void LoopPanel::arm(LoopRun::Clock::duration in)
{
    send_timer_.start(std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(in)));
}

// Sends the frame that is due, if the line has taken the last one; then waits for the next, or for
// the stragglers once every frame has gone.
void LoopPanel::send_when_due()
{
    if (!running())
        return;
    const auto now = LoopRun::Clock::now();
    if (const std::optional<LoopRun::Clock::time_point> due = run_->next_due()) {
        if (now < *due)
            return arm(*due - now);
        // A frame still on the line would be replaced, not followed, by the next: it waits.
        if (!control_.progress()->idle())
            return arm(LINE_BUSY_RETRY);
        // A frame that failed has said why: the run ends there, rather than with a line a frame.
        if (control_.output_missing() || control_.frames_failed() > failed_before_) {
            log_(QStringLiteral("Loop test: the output failed; the run ends"), true);
            return stop();
        }
        control_.channel_values = run_->next_frame();
        run_->sent(now);
        control_.send_current_frame();
        if (const auto next = run_->next_due())
            return arm(*next - LoopRun::Clock::now());
    }
    if (!dark_)
        go_dark();
    if (run_->over(LoopRun::Clock::now()))
        return finish();
    arm(STRAGGLER_POLL);
}

void LoopPanel::go_dark()
{
    dark_ = true;
    control_.channel_values.fill(0);
    control_.send_current_frame();
    if (control_.redraw)
        control_.redraw();
}

void LoopPanel::stop()
{
    if (!running())
        return;
    if (!dark_)
        go_dark();
    finish();
}

void LoopPanel::finish()
{
    send_timer_.stop();
    show_timer_.stop();
    back_.reset();
    lend_artnet_port(false);
    show_figures();
    const LoopFigures figures = run_->figures(LoopRun::Clock::now(), true);
    log_(loop_result_line(figures, run_->settings().frames), !figures.pass());
    ui_.verdict_label->setText(figures.pass() ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    set_colour(ui_.verdict_label, QPalette::WindowText, figures.pass() ? ACCENT_GREEN : ACCENT_RED);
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
    const auto now = LoopRun::Clock::now();
    if (!run_) {
        ui_.figures_label->setText(QStringLiteral("Sent 0 · back 0 · lost 0 · corrupted 0 · duplicated 0 · out of order 0"));
        return;
    }
    const LoopFigures figures = run_->figures(now, !running());
    QString text = QStringLiteral("Sent %1 of %2 · back %3 · lost %4 · corrupted %5 · duplicated %6 · out of order %7\n"
                                  "Latency median %8 · p99 %9 · max %10 · %11 fps")
                       .arg(figures.sent)
                       .arg(run_->settings().frames)
                       .arg(figures.received)
                       .arg(figures.lost)
                       .arg(figures.corrupted)
                       .arg(figures.duplicated)
                       .arg(figures.reordered)
                       .arg(loop_milliseconds_text(figures.median_ms), loop_milliseconds_text(figures.p99_ms), loop_milliseconds_text(figures.max_ms))
                       .arg(figures.rate_fps, 0, 'f', 1);
    if (figures.path)
        text += QLatin1Char('\n') + figures.path->left(1).toUpper() + figures.path->mid(1);
    ui_.figures_label->setText(text);
    ui_.chart->show_run(*run_, now, !running());
    if (running() && control_.redraw) // the faders show the pattern the rig is lit with
        control_.redraw();
}

void LoopPanel::lend_artnet_port(bool lent)
{
    if (lent == lent_ || !setup_.lend_artnet_port)
        return;
    lent_ = lent;
    setup_.lend_artnet_port(lent);
}

void LoopPanel::closeEvent(QCloseEvent* event)
{
    stop();
    QDialog::closeEvent(event);
}

void LoopPanel::reject()
{
    stop();
    QDialog::reject();
}
