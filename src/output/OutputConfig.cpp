/*
 * Switches the program between sending through one kind of output and listening with the monitor.
 * Applying closes whatever is active, then either starts the monitor or runs the chosen kind's
 * applier, and tells the window at the end. The appliers share one set of reports, whose last
 * outcome also feeds the state shown to the operator. Art-Net node discovery follows the same
 * switch, since it must give way to the monitor and to a borrowed port. On the way out, callbacks
 * are cut before the parts behind them are stopped.
 */
#include "OutputConfig.h"

#include "core/DMXError.h"
#include "core/Ipv4.h"

// The appliers are handed `reports_` itself, so it has to be built before them, and a taker set
// later or the silencing in go_quiet() reaches them all. The USB applier gets hooks instead of
// this object: apply again, whether USB is chosen, whether to listen, and tell the window.
OutputConfig::OutputConfig(ChannelControl& control, const Platform& platform, LogSink log)
    : control_(control), platform_(platform), reports_{log, nullptr, std::nullopt}, nodes_(platform, log), monitor_(platform, log),
      artnet_(control, platform, reports_), sacn_(control, platform, reports_), ola_(control, platform, reports_),
      usb_(control, platform, reports_, monitor_,
           {[this] { apply_driver_config(); }, [this] { return main_category == OutputKind::UsbCom; },
            [this] { return monitoring && monitor_offered(); }, [this] {
                if (applied)
                    applied();
            }})
{
    // Live output is rerouted first, so frames already follow the new nodes when the window hears
    // of them.
    nodes_.changed = [this] {
        route_to_nodes();
        if (artnet_nodes_changed)
            artnet_nodes_changed();
    };
    monitor_.universes_changed = [this] { say_universes(); };
    artnet_.known_nodes = [this] { return nodes_.output_routes(); };
    monitor_.input_ended = [this](const QString& reason, bool gone) { usb_.on_input_ended(reason, gone); };
}

// The channel control may be gone already (its owner closes its output itself).
OutputConfig::~OutputConfig() { go_quiet(); }

void OutputConfig::go_quiet()
{
    artnet_nodes_changed = nullptr;
    applied = nullptr;
    universes_changed = nullptr;
    // An empty function rather than null: code here calls `log` without testing it.
    reports_.log = [](const QString&, bool) {};
    reports_.outcome = nullptr;
    ola_.go_quiet();
    nodes_.stop_quietly();
    monitor_.levels_changed = nullptr;
    monitor_.sources_changed = nullptr;
    monitor_.universes_changed = nullptr;
    monitor_.input_ended = nullptr;
    monitor_.stop();
    usb_.go_quiet();
}

// Unlike the destructor, this closes the driver, so the channel control must still exist. Its
// callback is cleared first so that closing cannot call back into here.
void OutputConfig::shut_down()
{
    go_quiet();
    control_.on_output_gone = nullptr;
    control_.close_driver();
}

std::optional<int> OutputConfig::node_universe(const QString& entry) const { return nodes_.single_universe(entry); }

void OutputConfig::lend_artnet_port(bool lent)
{
    artnet_port_lent_ = lent;
    // The same test as in apply_with(), repeated because lending the port changes no output and so
    // applies nothing.
    nodes_.look(find_nodes && main_category == OutputKind::ArtNet && !(monitoring && monitor_offered()) && !lent);
}

void OutputConfig::apply_driver_config()
{
    apply_with([this] {
        switch (main_category) {
        case OutputKind::ArtNet: return artnet_.apply();
        case OutputKind::UsbCom: return usb_.apply();
        case OutputKind::Sacn: return sacn_.apply();
        case OutputKind::Ola: return ola_.apply();
        }
    });
}

// The old driver and monitor are both stopped before anything new starts, so sending and listening
// never overlap. A failure on either path is reported here, and the steps after it still run:
// polling is brought up to date and `applied` is called.
void OutputConfig::apply_with(const std::function<void()>& make)
{
    usb_.forget_missing();
    control_.close_driver();
    monitor_.stop();
    const bool listen = monitoring && monitor_offered();
    // Only turning Monitor off forgets the kind. With OLA chosen, which cannot listen, the output
    // is made but the kind last monitored is remembered.
    if (!monitoring)
        monitored_kind_.reset();
    // The monitor of Art-Net runs its own discovery, on the same port.
    nodes_.look(find_nodes && main_category == OutputKind::ArtNet && !listen && !artnet_port_lent_);
    if (listen) {
        try {
            start_monitor();
        } catch (const std::exception& error) {
            reports_.log(MONITOR_START_ERROR + error_message(error), true);
        }
    } else {
        try {
            make();
        } catch (const std::exception&) {
            // What an applier did not foresee (no thread to be had for a sender, say) still comes
            // out as the output's failure, never out of an event handler.
            reports_(OutputOutcome::caught());
        }
    }
    usb_.update_polling();
    if (applied)
        applied();
}

void OutputConfig::route_to_nodes()
{
    // Checks the category because the driver may belong to another kind, to which these routes
    // mean nothing.
    if (main_category == OutputKind::ArtNet && control_.driver())
        control_.driver()->send_to_nodes(nodes_.output_routes());
}

void OutputConfig::choose_artnet(const ArtNetChoice& choice)
{
    main_category = OutputKind::ArtNet;
    // Stored before applying, since with Monitor on the applier is not run and the monitor reads
    // these settings instead.
    artnet_.settings = choice;
    apply_with([&] { artnet_.apply(choice); });
}

void OutputConfig::choose_sacn(const SacnChoice& choice)
{
    main_category = OutputKind::Sacn;
    sacn_.settings = choice;
    apply_with([&] { sacn_.apply(choice); });
}

