// The RDM and loop test windows, opened from the control bar over the output chosen: what each may
// take from the output meanwhile, and what it gives back when it closes.

#include "DMXTester.h"

#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ChannelOverview.h"
#include "FaderStrip.h"
#include "LoopPanel.h"
#include "ChannelPatch.h"
#include "PlayPanel.h"
#include "RigCheckPanel.h"
#include "RdmPanel.h"
#include "config/DriverModes.h"
#include "core/DMXError.h"
#include "engine/RdmLine.h"

// --- RDM ---------------------------------------------------------------------------------------

RdmOutput DMXTester::rdm_output()
{
    RdmOutput output;
    output.kind = config_.main_category;
    output.monitoring = monitoring();
    // OLA's universe as chosen, or the daemon's first as the output took it into the field. A
    // setting that does not read is said as RDM's.
    try {
        if (output.kind == OutputKind::Ola)
            output.ola = config_.ola().choice();
        else if (output.kind == OutputKind::ArtNet)
            output.artnet = config_.artnet().choice();
    } catch (const DMXError& error) {
        throw DMXError(QStringLiteral("RDM: ") + error.message(), error.kind());
    }
    if (const DetectedDevice* device = config_.usb().chosen_device())
        output.device = *device;
    output.mode = config_.usb().selected_driver;
    return output;
}

void DMXTester::open_rdm()
{
    if (rdm_panel_) {
        rdm_panel_->raise();
        rdm_panel_->activateWindow();
        return;
    }
    RdmLinePlan plan;
    try {
        plan = plan_rdm_line(rdm_output(), platform_);
    } catch (const DMXError& refused) {
        return log_output(refused.message(), true);
    }
    show_rdm_panel(std::move(plan), {});
}

void DMXTester::show_rdm_panel(RdmLinePlan plan, const QString& why_none)
{
    if (plan.takes_the_port) {
        // The widget keeps sending the last frame itself while RDM has its port.
        control_.close_driver();
        rdm_took_output_ = true;
    }
    if (plan.lends_artnet_port) {
        config_.lend_artnet_port(true);
        rdm_lent_artnet_port_ = true;
    }
    const QString said = plan.open ? plan.name : why_none; // before the opener moves into the window
    rdm_panel_ = new RdmPanel(said, std::move(plan.open), console_sink(), this);
    rdm_panel_->on_patch = [this](const ChannelPatch& patch) { show_patch(patch); };
    if (const auto found = rdm_found_.find(rdm_panel_->line_name()); found != rdm_found_.end())
        rdm_panel_->show_found_before(found->second);
    connect(rdm_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_rdm(); }, Qt::QueuedConnection); });
    place_rdm_panel(*rdm_panel_);
    rdm_panel_->show();
}

void DMXTester::close_rdm(bool give_back)
{
    if (!rdm_panel_)
        return;
    RdmPanel* panel = rdm_panel_;
    rdm_panel_ = nullptr;
    if (!panel->line_name().isEmpty() && !panel->fixtures().empty())
        rdm_found_[panel->line_name()] = panel->fixtures(); // shown again when the window comes back to this line
    delete panel; // identify off, the line closed
    show_patch({});
    if (std::exchange(rdm_took_output_, false) && give_back)
        config_.apply_driver_config(); // the port back to the output, and the levels with it
    if (std::exchange(rdm_lent_artnet_port_, false) && give_back)
        config_.lend_artnet_port(false); // node discovery again
}

void DMXTester::follow_output_with_rdm()
{
    // The RDM button: off where the output chosen never carries RDM, with the reason.
    std::optional<QString> never;
    QString line;
    RdmLinePlan plan;
    QString why;
    try {
        const RdmOutput output = rdm_output();
        never = rdm_never_carried(output);
        plan = plan_rdm_line(output, platform_);
        line = plan.name;
    } catch (const DMXError& refused) {
        why = refused.message();
    }
    ui_.rdm_btn->setEnabled(!never);
    ui_.rdm_btn->setToolTip(never ? *never : line.isEmpty() ? why : QStringLiteral("RDM over %1").arg(line));
    // An open RDM window moves to the output's line, or says that it carries none.
    if (!rdm_panel_ || rdm_panel_->line_name() == line || following_output_)
        return;
    if (line.isEmpty() && rdm_panel_->line_name().isEmpty())
        return; // no line before, none now
    following_output_ = true;
    const QRect geometry = rdm_panel_->geometry();
    const bool lent = rdm_lent_artnet_port_;
    close_rdm(false); // the output is the new one already
    if (lent)
        config_.lend_artnet_port(false);
    show_rdm_panel(std::move(plan), why);
    rdm_panel_->setGeometry(geometry);
    following_output_ = false;
}

