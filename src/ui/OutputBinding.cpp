#include "OutputBinding.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ConfigPanel.h"
#include "UniverseOverview.h"
#include "Palette.h"
#include "config/ArtNetTargets.h"
#include "config/SacnTargets.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"

// Nodes answer a poll in a burst: the list is rebuilt once it has been quiet this long.
constexpr std::chrono::milliseconds NODES_SETTLE{100};
// How often the output's state beside the categories is looked at again.
constexpr std::chrono::milliseconds OUTPUT_STATE_POLL{500};

OutputBinding::OutputBinding(ConfigPanel& panel, OutputConfig& config, const Platform& platform, Window window)
    : panel_(panel), config_(config), platform_(platform), window_(std::move(window))
{
    for (const OutputKind kind : {OutputKind::UsbCom, OutputKind::ArtNet, OutputKind::Sacn, OutputKind::Ola}) {
        QRadioButton* radio = panel_.radio(kind);
        if (!radio)
            continue;
        connect(radio, &QRadioButton::clicked, this, [this, kind] {
            config_.main_category = kind;
            on_category_change();
        });
    }

    QComboBox* devices = panel_.usb_device_combo;
    connect(devices, &QComboBox::activated, this, [this](int index) { config_.usb().select(std::size_t(index)); });
    connect(panel_.refresh_btn, &QPushButton::clicked, this, [this] { config_.usb().refresh(); });
    QComboBox* modes = panel_.usb_driver_combo;
    connect(modes, &QComboBox::activated, this, [this, modes](int index) {
        if (const DriverMode* mode = driver_mode_of_text(modes->itemText(index)))
            config_.usb().selected_driver = mode->id;
        config_.apply_driver_config();
    });
    config_.usb().settings_changed = [this] { show_usb_settings(); };
    show_usb_settings();

    // Nodes come and go in bursts: the list is rebuilt once the burst is over.
    artnet_targets_timer_ = platform_.clock->timer([this] { show_artnet_targets(); });
    config_.artnet_nodes_changed = [this] { artnet_targets_timer_->start(NODES_SETTLE); };
    config_.find_nodes = true;
    connect(panel_.rec_btn, &QPushButton::clicked, this, [this] { toggle_recording(); });
    connect(panel_.send_radio, &QRadioButton::clicked, this, [this] { window_.set_monitoring(false); });
    connect(panel_.monitor_radio, &QRadioButton::clicked, this, [this] { window_.set_monitoring(true); });
    config_.applied = [this] {
        window_.show_monitoring();
        show_output_state();
    };
    output_state_timer_ = platform_.clock->timer([this] { show_output_state(); });
    output_state_timer_->start_repeating(OUTPUT_STATE_POLL);
    // Levels received come in bursts of datagrams: shown once the burst has been read.
    levels_received_timer_.setSingleShot(true);
    levels_received_timer_.setInterval(0);
    levels_received_timer_.callOnTimeout(this, [this] { window_.show_levels(); });
    Monitor& monitor = config_.monitor();
    monitor.levels_changed = [this] {
        if (!levels_received_timer_.isActive())
            levels_received_timer_.start();
    };
    // Sources come and go in bursts too (a flood of new senders): listed once the burst is read.
    sources_burst_timer_.setSingleShot(true);
    sources_burst_timer_.setInterval(0);
    sources_burst_timer_.callOnTimeout(this, [this] { show_sources(); });
    monitor.sources_changed = [this] {
        if (!sources_burst_timer_.isActive())
            sources_burst_timer_.start();
    };
    sources_timer_ = platform_.clock->timer([this] { show_sources(); });
    config_.universes_changed = [this] { show_live_universes(); };
    panel_.on_address_return = [this] { config_.apply_driver_config(); };
    panel_.on_sacn_target_return = [this] { config_.apply_driver_config(); };
    panel_.on_ola_universe_return = [this] { config_.apply_driver_config(); };
    config_.ola().universes_changed = [this] {
        show_ola_universes();
        // Refreshed once the daemon is back, an OLA output that could not open opens as it did when
        // it was first chosen (the daemon's first universe, where none was typed).
        if (std::exchange(ola_refresh_asked_, false) && config_.main_category == OutputKind::Ola && !config_.monitoring &&
            !config_.ola().entries().isEmpty() && config_.output_state().kind == OutputConfig::OutputState::Kind::NotSending)
            config_.apply_driver_config();
    };
    panel_.on_network_rows_built = [this] { bind_network_rows(); };

    update_control_states();
}