void OutputConfig::choose_ola(const OlaChoice& choice)
{
    main_category = OutputKind::Ola;
    ola_.settings = choice;
    apply_with([&] { ola_.apply(choice); });
}

void OutputConfig::choose_device(const DetectedDevice& device, DriverModeId driver_mode)
{
    main_category = OutputKind::UsbCom;
    usb_.choose(device, driver_mode);
    apply_driver_config();
}

void OutputConfig::on_universe_change()
{
    if (monitor_active())
        return apply_driver_config(); // the monitor moves to the new universe
    if (main_category == OutputKind::ArtNet)
        artnet_.universe_stepped();
}

void OutputConfig::on_sacn_universe_change()
{
    if (monitor_active())
        return apply_driver_config();
    if (main_category == OutputKind::Sacn)
        sacn_.universe_stepped();
}

bool OutputConfig::output_pending() const { return control_.driver() && control_.driver()->target_pending(); }

// The order of the tests decides which reason is shown: monitoring, no driver, interface gone,
// name lookup, a failure while sending, and last a failed open.
OutputConfig::OutputState OutputConfig::output_state() const
{
    using Kind = OutputState::Kind;
    if (monitor_active())
        return {Kind::Monitoring, {}};
    // This local hides the `applied` callback; here the name means the last reported outcome.
    const std::optional<OutputOutcome>& applied = reports_.last;
    const bool open_failed = applied && applied->is_error();
    if (!control_.driver()) {
        if (applied && applied->kind == OutputOutcome::Kind::NothingChosen)
            return {Kind::NotSending, QStringLiteral("no USB DMX device")};
        return {Kind::NotSending, open_failed ? applied->text : QStringLiteral("no output")};
    }
    if (control_.output_missing())
        return {Kind::NotSending, QStringLiteral("the interface has gone; it is sent to again once it is back")};
    if (output_pending())
        return {Kind::Waiting, QStringLiteral("looking up the target's name")};
    if (const std::optional<QString> failing = control_.output_failing())
        return {Kind::NotSending, *failing};
    // A failed open counts only until something has been sent; after that the old outcome no
    // longer describes the output.
    if (open_failed && !control_.output_has_sent())
        return {Kind::NotSending, applied->text};
    return {Kind::Sending, {}};
}

bool OutputConfig::monitor_offered() const
{
    switch (main_category) {
    case OutputKind::ArtNet:
    case OutputKind::Sacn: return true;
    case OutputKind::UsbCom: return usb_.reads_input();
    case OutputKind::Ola: return false;
    }
    return false;
}

// "Universes on the network: 1 (Console A), 5 (Console A, Stage Left Node)"
void OutputConfig::say_universes()
{
    std::vector<AnnouncedUniverse> universes = monitor_.universes();
    if (universes == universes_said_)
        return;
    // Stored before the callback, because announced_universes() returns this member. An empty list
    // still reaches the window, but gets no console line.
    universes_said_ = universes;
    if (universes_changed)
        universes_changed();
    if (universes.empty())
        return;
    reports_.log(QStringLiteral("Universes on the network: ") + announced_universes_text(universes), false);
}

std::optional<std::uint32_t> OutputConfig::listen_card() const
{
    // Two layers: an empty outer value means no pick yet, while a pick holding nothing means every
    // card, and is returned as such.
    if (listen_chosen_)
        return *listen_chosen_;
    // A card's own broadcast or address names the card; any other target: every card.
    return main_category == OutputKind::Sacn ? sacn_.card_named() : artnet_.card_named();
}

void OutputConfig::listen_on(std::optional<std::uint32_t> card)
{
    listen_chosen_ = card;
    apply_driver_config();
}

std::vector<Ipv4Interface> OutputConfig::listen_cards() const
{
    std::vector<Ipv4Interface> cards;
    if (platform_.interfaces)
        for (Ipv4Interface& card : platform_.interfaces->ipv4_interfaces())
            if (main_category == OutputKind::Sacn ? multicast_card(card) : usable_card(card))
                cards.push_back(std::move(card));
    return cards;
}

void OutputConfig::monitor_universe(int number)
{
    (main_category == OutputKind::Sacn ? sacn_.settings.universe : artnet_.settings.universe) = number;
    apply_driver_config();
}

void OutputConfig::start_monitor()
{
    // With the list emptied, the first universes found after a restart count as a change and are
    // said again, even if they are the same as before.
    universes_said_.clear();
    if (main_category == OutputKind::UsbCom)
        return usb_.start_input();
    const bool artnet = main_category == OutputKind::ArtNet;
    // Reading typed settings can throw; apply_with() catches it and logs that the monitor did not
    // start.
    const UniverseSet set = artnet ? artnet_.choice().set : sacn_.choice().set;
    const std::optional<std::uint32_t> via = listen_card();
    // Monitor stays chosen when the category changes: the line says so, and how to send instead.
    const bool kept = monitored_kind_ && *monitored_kind_ != main_category;
    // Updated after the comparison above. Going from Art-Net to sACN with Monitor on adds the note
    // once; applying sACN again finds the kinds equal and leaves it out.
    monitored_kind_ = main_category;
    monitor_.start(artnet ? MonitorProtocol::ArtNet : MonitorProtocol::Sacn, set, via);
    const QString protocol = artnet ? QStringLiteral("Art-Net") : QStringLiteral("sACN");
    reports_.log(QStringLiteral("Monitoring %1 %2 %3%4")
                     .arg(protocol, monitor_.monitored().words())
                     .arg(via ? QStringLiteral("via ") + dotted_ipv4(*via) : QStringLiteral("on every card"))
                     .arg(kept ? QStringLiteral(" (Monitor kept: choose Send to send)") : QString()),
                 false);
    for (const QString& warning : monitor_.start_warnings())
        reports_.log(warning, true);
}
