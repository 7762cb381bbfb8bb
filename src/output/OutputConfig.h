#pragma once
// The operator's output settings as a whole: which kind of output is chosen, one applier for each
// kind (each owns its own settings and says what became of them), and Monitor,
// the other direction, for the kinds that can listen. Applying closes the active output and makes
// the next one through the chosen kind's applier, or starts the monitor in its place.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ArtNetOutput.h"
#include "OlaOutput.h"
#include "OutputKind.h"
#include "OutputOutcome.h"
#include "SacnOutput.h"
#include "UsbOutput.h"
#include "control/ChannelControl.h"
#include "monitor/ArtNetNodes.h"
#include "monitor/Monitor.h"
#include "platform/Platform.h"

class OutputConfig {
public:
    OutputConfig(ChannelControl& control, const Platform& platform, LogSink log);
    ~OutputConfig();
    OutputConfig(const OutputConfig&) = delete;
    OutputConfig& operator=(const OutputConfig&) = delete;

    OutputKind main_category = OutputKind::UsbCom;
    ArtNetOutput& artnet() { return artnet_; }
    SacnOutput& sacn() { return sacn_; }
    OlaOutput& ola() { return ola_; }
    UsbOutput& usb() { return usb_; }
    const UsbOutput& usb() const { return usb_; }

    // What applying an output did goes to `taker` from now on instead of the console (dmxcheck
    // prints its own lines from them).
    void take_outcomes(std::function<void(const OutputOutcome&)> taker) { reports_.outcome = std::move(taker); }

    // The window is going: polling, listening, following interfaces and the output end here, and
    // nothing reports any more. Nothing is sent after it. Idempotent.
    void shut_down();

    // Closes the active driver, builds the next one from the chosen kind's settings, opens it and
    // reports. An Art-Net target given by name reports once the resolver has answered. While
    // monitoring a kind that can listen, the monitor listens in its place.
    void apply_driver_config();

    // The settings of one kind, read (dmxcheck): the kind becomes the chosen one, and applies.
    void choose_artnet(const ArtNetChoice& choice);
    void choose_sacn(const SacnChoice& choice);
    void choose_ola(const OlaChoice& choice);
    // `device` (one a scan found, or one named by hand) with `driver_mode`. A uDMX always takes its
    // own mode.
    void choose_device(const DetectedDevice& device, DriverModeId driver_mode);

    // A universe box was stepped: a live output takes the new number in place (sACN says so and
    // sends at once); a listening monitor moves to it.
    void on_universe_change();
    void on_sacn_universe_change();
    // The active output cannot send yet: its target's name is still being looked up.
    bool output_pending() const;

    // Whether what the operator does reaches the wire now, and if not, why: for the window to show
    // beside the categories, the console's lines aside.
    struct OutputState {
        enum class Kind { Sending, Waiting, NotSending, Monitoring };
        Kind kind = Kind::NotSending;
        QString why; // for Waiting and NotSending
    };
    OutputState output_state() const;

    // Monitor in place of Send, for the Art-Net and sACN categories and an interface whose mode
    // reads input: the tester's own output stops (an sACN stream is terminated), and the chosen
    // universe is listened to, through the card the target names, or every card; or the DMX
    // arriving at the widget's input is read.
    bool monitoring = false;
    // Monitor can be chosen with the settings as they are.
    bool monitor_offered() const;
    // The monitor listens now.
    bool monitor_active() const { return monitor_.active(); }
    Monitor& monitor() { return monitor_; }
    const Monitor& monitor() const { return monitor_; }
    // Runs after every apply, so the widgets can show whether the monitor listens.
    std::function<void()> applied;
    // The universes that sources and nodes announce while the monitor listens, in ascending order;
    // `universes_changed` runs when they change.
    const std::vector<AnnouncedUniverse>& announced_universes() const { return universes_said_; }
    std::function<void()> universes_changed;
    // Where the monitor of the Art-Net or sACN category listens: through the card with this
    // address, or every card (nothing). Until the operator picks, the card the target names (its
    // own address or broadcast), or every card.
    std::optional<std::uint32_t> listen_card() const;
    // The operator's pick; applies.
    void listen_on(std::optional<std::uint32_t> card);
    // The cards the chosen category's monitor can listen through: Art-Net's usable cards, the
    // cards that are up for sACN.
    std::vector<Ipv4Interface> listen_cards() const;
    // Moves the monitor to `number`, an announced universe of the category's protocol: it becomes
    // the category's universe, and applies.
    void monitor_universe(int number);

    // The Art-Net nodes that answer, as target entries ("2.0.0.10 — Stage Left Node (1 at 0:0:0)").
    QStringList artnet_node_entries() const { return nodes_.entries(); }
    // The one universe the node of the target list's `entry` outputs, where it outputs exactly one:
    // choosing the entry brings it into the universe box.
    std::optional<int> node_universe(const QString& entry) const;
    // Runs when the nodes that answer have changed, so the target list can show them.
    std::function<void()> artnet_nodes_changed;
    // Whether Art-Net nodes are looked for while Art-Net is chosen (the window's list shows them).
    bool find_nodes = false;
    // Art-Net's port goes to RDM while `lent` (node discovery pauses: a node answers RDM on the
    // port, and the system hands what comes to one listener of a process only), and comes back.
    void lend_artnet_port(bool lent);

private:
    // Polling, listening and following end, and nothing reports any more.
    void go_quiet();
    // Closes what is active, runs `make` (or starts the monitor in its place), and tells.
    void apply_with(const std::function<void()>& make);
    void start_monitor();
    // An Art-Net output's set goes to the nodes that take its universes (the nodes found so far).
    void route_to_nodes();
    // Says, when it has changed, which universes the sources and nodes on the network announce.
    void say_universes();

    ChannelControl& control_;
    const Platform& platform_;
    OutputReports reports_;
    ArtNetNodes nodes_;
    Monitor monitor_;
    ArtNetOutput artnet_;
    SacnOutput sacn_;
    OlaOutput ola_;
    UsbOutput usb_;
    std::vector<AnnouncedUniverse> universes_said_;
    // The operator's pick of a card to listen through (holding nothing: every card); none yet.
    std::optional<std::optional<std::uint32_t>> listen_chosen_;
    bool artnet_port_lent_ = false;
    // The category the monitor listened for, while Monitor stays chosen.
    std::optional<OutputKind> monitored_kind_;
};