void OutputBinding::stop()
{
    output_state_timer_->stop();
    artnet_targets_timer_->stop();
    levels_received_timer_.stop();
    sources_timer_->stop();
    sources_burst_timer_.stop();
}

// The rows' fields show the settings as they are, and from now on the settings are what the fields
// read whenever they are used.
void OutputBinding::bind_network_rows()
{
    ArtNetOutput& artnet = config_.artnet();
    QComboBox* artnet_targets = panel_.artnet_combo;
    UniverseSpinBox* artnet_universes = panel_.universe_spin;
    artnet_targets->setEditText(artnet.settings.target);
    artnet_universes->lineEdit()->setText(QString::number(artnet.settings.universe));
    artnet.typed = ArtNetOutput::reading([artnet_targets] { return artnet_targets->currentText(); },
                                         [artnet_universes] { return artnet_universes->lineEdit()->text(); });
    show_artnet_targets();
    // A node's entry brings the node's one universe with it, before the apply that follows (a
    // choice's slots run in the order they were connected).
    connect(artnet_targets, &QComboBox::activated, this, [this, artnet_targets, artnet_universes] {
        if (const std::optional<int> only = config_.node_universe(artnet_targets->currentText()))
            artnet_universes->lineEdit()->setText(QString::number(*only));
    });
    connect(artnet_targets, &QComboBox::activated, this, [this] { config_.apply_driver_config(); });
    artnet_universes->on_step = [this] { window_.universe_stepped(); };
    // Return in a universe box applies what it holds, as Return in the target field does.
    artnet_universes->on_return = [this] { config_.apply_driver_config(); };

    SacnOutput& sacn = config_.sacn();
    QComboBox* sacn_targets = panel_.sacn_combo;
    UniverseSpinBox* sacn_universes = panel_.sacn_universe_spin;
    sacn_targets->setEditText(sacn_target_text(sacn.settings.destination));
    sacn_universes->lineEdit()->setText(QString::number(sacn.settings.universe));
    sacn.typed = sacn.reading([sacn_targets] { return sacn_targets->currentText(); },
                              [sacn_universes] { return sacn_universes->lineEdit()->text(); });
    // The sACN targets list the machine's interfaces as they are when the category is chosen.
    connect(sacn_targets, &QComboBox::activated, this, [this] { config_.apply_driver_config(); });
    sacn_universes->on_step = [this] { config_.on_sacn_universe_change(); };
    sacn_universes->on_return = [this] { config_.apply_driver_config(); };

    if (QComboBox* ola = panel_.ola_combo) {
        OlaOutput& daemon = config_.ola();
        ola->setEditText(daemon.settings.universe ? QString::number(*daemon.settings.universe) : QString());
        daemon.typed_universe = OlaOutput::reading([ola] { return ola->currentText(); });
        daemon.took_universe = [ola](int taken) { ola->setEditText(QString::number(taken)); };
        connect(ola, &QComboBox::activated, this, [this] { config_.apply_driver_config(); });
        connect(panel_.ola_refresh_btn, &QPushButton::clicked, this, [this] {
            ola_refresh_asked_ = true;
            config_.ola().refresh_universes();
        });
    }
    // A card picked to listen through: the monitor listens there.
    for (QComboBox* list : {panel_.artnet_row.listen, panel_.sacn_row.listen}) {
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            const QVariant card = list->itemData(index);
            config_.listen_on(card.isValid() ? std::optional<std::uint32_t>(card.toUInt()) : std::nullopt);
        });
    }
    // A universe picked from those announced: the monitor moves there.
    for (auto [list, box] : {std::pair{panel_.artnet_row.live, panel_.universe_spin},
                             std::pair{panel_.sacn_row.live, panel_.sacn_universe_spin}}) {
        connect(list, &QComboBox::activated, this, [this, list, box](int index) {
            const int number = list->itemData(index).toInt();
            box->lineEdit()->setText(QString::number(number));
            config_.monitor_universe(number);
        });
    }
    show_live_universes();
}

