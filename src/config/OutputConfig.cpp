// Applying each output category: the settings turned into the active driver.

#include "OutputConfig.h"

#include "ArtNetTargets.h"
#include "SacnTargets.h"
#include "UniverseText.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/OlaDriver.h"
#include "drivers/SacnDriver.h"
#include "platform/SourceIdentity.h"

// Members are initialised in the order the class declares them, so monitor_, which moves `log`
// away, has to come after log_ and nodes_, which copy it.
OutputConfig::OutputConfig(ChannelControl& control, const Platform& platform, LogSink log)
    : control_(control), platform_(platform), log_(log), nodes_(platform, log), monitor_(platform, std::move(log))
{
    nodes_.changed = [this] {
        if (artnet_nodes_changed)
            artnet_nodes_changed();
    };
    monitor_.universes_changed = [this] { say_universes(); };
    monitor_.input_ended = [this](const QString& reason, bool gone) { on_input_ended(reason, gone); };
    // A failed fetch arrives with an empty list, so it also clears the universes known before, and
    // ola_universes_changed runs in both cases.
    ola_lister_.answered = [this](const std::vector<OlaUniverse>& universes, const std::optional<QString>& error) {
        if (report_ola_)
            log_(error ? QStringLiteral("Error listing OLA universes: ") + *error
                       : QStringLiteral("OLA universes refreshed: %1 universe(s) found").arg(universes.size()),
                 error.has_value());
        ola_universes_ = universes;
        if (ola_universes_changed)
            ola_universes_changed();
    };
}

// The channel control may be gone already (its owner closes its output itself).
OutputConfig::~OutputConfig() { go_quiet(); }

// Cuts the callbacks and the log before stopping anything, so that a part being stopped cannot
// call back into an owner that is closing. It leaves control_ alone, which is what lets the
// destructor use it; closing the driver is left to shut_down.
void OutputConfig::go_quiet()
{
    artnet_nodes_changed = nullptr;
    usb_settings_changed = nullptr;
    applied = nullptr;
    universes_changed = nullptr;
    ola_universes_changed = nullptr;
    ola_lister_.answered = nullptr;
    // A function that does nothing, not an empty one: log_ is called without a test, and calling
    // an empty std::function throws.
    log_ = [](const QString&, bool) {};
    nodes_.stop_quietly();
    monitor_.levels_changed = nullptr;
    monitor_.sources_changed = nullptr;
    monitor_.universes_changed = nullptr;
    monitor_.input_ended = nullptr;
    monitor_.stop();
    if (poll_)
        poll_->stop();
    if (watcher_)
        watcher_->stop();
    watcher_.reset();
}

// For an owner whose channel control still exists. The on_output_gone callback is cleared before
// the driver closes, so this deliberate close is not reported through it.
void OutputConfig::shut_down()
{
    go_quiet();
    control_.on_output_gone = nullptr;
    control_.close_driver();
}

// Returns true only when the text in `universe` was changed. Nothing is applied here; that is left
// to the caller.
bool OutputConfig::on_artnet_entry_chosen()
{
    const std::optional<int> only = nodes_.single_universe(artnet_ip);
    if (!only || universe == QString::number(*only))
        return false;
    universe = QString::number(*only);
    return true;
}

// Starts afresh on each call: the old driver and monitor are stopped before the settings are read,
// so a setting that cannot be read leaves no output running. The apply functions and start_monitor
// report trouble by throwing, which ends here as one log line. Polling is updated and `applied`
// runs after a failure too, so listeners hear of either outcome.
void OutputConfig::apply_driver_config()
{
    chosen_missing_ = false;
    control_.close_driver();
    monitor_.stop();
    const bool listen = monitoring && monitor_offered();
    // The monitor of Art-Net runs its own discovery, on the same port.
    nodes_.look(find_nodes && main_category == QLatin1String(MODE_ARTNET) && !listen);
    try {
        // Listening comes before the categories because it replaces the output: while the monitor
        // is on, no driver is made for sending.
        if (listen)
            start_monitor();
        else if (main_category == QLatin1String(MODE_ARTNET))
            apply_artnet();
        else if (main_category == QLatin1String(MODE_USB_DMX))
            apply_usb();
        else if (main_category == QLatin1String(MODE_SACN))
            apply_sacn();
        else if (main_category == QLatin1String(MODE_OLA))
            apply_ola();
    } catch (const std::exception& error) {
        log_((listen ? QStringLiteral("Error starting the monitor: ") : QStringLiteral("Error initializing controller: ")) +
                 error_message(error),
             true);
    }
    update_polling();
    if (applied)
        applied();
}

