/*
 * Runs a rig survey on a thread of its own and shows its steps, lines and findings in a dialog.
 * The thread touches no widget: its hooks post each step and line to the window's event loop, and
 * the findings come last, to finished, which joins the thread and passes them on. Stopping only
 * raises the shared stopping_ flag, which the pass looks at, so a stopped pass still ends through
 * finished. The Art-Net port is lent before a pass and taken back in finished, or in the
 * destructor if the window goes first.
 */
#include "RigCheckPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "Palette.h"
#include "ReturnKey.h"
#include "core/DMXError.h"
#include "core/DurationText.h"

namespace {

// The pass reports its progress as a fraction, scaled by this for the bar: 0.25 becomes 250.
constexpr int PROGRESS_STEPS = 1000;
// How often a wait of the pass looks whether it is to end.
constexpr std::chrono::milliseconds STOP_LOOK{20};

// A line of the results in its colour, as text.
QString line_html(const QString& line, bool is_error)
{
    // The text is escaped so that a < in it is shown and not read as markup, and white-space:pre
    // keeps the indent of the attention lines. Both values go into one arg call, so a %1 inside
    // the line is left as it is.
    return QStringLiteral("<span style=\"color:%1;white-space:pre\">%2</span>")
        .arg(QLatin1String(is_error ? ACCENT_RED : ACCENT_GREEN), line.toHtmlEscaped());
}

} // namespace

RigCheckPanel::RigCheckPanel(const Platform& platform, LogSink log, RigCheckSetup setup, QWidget* parent)
    : QDialog(parent), platform_(platform), paint_pacer_(*this, platform.clock), log_(std::move(log)), setup_(std::move(setup))
{
    setWindowTitle(QStringLiteral("Check rig"));
    setWindowModality(Qt::WindowModal);
    colour_dialog(this);
    resize(720, 420);
    auto* layout = new QVBoxLayout(this);
    auto* run_row = new QHBoxLayout;
    ui_.start_btn = make_dialog_button(QStringLiteral("START"), this);
    run_row->addWidget(ui_.start_btn);
    ui_.ola_check = new QCheckBox(QStringLiteral("The OLA daemon too"), this);
    // Without OLA settings there is nothing to ask the daemon with, so the box stays clear and
    // disabled.
    ui_.ola_check->setChecked(setup_.settings.ola.has_value());
    ui_.ola_check->setEnabled(setup_.settings.ola.has_value());
    run_row->addWidget(ui_.ola_check);
    ui_.loop_check = new QCheckBox(QStringLiteral("Loop tests"), this);
    ui_.loop_check->setToolTip(QStringLiteral("A 3 s loop test on each node output whose frames come back through an "
                                              "input; its fixtures take the test frames, then 0"));
    ui_.loop_check->setChecked(setup_.settings.loop);
    run_row->addWidget(ui_.loop_check);
    ui_.progress = make_progress_bar(PROGRESS_STEPS, this);
    run_row->addWidget(ui_.progress, 1);
    ui_.save_btn = make_dialog_button(QStringLiteral("SAVE REPORT"), this);
    ui_.save_btn->setEnabled(false);
    run_row->addWidget(ui_.save_btn);
    layout->addLayout(run_row);
    ui_.step_label = make_label(QString(), ui_font(9), TEXT_HEADER, this);
    // A new step's words repaint the label alone: its size never asks the window to lay out again.
    ui_.step_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ui_.step_label->setFixedHeight(ui_.step_label->sizeHint().height());
    layout->addWidget(ui_.step_label);
    ui_.results = new QPlainTextEdit(this);
    ui_.results->setReadOnly(true);
    ui_.results->setFont(mono_font(9));
    layout->addWidget(ui_.results, 1);
    connect(ui_.start_btn, &QPushButton::clicked, this, [this] { running() ? stop() : start(); });
    connect(ui_.save_btn, &QPushButton::clicked, this, [this] { save_report(); });
    // Comes after the buttons are made, since it works on those it finds in the window.
    ReturnKey::press_buttons_in(this);
    ui_.start_btn->setFocus();
}

RigCheckPanel::~RigCheckPanel()
{
    // The pass uses this object's members, so it must end before they go. Waiting here cannot
    // deadlock, as the thread's calls to the window are queued and it never waits for them. Those
    // still queued are dropped with the window, finished among them, so the port is given back
    // here.
    if (thread_) {
        stopping_ = true;
        thread_->wait();
        delete thread_;
        if (setup_.lend_artnet_port)
            setup_.lend_artnet_port(false);
    }
}