void OutputBinding::update_control_states()
{
    panel_.show_chosen(config_.main_category);
    panel_.show_category(config_.main_category);
    panel_.show_mode(config_.monitor_offered(), config_.monitoring);
}

void OutputBinding::on_category_change()
{
    update_control_states(); // builds the row of a category shown first
    if (config_.main_category == OutputKind::Sacn)
        show_sacn_targets();
    if (config_.main_category == OutputKind::Ola)
        config_.ola().refresh_universes(false);
    config_.apply_driver_config();
}

namespace {

// Offers `entries` in a target list, keeping what its field holds; nothing before the row is built.
void offer(QComboBox* targets, const QStringList& entries, const QString& typed)
{
    if (!targets)
        return;
    const QSignalBlocker quiet(targets);
    targets->clear();
    targets->addItems(entries);
    targets->setEditText(typed);
    ConfigPanel::fit_popup(targets);
}

} // namespace

void OutputBinding::show_artnet_targets()
{
    if (panel_.artnet_combo)
        offer(panel_.artnet_combo, ::get_local_ips(platform_.interfaces.get()) + config_.artnet_node_entries(),
              panel_.artnet_combo->currentText());
}

void OutputBinding::show_sacn_targets()
{
    if (panel_.sacn_combo)
        offer(panel_.sacn_combo, config_.sacn().targets(), panel_.sacn_combo->currentText());
}

void OutputBinding::show_usb_settings()
{
    panel_.show_usb_settings(config_.usb());
    panel_.show_mode(config_.monitor_offered(), config_.monitoring);
}

// "5 — Console A, Stage Left Node" for each universe announced on the network, the one monitored
// shown; the list only while the category's monitor listens and something is announced.
void OutputBinding::show_live_universes()
{
    if (!panel_.network_rows_built())
        return;
    const bool sacn = config_.main_category == OutputKind::Sacn;
    const bool artnet = config_.main_category == OutputKind::ArtNet;
    const bool listening = config_.monitor_active() && (sacn || artnet);
    const std::vector<AnnouncedUniverse>& announced = config_.announced_universes();
    for (auto [list, frame, mine] : {std::tuple{panel_.artnet_row.live, panel_.artnet_row.live_frame, artnet},
                                     std::tuple{panel_.sacn_row.live, panel_.sacn_row.live_frame, sacn}}) {
        const bool shown = listening && mine && !announced.empty();
        frame->setVisible(shown);
        if (!shown)
            continue;
        list->clear();
        for (const AnnouncedUniverse& universe : announced)
            list->addItem(QStringLiteral("%1 \u2014 %2").arg(universe.universe).arg(universe.by.join(QStringLiteral(", "))),
                          universe.universe);
        list->setCurrentIndex(list->findData(config_.monitor().universe()));
        ConfigPanel::fit_popup(list);
    }
}

void OutputBinding::show_sources()
{
    const bool listening = config_.monitor_active();
    if (listening != sources_timer_->active())
        listening ? sources_timer_->start_repeating(MONITOR_TICK) : sources_timer_->stop();
    const bool set = listening && config_.monitor().monitored().size() > 1;
    panel_.show_universe_overview(set);
    // Another set listened to, or none: the comparison is over, and its outlines go.
    const auto listened = [this](const auto& kept) { return config_.monitor().monitored().contains(kept.first); };
    if (compared_ && (!set || !std::all_of(compared_->universes.begin(), compared_->universes.end(), listened)))
        compared_.reset();
    show_compared();
    if (!listening)
        return;
    if (set)
        universe_overview().show_monitor(config_.monitor(), platform_.clock->now(), compared_ ? &*compared_ : nullptr);
    const QString text = monitor_source_lines(config_.monitor(), platform_.clock->now()).join(QLatin1Char('\n'));
    if (panel_.sources_label->text() != text)
        panel_.sources_label->setText(text);
}