// "Universes on the network: 1 (Console A), 5 (Console A, Stage Left Node)"
void OutputConfig::say_universes()
{
    // The list is compared with the one last said, so an unchanged list causes neither a callback
    // nor a line. A list that has become empty is still passed to universes_changed, but nothing
    // is logged for it.
    std::vector<AnnouncedUniverse> universes = monitor_.universes();
    if (universes == universes_said_)
        return;
    universes_said_ = universes;
    if (universes_changed)
        universes_changed();
    if (universes.empty())
        return;
    QStringList entries;
    for (const AnnouncedUniverse& announced : universes)
        entries << QStringLiteral("%1 (%2)").arg(announced.universe).arg(announced.by.join(QStringLiteral(", ")));
    log_(QStringLiteral("Universes on the network: ") + entries.join(QStringLiteral(", ")), false);
}

// Writes into the same setting the user would edit, then applies everything again, so the choice
// also holds for sending once monitoring ends.
void OutputConfig::monitor_universe(int number)
{
    (main_category == QLatin1String(MODE_SACN) ? sacn_universe : universe) = QString::number(number);
    apply_driver_config();
}

void OutputConfig::start_monitor()
{
    // Forgets what was said in the previous run, so that the first universes found are logged
    // again even if they are the same.
    universes_said_.clear();
    if (main_category == QLatin1String(MODE_USB_DMX))
        return start_input();
    std::optional<std::uint32_t> via;
    if (main_category == QLatin1String(MODE_ARTNET)) {
        const int number = read_artnet_universe(universe);
        // A card's own broadcast or address names the card; any other target: every card.
        const QString address = artnet_target_address(artnet_ip);
        for (const Ipv4Interface& card : usable_cards(platform_.interfaces.get()))
            if (dotted_ipv4(card.address) == address || dotted_ipv4(directed_broadcast(card)) == address)
                via = card.address;
        monitor_.start(MonitorProtocol::ArtNet, number, via);
    } else {
        const int number = read_sacn_universe(sacn_universe);
        via = read_sacn_target(sacn_target, platform_.interfaces.get()).via;
        monitor_.start(MonitorProtocol::Sacn, number, via);
    }
    const QString protocol = main_category == QLatin1String(MODE_ARTNET) ? QStringLiteral("Art-Net") : QStringLiteral("sACN");
    log_(QStringLiteral("Monitoring %1 universe %2 %3")
             .arg(protocol)
             .arg(monitor_.universe())
             .arg(via ? QStringLiteral("via ") + dotted_ipv4(*via) : QStringLiteral("on every card")),
         false);
    if (monitor_.port_shared())
        log_(QStringLiteral("%1 port %2 is in use by another program: only frames sent to multicast or broadcast "
                            "addresses are seen")
                 .arg(protocol)
                 .arg(main_category == QLatin1String(MODE_ARTNET) ? ARTNET_PORT : SACN_PORT),
             true);
}

void OutputConfig::apply_artnet()
{
    // Both settings are read before the driver is made, so a universe that cannot be read throws
    // before control_ is given anything.
    const QString address = artnet_target_address(artnet_ip);
    const int number = read_artnet_universe(universe);
    auto driver = std::make_unique<ArtNetDriver>(platform_.open_datagram_socket, platform_.resolver, address, number);
    driver->cards = platform_.interfaces;
    // Taken before the move: control_ then owns the driver, and this reference stays good only
    // while it keeps that driver.
    ArtNetDriver& artnet = *driver;
    control_.set_driver(std::move(driver));
    artnet.open(); // a datagram output sends on this thread: it is ours to open here
    const QString enabled = QStringLiteral("Art-Net enabled on %1 (Universe %2)").arg(address).arg(number);
    if (!artnet.target.pending()) {
        log_(enabled, false);
        return;
    }
    // A host name: the line comes when the resolver answers; the window goes on meanwhile.
    artnet.target.on_first_answer = [log = log_, enabled](const QString& error) {
        // Works on copies of the log and the line, because apply_artnet has returned, and its
        // locals are gone, by the time the answer comes.
        if (error.isEmpty())
            log(enabled, false);
        else
            log("Error initializing controller: " + error, true);
    };
}