void DMXTester::place_rdm_panel(RdmPanel& panel) const
{
    // Beside the main window where the screen has room, else below it; else as low on the screen
    // as it goes, from below the overview down, so that the overview's patch stays in view.
    const QScreen* shown_on = screen();
    if (!shown_on || !isVisible())
        return;
    const QRect room = shown_on->availableGeometry();
    const QRect main = frameGeometry();
    // A window manager's frame around it, as around the main window (move() places the frame).
    const QSize frame(main.width() - geometry().width(), main.height() - geometry().height());
    QSize size = panel.size().expandedTo(panel.minimumSizeHint());
    QPoint at;
    const QSize framed = size + frame;
    if (room.right() - main.right() >= framed.width())
        at = {main.right() + 1, std::max(room.top(), std::min(main.top(), room.bottom() - framed.height() + 1))};
    else if (main.left() - room.left() >= framed.width())
        at = {main.left() - framed.width(), std::max(room.top(), std::min(main.top(), room.bottom() - framed.height() + 1))};
    else if (room.bottom() - main.bottom() >= framed.height())
        at = {std::max(room.left(), std::min(main.left(), room.right() - framed.width() + 1)), main.bottom() + 1};
    else {
        const int overview_bottom = ui_.numbers_container->mapToGlobal(QPoint(0, ui_.numbers_container->height())).y();
        size.setHeight(std::clamp(room.bottom() - overview_bottom - frame.height(), panel.minimumSizeHint().height(), size.height()));
        size.setWidth(std::min(size.width(), room.width() - frame.width()));
        at = {room.right() - size.width() - frame.width() + 1, room.bottom() - size.height() - frame.height() + 1};
    }
    panel.resize(size);
    panel.move(at);
}

// --- The windows of the output's own ----------------------------------------------------------

bool DMXTester::may_open(QDialog* open, const QString& what, const QString& monitoring_refusal)
{
    if (open) {
        open->raise();
        open->activateWindow();
        return false;
    }
    if (monitoring()) {
        log_output(what + QStringLiteral(": ") + monitoring_refusal, true);
        return false;
    }
    const std::pair<QDialog*, const char*> others[] = {
        {rdm_panel_, "RDM"}, {loop_panel_, "loop test"}, {play_panel_, "playback"}, {check_rig_panel_, "check rig"}};
    for (const auto& [other, name] : others)
        if (other) {
            log_output(QStringLiteral("%1: close the %2 window first").arg(what, QLatin1String(name)), true);
            return false;
        }
    if (sweep_.scan_active())
        toggle_scan();
    return true;
}

// --- Loop test ---------------------------------------------------------------------------------

void DMXTester::open_loop()
{
    // The test's frames alone light the rig.
    if (!may_open(loop_panel_, QStringLiteral("Loop test"), QStringLiteral("it sends through the output; choose Send first")))
        return;
    LoopSetup setup;
    QString output_port;
    switch (config_.main_category) {
    case OutputKind::Sacn:
    case OutputKind::ArtNet: {
        const bool sacn = config_.main_category == OutputKind::Sacn;
        setup.back.input = sacn ? LoopInput::Sacn : LoopInput::ArtNet;
        try { // the universe the output sends, where its settings read
            setup.back.universe = sacn ? config_.sacn().choice().universe : config_.artnet().choice().universe;
        } catch (const DMXError&) {
        }
        break;
    }
    case OutputKind::UsbCom:
        if (const DetectedDevice* device = config_.usb().chosen_device())
            output_port = device->port;
        setup.back.input = LoopInput::EnttecPro;
        break;
    case OutputKind::Ola:
        break;
    }
    setup.back.via = config_.listen_card();
    if (platform_.interfaces)
        setup.cards = platform_.interfaces->ipv4_interfaces();
    std::erase_if(setup.cards, [](const Ipv4Interface& card) { return !card.up; });
    for (const DetectedDevice& device : config_.usb().detected_devices)
        if (device.type == DeviceKind::Serial && device.port != output_port)
            setup.ports << device.port;
    if (setup.back.input == LoopInput::EnttecPro && setup.ports.isEmpty())
        setup.back.input = LoopInput::Sacn; // no other interface to read back on
    if (!setup.ports.isEmpty())
        setup.back.port = setup.ports.first();
    setup.lend_artnet_port = [this](bool lent) { config_.lend_artnet_port(lent); };
    loop_panel_ = new LoopPanel(control_, platform_, console_sink(), std::move(setup), this);
    connect(loop_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_loop(); }, Qt::QueuedConnection); });
    loop_panel_->show();
    loop_panel_->start();
}