UniverseOverview& OutputBinding::universe_overview()
{
    if (panel_.universe_overview)
        return *panel_.universe_overview;
    UniverseOverview& overview = *panel_.build_universe_overview();
    // A universe picked on the overview: the faders, the channel overview and the sources show it.
    overview.on_pick = [this](int universe) { config_.monitor().show_universe(universe); };
    overview.on_rows_in_view = [this] {
        if (config_.monitor_active() && config_.monitor().monitored().size() > 1)
            panel_.universe_overview->show_monitor(config_.monitor(), platform_.clock->now(), compared_ ? &*compared_ : nullptr);
    };
    connect(panel_.snapshot_btn, &QPushButton::clicked, this, [this] { take_snapshot(); });
    connect(panel_.compare_btn, &QPushButton::clicked, this, [this] { compare_snapshot(); });
    panel_.show_universe_overview(true);
    return overview;
}

void OutputBinding::take_snapshot()
{
    const QString path = window_.ask_snapshot_file ? window_.ask_snapshot_file(true) : QString();
    if (path.isEmpty())
        return;
    const Snapshot taken = snapshot_of(config_.monitor(), QDateTime::currentDateTimeUtc());
    try {
        write_snapshot_file(taken, path);
    } catch (const DMXError& error) {
        window_.log(QStringLiteral("Error saving the snapshot: ") + error.message(), true);
        return;
    }
    window_.log(QStringLiteral("Snapshot of %1 saved to %2 (%3 of %4 sent)")
                    .arg(config_.monitor().monitored().words(), path)
                    .arg(taken.sent())
                    .arg(taken.universes.size()),
                false);
}

void OutputBinding::compare_snapshot()
{
    const QString path = window_.ask_snapshot_file ? window_.ask_snapshot_file(false) : QString();
    if (path.isEmpty())
        return;
    Snapshot kept;
    try {
        kept = read_snapshot_file(path);
    } catch (const DMXError& error) {
        window_.log(QStringLiteral("Error reading the snapshot: ") + error.message(), true);
        return;
    }
    // The universes of the snapshot that are listened to, beside what is live on them.
    const Snapshot live = snapshot_of(config_.monitor(), QDateTime::currentDateTimeUtc());
    kept = kept.on_universes_of(live);
    const QStringList differences = differences_from_live(live, kept);
    window_.log(QStringLiteral("Compared with %1: %2").arg(path, differences.isEmpty() ? QStringLiteral("matches live")
                                                                                            : QStringLiteral("%1 difference(s)").arg(differences.size())),
                false);
    constexpr int SAID = 8; // the rest are on the overview
    for (int i = 0; i < differences.size() && i < SAID; ++i)
        window_.log(differences[i], true);
    if (differences.size() > SAID)
        window_.log(QStringLiteral("… and %1 more").arg(differences.size() - SAID), true);
    compared_ = std::move(kept);
    show_sources();
}

void OutputBinding::show_compared()
{
    if (!window_.outline)
        return;
    window_.outline(compared_ ? channels_differing(config_.monitor(), *compared_, config_.monitor().universe())
                              : std::array<bool, CHANNELS>{});
}

void OutputBinding::toggle_recording()
{
    if (recording_) {
        recording_->stop(platform_.clock->now());
        return follow_recording();
    }
    const QString path = config_.monitor_active() && window_.ask_capture_file ? window_.ask_capture_file() : QString();
    if (path.isEmpty() || !config_.monitor_active()) {
        panel_.rec_btn->setChecked(false);
        return;
    }
    try {
        recording_ = std::make_unique<MonitorRecording>(
            config_.monitor(), open_capture_file(path), path, QStringLiteral("ZELQO DMX Tester ") + QLatin1String(TESTER_DMX_VERSION),
            platform_.source_cid ? platform_.source_cid() : SacnCid{}, QDateTime::currentDateTimeUtc(), platform_.clock->now());
    } catch (const DMXError& error) {
        window_.log(QStringLiteral("Error recording: ") + error.message(), true);
        panel_.rec_btn->setChecked(false);
        return;
    }
    window_.log(recording_->start_line(), false);
    panel_.rec_btn->setChecked(true);
    show_output_state();
}