bool OutputConfig::output_pending() const
{
    // The cast gives null for no driver as well as for a driver of another kind, so both count as
    // not pending.
    const auto* artnet = dynamic_cast<const ArtNetDriver*>(control_.driver());
    return artnet && artnet->target.pending();
}

// Like the other choose functions, fills in all the settings first and applies them once. Text
// that cannot be read shows up as the log line of apply_driver_config, not as an error to the
// caller.
void OutputConfig::choose_artnet(const QString& target, const QString& universe_text)
{
    main_category = MODE_ARTNET;
    artnet_ip = target;
    universe = universe_text;
    apply_driver_config();
}

void OutputConfig::choose_device(const DetectedDevice& given, const QString& driver_mode)
{
    main_category = MODE_USB_DMX;
    DetectedDevice device = given;
    if (device.identity.isEmpty() && device.type == QLatin1String(DEVICE_SERIAL)) {
        // A port named by hand: the interface behind it, if the listing knows the port.
        for (const DetectedDevice& listed : scan_usb_dmx_devices())
            if (listed.port == device.port) {
                // Only the identity and the twin mark are taken over; the label stays as given,
                // since the search below and the selection go by it. A port the listing does not
                // know keeps its empty identity.
                device.identity = listed.identity;
                device.twin = listed.twin;
            }
    }
    const auto known = std::find_if(detected_devices.begin(), detected_devices.end(),
                                    [&](const DetectedDevice& d) { return d.label == device.label; });
    // The label is the key: choosing the same device again replaces its entry, so the list does
    // not grow and a newer identity takes effect.
    if (known == detected_devices.end())
        detected_devices.push_back(device);
    else
        *known = device;
    selected_usb_device = device.label;
    take_mode(device, driver_mode);
    show_usb_settings();
    apply_driver_config();
}

// A running Art-Net driver is given the new number in place, without being closed and opened
// again. With no driver, or one of another kind, the setting simply waits for the next apply.
void OutputConfig::on_universe_change()
{
    if (monitor_active())
        return apply_driver_config(); // the monitor moves to the new universe
    auto* artnet = dynamic_cast<ArtNetDriver*>(control_.driver());
    if (!artnet)
        return;
    try {
        // The text is read before the assignment, so a throw leaves the driver on its present
        // universe.
        artnet->universe = read_artnet_universe(universe);
    } catch (const DMXError&) {
        // A step always leaves a universe of the range in the box; nothing to change otherwise.
    }
}

// --- sACN ------------------------------------------------------------------------------------

QStringList OutputConfig::sacn_targets() const { return sacn_target_list(platform_.interfaces.get()); }

void OutputConfig::apply_sacn()
{
    const int number = read_sacn_universe(sacn_universe);
    const SacnDestination destination = read_sacn_target(sacn_target, platform_.interfaces.get());
    SacnSource source{platform_.source_cid, QString::fromLatin1(SOURCE_PROGRAM)};
    try {
        // If host_name() throws, it does so before anything is appended, so the name is still
        // whole. With a host called "desk" the source name ends in " (desk)".
        if (platform_.host_info)
            source.name += QStringLiteral(" (%1)").arg(platform_.host_info->host_name());
    } catch (const DMXError&) {
        // A host without a name: the program's name alone.
    }
    auto driver = std::make_unique<SacnDriver>(platform_.open_datagram_socket, source, destination, number, sacn_priority);
    SacnDriver& sacn = *driver;
    control_.set_driver(std::move(driver));
    // Opened only after control_ has the driver, so a throw here leaves it with an owner; the
    // enabled line below is then not written.
    sacn.open();
    log_(sacn_enabled_line(sacn), false);
}