void RigCheckPanel::start()
{
    if (running())
        return;
    // The flag may still be up from a pass that was stopped; left so, the new one would end at its
    // first look.
    stopping_ = false;
    ui_.results->clear();
    set_progress(ui_.progress, 0);
    // The boxes narrow a copy for this pass alone. setup_ keeps its OLA settings, so a later pass
    // can take them in again.
    SurveySettings settings = setup_.settings;
    if (!ui_.ola_check->isChecked())
        settings.ola.reset();
    settings.loop = ui_.loop_check->isChecked();
    if (setup_.lend_artnet_port)
        setup_.lend_artnet_port(true);
    show_running(true);
    log_(QStringLiteral("Check rig: the survey starts"), false);
    // The pass on a thread of its own; what it says comes here through this window's event loop.
    thread_ = QThread::create([this, settings] {
        SurveyHooks hooks;
        // Waits in an event loop, so that timers and sockets living on the pass's thread are still
        // served meanwhile. Returns false once a stop is asked for, which tells the survey to go
        // no further.
        hooks.wait = [this](std::chrono::milliseconds duration) {
            QEventLoop loop;
            QTimer end;
            end.setSingleShot(true);
            QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
            end.start(duration);
            // Cuts a long wait short: a 3 s wait stopped after 1 s ends at about 1.02 s.
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, &loop, [&] {
                if (stopping_)
                    loop.quit();
            });
            look.start(STOP_LOOK);
            if (!stopping_ && duration.count() > 0)
                loop.exec();
            else
                QCoreApplication::processEvents();
            return !stopping_.load();
        };
        hooks.now = std::chrono::steady_clock::now;
        // The step and fraction are captured by value, as the inner call runs later, on the
        // window's thread, when the arguments may be gone.
        hooks.progress = [this](const QString& step, double done) {
            QMetaObject::invokeMethod(this, [this, step, done] {
                ui_.step_label->setText(step);
                set_progress(ui_.progress, int(done * PROGRESS_STEPS));
            });
        };
        hooks.log = [this](const QString& line, bool is_error) {
            QMetaObject::invokeMethod(this, [this, line, is_error] { add_line(line, is_error); });
        };
        hooks.stopping = &stopping_;
        RigFindings found = survey_rig(platform_, settings, hooks);
        std::vector<RigAttention> attention = rig_attention(found); // worked out here: the window only shows it
        // Posted after every step and line of the pass, and queued calls to one object run in
        // order, so the results are complete when finished adds its closing lines.
        QMetaObject::invokeMethod(this, [this, found = std::move(found), attention = std::move(attention)]() mutable {
            finished(std::move(found), attention);
        });
    });
    thread_->start();
}

void RigCheckPanel::stop()
{
    if (running())
        stopping_ = true; // the pass ends at its next look, and says what it found
}

bool RigCheckPanel::event(QEvent* event)
{
    // QDialog's handler is named outright: a plain call to event would be virtual and come
    // straight back here.
    return paint_pacer_.deliver(event, [this](QEvent* delivered) { return QDialog::event(delivered); });
}

// Escape and the window's close button both come here. During a pass the first one only stops it
// and the dialog stays open to show what was found; the next one closes it.
void RigCheckPanel::reject()
{
    if (running())
        return stop();
    QDialog::reject();
}

void RigCheckPanel::add_line(const QString& line, bool is_error) { ui_.results->appendHtml(line_html(line, is_error)); }

void RigCheckPanel::finished(RigFindings findings, const std::vector<RigAttention>& attention)
{
    // The thread may still be returning from its last call, and a QThread must not be deleted
    // while it runs. The pointer is cleared too, so that the destructor does not wait for it
    // again.
    if (thread_) {
        thread_->wait();
        delete std::exchange(thread_, nullptr);
    }
    if (setup_.lend_artnet_port)
        setup_.lend_artnet_port(false);
    // The closing lines in one go: one layout of the text, not one a line.
    QStringList closing;
    for (const QString& why : findings.not_checked)
        closing << line_html(QStringLiteral("Not checked: ") + why, false);
    // With two items this reads "Needs attention (2):" in red, with two indented lines after it;
    // with none, a single green line.
    closing << line_html(attention.empty() ? QStringLiteral("Nothing needs attention") : QStringLiteral("Needs attention (%1):").arg(attention.size()),
                         !attention.empty());
    for (const RigAttention& item : attention)
        closing << line_html(QStringLiteral("  ") + item.text, true);
    ui_.results->appendHtml(closing.join(QStringLiteral("<br>")));
    set_progress(ui_.progress, PROGRESS_STEPS);
    // stopping_ is cleared only by start, so it still tells how this pass ended. A stop pressed
    // after the pass's last look also reads as stopped.
    ui_.step_label->setText(stopping_ ? QStringLiteral("Stopped: what was found until then") : QStringLiteral("Done in %1").arg(seconds_text(findings.took)));
    log_(attention.empty() ? QStringLiteral("Check rig: nothing needs attention")
                           : QStringLiteral("Check rig: %1 thing(s) need attention").arg(attention.size()),
         !attention.empty());
    // Moved only once the lines above have read it, and before show_running, which enables SAVE
    // REPORT only when findings are held.
    findings_ = std::move(findings);
    show_running(false);
    // What was found is put to use after this window's picture of the results, in a turn of its
    // own: the main window's pictures of it follow, not share the turn.
    paint_pacer_.after_picture([this] {
        // Looked at again because this runs later: if a new pass has started by then, these
        // findings are not handed on.
        if (setup_.on_finished && findings_ && !running())
            setup_.on_finished(*findings_);
    });
}

bool RigCheckPanel::save_report()
{
    if (!findings_)
        return false;
    // Without a way to ask, or when the question is cancelled, the path is empty and nothing is
    // written.
    const QString path = setup_.ask_report_file ? setup_.ask_report_file() : QString();
    if (path.isEmpty())
        return false;
    // A DMXError from the writing ends as an error line in the log and a false result, so the
    // findings stay and the save can be tried again.
    try {
        const QString beside = write_rig_report(path, *findings_, rig_json(*findings_));
        log_(QStringLiteral("Check rig: report written to %1 (and %2)").arg(path, beside), false);
        return true;
    } catch (const DMXError& error) {
        log_(QStringLiteral("Check rig: ") + error.message(), true);
        return false;
    }
}

void RigCheckPanel::show_running(bool on)
{
    ui_.start_btn->setText(on ? QStringLiteral("STOP") : QStringLiteral("START"));
    ui_.ola_check->setEnabled(!on && setup_.settings.ola.has_value());
    ui_.loop_check->setEnabled(!on);
    // Findings of an earlier pass are kept while a new one runs, but can be saved only once it has
    // ended.
    ui_.save_btn->setEnabled(!on && findings_.has_value());
}