void OutputBinding::follow_recording()
{
    if (!recording_)
        return;
    const auto now = platform_.clock->now();
    recording_->write_if_due(now);
    if (const std::optional<QString> failure = recording_->failure())
        window_.log(QStringLiteral("Error recording: ") + *failure, true);
    else if (recording_->stopped())
        window_.log(recording_->end_line(now), false);
    else
        return;
    recording_.reset();
    panel_.rec_btn->setChecked(false);
}

void OutputBinding::show_output_state()
{
    QLabel* label = panel_.output_state_label;
    if (!label)
        return;
    follow_recording();
    using Kind = OutputConfig::OutputState::Kind;
    const OutputConfig::OutputState state = config_.output_state();
    panel_.rec_btn->setVisible(state.kind == Kind::Monitoring);
    panel_.play_btn->setVisible(state.kind != Kind::Monitoring);
    panel_.check_btn->setVisible(state.kind != Kind::Monitoring);
    QString text;
    const char* colour = TEXT_MUTED;
    switch (state.kind) {
    case Kind::Sending:
        text = QStringLiteral("\u25CF Sending");
        colour = ACCENT_GREEN;
        break;
    case Kind::Waiting:
        text = QStringLiteral("\u25CF Waiting: ") + state.why;
        break;
    case Kind::NotSending:
        text = QStringLiteral("\u25CF Not sending: ") + state.why;
        colour = ACCENT_RED;
        break;
    case Kind::Monitoring:
        text = QStringLiteral("\u25CF Monitoring: nothing is sent");
        colour = ACCENT_RECEIVED;
        if (recording_) {
            text = QStringLiteral("\u25CF REC ") + recording_->figures_text(platform_.clock->now()) + QStringLiteral(" \u2192 ") +
                   QFileInfo(recording_->path()).fileName();
            colour = ACCENT_RED;
        }
        break;
    }
    // Cut to the room the row leaves it now (looked at again at each poll, so a resize counts).
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(label->width(), 1));
    if (label->text() == shown && label->toolTip() == text)
        return;
    label->setToolTip(text);
    label->setText(shown);
    set_colour(label, QPalette::WindowText, colour);
}

// "Every card", then "eth0 — 10.0.0.2" for each card the category's monitor can listen through.
void OutputBinding::show_listen_cards()
{
    QComboBox* list = config_.main_category == OutputKind::Sacn ? panel_.sacn_row.listen : panel_.artnet_row.listen;
    if (!list)
        return;
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItem(QStringLiteral("Every card"));
    for (const Ipv4Interface& card : config_.listen_cards())
        list->addItem(QStringLiteral("%1 \u2014 %2").arg(card.name, dotted_ipv4(card.address)), card.address);
    const std::optional<std::uint32_t> via = config_.listen_card();
    int shown = via ? list->findData(*via) : 0;
    if (shown < 0) { // a card no longer listed, or not one of this category's
        list->addItem(dotted_ipv4(*via), *via);
        shown = list->count() - 1;
    }
    list->setCurrentIndex(shown);
    ConfigPanel::fit_popup(list);
}

// The daemon's universes as entries; the field shows the universe the settings hold (as typed, or
// the one the output took).
void OutputBinding::show_ola_universes()
{
    QComboBox* list = panel_.ola_combo;
    if (!list)
        return;
    const QString shown = list->currentText(); // filling the list moves the field to its first entry
    list->clear();
    list->addItems(config_.ola().entries());
    list->setEditText(shown);
    ConfigPanel::fit_popup(list);
}
