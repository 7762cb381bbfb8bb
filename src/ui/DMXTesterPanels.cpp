// The RDM and loop test windows, opened from the control bar over the output chosen: what each may
// take from the output meanwhile, and what it gives back when it closes.

#include "DMXTester.h"

#include <QPushButton>

#include "ChannelOverview.h"
#include "FaderStrip.h"
#include "LoopPanel.h"
#include "RdmPanel.h"
#include "config/DriverModes.h"
#include "core/DMXError.h"
#include "engine/RdmLine.h"

// --- RDM ---------------------------------------------------------------------------------------

void DMXTester::open_rdm()
{
    if (rdm_panel_) {
        rdm_panel_->raise();
        rdm_panel_->activateWindow();
        return;
    }
    RdmOutput output;
    output.kind = config_.main_category;
    output.monitoring = monitoring();
    try {
        // OLA's universe as chosen, or the daemon's first as the output took it into the field.
        if (output.kind == OutputKind::Ola)
            output.ola = config_.ola().choice();
        else if (output.kind == OutputKind::ArtNet)
            output.artnet = config_.artnet().choice();
    } catch (const DMXError& error) {
        return log_output(QStringLiteral("RDM: ") + error.message(), true);
    }
    if (const DetectedDevice* device = config_.usb().chosen_device())
        output.device = *device;
    output.mode = config_.usb().selected_driver;
    RdmLinePlan plan;
    try {
        plan = plan_rdm_line(output, platform_);
    } catch (const DMXError& refused) {
        return log_output(refused.message(), true);
    }
    if (plan.takes_the_port) {
        // The widget keeps sending the last frame itself while RDM has its port.
        control_.close_driver();
        rdm_took_output_ = true;
    }
    if (plan.lends_artnet_port) {
        config_.lend_artnet_port(true);
        rdm_lent_artnet_port_ = true;
    }
    rdm_panel_ = new RdmPanel(plan.name, std::move(plan.open), console_sink(), this);
    rdm_panel_->on_patch = [this](const ChannelPatch& patch) {
        ui_.numbers_frame->set_patch(patch);
        ui_.scrollable_frame->set_patch(patch);
    };
    connect(rdm_panel_, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, [this] { close_rdm(); }, Qt::QueuedConnection); });
    rdm_panel_->show();
}

void DMXTester::close_rdm(bool give_back)
{
    if (!rdm_panel_)
        return;
    RdmPanel* panel = rdm_panel_;
    rdm_panel_ = nullptr;
    delete panel; // identify off, the line closed
    ui_.numbers_frame->set_patch({});
    ui_.scrollable_frame->set_patch({});
    if (std::exchange(rdm_took_output_, false) && give_back)
        config_.apply_driver_config(); // the port back to the output, and the levels with it
    if (std::exchange(rdm_lent_artnet_port_, false) && give_back)
        config_.lend_artnet_port(false); // node discovery again
}

// --- Loop test ---------------------------------------------------------------------------------

void DMXTester::open_loop()
{
    if (loop_panel_) {
        loop_panel_->raise();
        loop_panel_->activateWindow();
        return;
    }
    if (monitoring())
        return log_output(QStringLiteral("Loop test: it sends through the output; choose Send first"), true);
    if (rdm_panel_)
        return log_output(QStringLiteral("Loop test: close the RDM window first"), true);
    if (sweep_.scan_active())
        toggle_scan(); // the test's frames alone light the rig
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