void DMXTester::open_play()
{
    // The file's frames alone light the rig.
    if (!may_open(play_panel_, QStringLiteral("Play"), QStringLiteral("it sends through the output; choose Send first")))
        return;
    PlaySetup setup{control_.universes_sent(), control_.driver() ? control_.driver()->priority() : std::nullopt,
                    [this] { return choose_capture_file(false); }, [this] { return choose_snapshot_file(true); }};
    play_panel_ = new PlayPanel(control_, platform_, console_sink(), std::move(setup), this);
    connect(play_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_play(); }, Qt::QueuedConnection); });
    play_panel_->show();
}

void DMXTester::open_check_rig()
{
    if (!may_open(check_rig_panel_, QStringLiteral("Check rig"), QStringLiteral("it listens to the network itself; choose Send first")))
        return;
    RigCheckSetup setup;
    setup.settings = survey_settings;
    setup.settings.via = config_.listen_card();
    // The device list as it stands: the pass's thread does not scan the ports the window follows.
    setup.settings.interfaces.emplace();
    for (const DetectedDevice& device : config_.usb().detected_devices)
        setup.settings.interfaces->push_back(device.label);
    if (platform_.connect_ola && ola_supported())
        setup.settings.ola = config_.ola().settings.server;
    setup.ask_report_file = [this] { return choose_report_file ? choose_report_file() : QString(); };
    setup.lend_artnet_port = [this](bool lent) { config_.lend_artnet_port(lent); };
    setup.on_finished = [this](const RigFindings& findings) { use_survey(findings); };
    check_rig_panel_ = new RigCheckPanel(platform_, console_sink(), std::move(setup), this);
    connect(check_rig_panel_, &QDialog::finished, this,
            [this] { QMetaObject::invokeMethod(this, [this] { close_check_rig(); }, Qt::QueuedConnection); });
    check_rig_panel_->show();
    check_rig_panel_->start();
}

void DMXTester::use_survey(const RigFindings& findings)
{
    survey_universe_ = control_.universes_sent().first();
    const ChannelPatch drawn = channel_patch(rdm_patch(rig_fixtures_on(findings, survey_universe_)), rig_slot_labels(findings, survey_universe_));
    show_patch(drawn);
    survey_intensity_ = intensity_channels(findings, survey_universe_, &survey_intensity_fixtures_);
    ui_.all_on_btn->setToolTip(survey_intensity_.empty()
                                   ? QString()
                                   : QStringLiteral("Right click: the %1 intensity channels alone, the others as they are").arg(survey_intensity_.size()));
}

void DMXTester::show_patch(const ChannelPatch& patch)
{
    paint_pacer_.after_picture([this, patch] {
        ui_.numbers_frame->set_patch(patch);
        paint_pacer_.after_picture([this, patch] { ui_.scrollable_frame->set_patch(patch); });
    });
}

bool DMXTester::all_on_intensity_only()
{
    if (survey_intensity_.empty() || monitoring())
        return false;
    for (const int channel : survey_intensity_)
        control_.channel_values[std::size_t(channel - 1)] = MAX_LEVEL;
    update_faders();
    update_channel_labels();
    control_.send_current_frame(ChannelControl::ALL_ERROR);
    log_output(intensity_only_line(MAX_LEVEL, survey_intensity_.size(), survey_intensity_fixtures_, survey_universe_));
    return true;
}

void DMXTester::close_check_rig()
{
    delete std::exchange(check_rig_panel_, nullptr); // a pass under way ends first
}

void DMXTester::close_play()
{
    if (!play_panel_)
        return;
    delete std::exchange(play_panel_, nullptr); // a playback under way ends dark
    update_faders();
    update_channel_labels();
}

void DMXTester::close_loop()
{
    if (!loop_panel_)
        return;
    delete std::exchange(loop_panel_, nullptr); // a run under way ends dark
    update_faders();
    update_channel_labels();
}

// Tab walks the controls as the eye reads the window: the overview, the categories and Send or
// Monitor, the settings row left to right, the faders, the console, then the control bar.