// "sACN enabled on multicast 239.255.0.1 via 10.0.0.2 (Universe 1)", "sACN enabled on 10.0.0.5 (Universe 1)"
QString OutputConfig::sacn_enabled_line(const SacnDriver& driver) const
{
    // Destination, address and universe are read from the driver, not the settings, so the line
    // tells what is in use. The priority comes from the setting and is named only when it differs
    // from the default, as in "(Universe 1, Priority 150)".
    const SacnDestination& to = driver.destination();
    QString where = dotted_ipv4(driver.address());
    if (!to.unicast) {
        where = QStringLiteral("multicast ") + where;
        if (to.via)
            where += QStringLiteral(" via ") + dotted_ipv4(*to.via);
    }
    QString universe = QStringLiteral("Universe %1").arg(driver.universe());
    if (sacn_priority != SACN_DEFAULT_PRIORITY)
        universe += QStringLiteral(", Priority %1").arg(sacn_priority);
    return QStringLiteral("sACN enabled on %1 (%2)").arg(where, universe);
}

void OutputConfig::choose_sacn(const QString& target, const QString& universe_text, int priority)
{
    main_category = MODE_SACN;
    sacn_target = target;
    sacn_universe = universe_text;
    sacn_priority = priority;
    apply_driver_config();
}

// The sACN counterpart of on_universe_change, with two additions: the move is logged, and the
// current frame is sent to the new universe.
void OutputConfig::on_sacn_universe_change()
{
    if (monitor_active())
        return apply_driver_config();
    auto* sacn = dynamic_cast<SacnDriver*>(control_.driver());
    if (!sacn)
        return;
    int number = 0;
    try {
        number = read_sacn_universe(sacn_universe);
    } catch (const DMXError&) {
        return; // a step always leaves a number in the box
    }
    // Without this test, a change signal that leaves the number as it was would repeat the log
    // line and the frame.
    if (number == sacn->universe())
        return;
    sacn->set_universe(number);
    log_(sacn_enabled_line(*sacn), false);
    control_.send_current_frame();
}

// --- OLA -------------------------------------------------------------------------------------

void OutputConfig::apply_ola()
{
#ifndef TESTER_DMX_HAS_OLA
    // Caught in apply_driver_config, so choosing OLA in such a build ends in an error line and no
    // output.
    throw DMXError("this build has no OLA support");
#else
    const int number = read_ola_universe(ola_universe);
    auto driver = std::make_unique<OlaDriver>(ola_server, number);
    OlaDriver& ola = *driver;
    // Must come before with_driver, which is given no driver of its own and opens the one control_
    // holds.
    control_.set_driver(std::move(driver));
    // Connecting runs on the output's own thread, within its time limit.
    control_.with_driver([](BaseDMXDriver& opening) { opening.open(); });
    const QString name = ola.universe_name();
    // A universe without a name gets the line without brackets, "OLA enabled on universe 1".
    log_(name.isEmpty() ? QStringLiteral("OLA enabled on universe %1").arg(number)
                        : QStringLiteral("OLA enabled on universe %1 (%2)").arg(number).arg(name),
         false);
#endif
}

void OutputConfig::choose_ola(const QString& universe_text)
{
    main_category = MODE_OLA;
    ola_universe = universe_text;
    apply_driver_config();
}

void OutputConfig::refresh_ola_universes(bool report)
{
    // One flag is enough, because only the newest fetch is answered: a refresh with `report` true,
    // followed before its answer by one with false, ends in a single answer that logs nothing.
    report_ola_ = report;
    ola_lister_.fetch(ola_server);
}

QStringList OutputConfig::ola_entries() const
{
    // Built from the last answer, so the list is empty until a fetch has succeeded, and again
    // after one that failed.
    QStringList entries;
    for (const OlaUniverse& universe : ola_universes_)
        entries << ola_universe_entry(universe);
    return entries;
}
