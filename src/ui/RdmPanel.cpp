/*
 * Finds RDM fixtures on a line, lists them in a table and changes their address, label,
 * personality and identify state. Requests go to the runner as jobs; their answers come back
 * through the mailbox and update fixtures_, the table and the labels. pending_ counts the jobs
 * under way, and above zero it keeps the controls disabled. fixtures_ is keyed by UID with the
 * sub-devices inside each entry, while rows, details_, personalities_ and identifying_ go by
 * target, a UID with a sub-device number. A changed fixture also schedules a new patch.
 */
#include "RdmPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Palette.h"
#include "ReturnKey.h"

namespace {

constexpr std::size_t OVERLAP_LINES = 8;
// The lines of details and patch in view below the controls; more scroll. The controls stay put
// however many there are.
constexpr int NOTE_LINES = 9;

// The sub-device of a row, beside its UID (Qt::UserRole).
constexpr int SUB_DEVICE_ROLE = Qt::UserRole + 1;

// HEADERS and the cells in show_row follow this order, so a new column goes into all three at the
// same place. COLUMNS stays last, as the count that sizes the table.
enum Column { UID, LABEL, MODEL, MANUFACTURER, CATEGORY, ADDRESS, FOOTPRINT, PERSONALITY, COLUMNS };
const char* const HEADERS[] = {"UID", "Label", "Model", "Manufacturer", "Category", "Address", "Footprint", "Personality"};

QString address_text(const RdmFixture& fixture)
{
    if (!fixture.info || fixture.info->start_address == RDM_NO_ADDRESS)
        return QStringLiteral("none");
    return QString::number(fixture.info->start_address);
}

QString personality_text(const RdmFixture& fixture)
{
    if (!fixture.info)
        return {};
    QString text = QStringLiteral("%1 of %2").arg(fixture.info->personality).arg(fixture.info->personalities);
    if (fixture.personality && !fixture.personality->description.isEmpty())
        text += QStringLiteral(" (%1)").arg(fixture.personality->description);
    return text;
}

} // namespace

// An empty `open` means there is no line: `line` then carries the text shown in red, line_ stays
// empty and no runner is made, which keeps the controls disabled. `open` is moved into the runner
// near the end, so tests of it must come before that.
RdmPanel::RdmPanel(const QString& line, RdmRunner::Opener open, LogSink log, QWidget* parent)
    : QDialog(parent), log_(std::move(log)), line_(open ? line : QString())
{
    setWindowTitle(open ? QStringLiteral("RDM — %1").arg(line) : QStringLiteral("RDM — no line"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    colour_dialog(this);
    resize(900, 480);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ui_.discover_btn = make_dialog_button(QStringLiteral("DISCOVER"), this);
    ui_.recheck_btn = make_dialog_button(QStringLiteral("RE-CHECK"), this);
    ui_.status_label = make_label(open ? QStringLiteral("Discover to find the fixtures on %1").arg(line) : line, ui_font(9),
                                  open ? TEXT_MUTED : ACCENT_RED, this);
    ui_.status_label->setWordWrap(true);
    top->addWidget(ui_.discover_btn);
    top->addWidget(ui_.recheck_btn);
    top->addWidget(ui_.status_label, 1);
    layout->addLayout(top);

    ui_.table = new QTableWidget(0, COLUMNS, this);
    for (int column = 0; column < COLUMNS; ++column)
        ui_.table->setHorizontalHeaderItem(column, new QTableWidgetItem(QLatin1String(HEADERS[column])));
    ui_.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.table->setSelectionMode(QAbstractItemView::SingleSelection);
    ui_.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_.table->verticalHeader()->hide();
    ui_.table->horizontalHeader()->setStretchLastSection(true);
    ui_.table->setFont(mono_font(9));
    layout->addWidget(ui_.table, 1);

    auto* controls = new QHBoxLayout;
    ui_.identify_btn = make_dialog_button(QStringLiteral("IDENTIFY"), this);
    ui_.identify_btn->setCheckable(true);
    ui_.address_box = new QSpinBox(this);
    ui_.address_box->setRange(1, CHANNELS);
    ui_.address_btn = make_dialog_button(QStringLiteral("SET ADDRESS"), this);
    ui_.label_edit = new QLineEdit(this);
    ui_.label_edit->setMaxLength(int(RDM_MAX_LABEL));
    ui_.label_btn = make_dialog_button(QStringLiteral("SET LABEL"), this);
    ui_.personality_box = new QComboBox(this);
    ui_.personality_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui_.personality_btn = make_dialog_button(QStringLiteral("SET PERSONALITY"), this);
    controls->addWidget(ui_.identify_btn);
    controls->addSpacing(12);
    controls->addWidget(ui_.address_box);
    controls->addWidget(ui_.address_btn);
    controls->addSpacing(12);
    controls->addWidget(ui_.label_edit, 1);
    controls->addWidget(ui_.label_btn);
    controls->addSpacing(12);
    controls->addWidget(ui_.personality_box);
    controls->addWidget(ui_.personality_btn);
    layout->addLayout(controls);

    // Below the controls, in an area of its own height: the chosen fixture in full, then the patch.
    auto* notes = new QWidget;
    auto* notes_layout = new QVBoxLayout(notes);
    notes_layout->setContentsMargins(0, 0, 0, 0);
    ui_.details_label = make_label(QString(), ui_font(9), TEXT_MAIN, notes);
    ui_.details_label->setWordWrap(true);
    ui_.details_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_layout->addWidget(ui_.details_label);
    ui_.patch_label = make_label(QString(), ui_font(9, true), TEXT_MUTED, notes);
    ui_.patch_label->setWordWrap(true);
    notes_layout->addWidget(ui_.patch_label);
    notes_layout->addStretch(1);
    auto* notes_area = new QScrollArea(this);
    notes_area->setWidget(notes);
    notes_area->setWidgetResizable(true);
    notes_area->setFrameShape(QFrame::NoFrame);
    notes_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes_area->setFixedHeight(NOTE_LINES * ui_.details_label->fontMetrics().lineSpacing());
    notes_area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns on the widget's own background filling, so it is switched off
    // after that call; done before, it would come back.
    notes->setAutoFillBackground(false);
    layout->addWidget(notes_area);

    connect(ui_.discover_btn, &QPushButton::clicked, this, [this] { discover(true); });
    connect(ui_.recheck_btn, &QPushButton::clicked, this, [this] { discover(false); });
    // The row is shown from what is already known, then the fixture is asked for the rest. The
    // signal also comes when the current cell moves along one row, which asks again.
    connect(ui_.table, &QTableWidget::currentCellChanged, this, [this] {
        show_chosen();
        if (const auto target = chosen())
            read_details(*target);
    });
    // Identify goes to the runner directly, not through run, so it counts itself in pending_ and
    // calls finished. The button is enabled only with a runner, so runner_ is not null here.
    // Another row may be chosen before the answer comes, so the state is kept for the target
    // asked.
    connect(ui_.identify_btn, &QPushButton::clicked, this, [this](bool on) {
        const auto target = chosen();
        if (!target)
            return;
        ++pending_;
        set_controls_enabled();
        runner_->identify(*target, on, [this, target = *target, on] {
            if (on)
                identifying_.insert(target);
            else
                identifying_.erase(target);
            if (chosen() == target)
                show_identify(on);
            log_(QStringLiteral("RDM: %1 identify %2").arg(target.text(), on ? QStringLiteral("on") : QStringLiteral("off")), false);
            finished();
        });
    });
    // The value is copied at the click, since the box may be rewritten before the job runs. If 100
    // is asked and set_address returns 1, the pair is "DMX start address 1" and false, which
    // set_chosen logs as an error.
    connect(ui_.address_btn, &QPushButton::clicked, this, [this] {
        const int address = ui_.address_box->value();
        set_chosen([address](RdmSession& session, RdmTarget target) {
            const int now = session.set_address(target.uid, address, target.sub_device);
            return std::make_pair(QStringLiteral("DMX start address %1").arg(now), now == address);
        });
    });
    connect(ui_.label_btn, &QPushButton::clicked, this, [this] {
        const QString label = ui_.label_edit->text();
        set_chosen([label](RdmSession& session, RdmTarget target) {
            const QString now = session.set_label(target.uid, label, target.sub_device);
            return std::make_pair(QStringLiteral("label \"%1\"").arg(now), now == label);
        });
    });
    connect(ui_.personality_btn, &QPushButton::clicked, this, [this] {
        const int personality = ui_.personality_box->currentData().toInt();
        if (personality < 1)
            return;
        set_chosen([personality](RdmSession& session, RdmTarget target) {
            const int now = session.set_personality(target.uid, personality, target.sub_device);
            return std::make_pair(QStringLiteral("personality %1").arg(now), now == personality);
        });
    });

    if (open)
        runner_ = std::make_unique<RdmRunner>(std::move(open), mailbox_.address(), [this](const QString& message) {
            pending_ = 0; // the line did not open: nothing more runs on it
            take_failure(message);
            set_controls_enabled();
        });
    ReturnKey::press_buttons_in(this);
    ReturnKey::applies(ui_.address_box, ui_.address_btn);
    ReturnKey::applies(ui_.label_edit, ui_.label_btn);
    ReturnKey::applies(ui_.personality_box, ui_.personality_btn);
    set_controls_enabled();
}

RdmPanel::~RdmPanel()
{
    // The lambdas posted back capture this, so the mailbox closes before anything they would touch
    // goes.
    mailbox_.close();
    // Identify goes off where it was switched on, then the line closes: the console's last word on
    // each fixture is that.
    for (const RdmTarget target : identifying_)
        log_(QStringLiteral("RDM: %1 identify off").arg(target.text()), false);
    runner_.reset();
}

// With no current row the row is -1 and item() gives null, as it does for a row just inserted that
// has no cells yet; both count as no choice.
std::optional<RdmTarget> RdmPanel::chosen() const
{
    if (!ui_.table->item(ui_.table->currentRow(), UID))
        return std::nullopt;
    return row_target(ui_.table->currentRow());
}

RdmTarget RdmPanel::row_target(int row) const
{
    const QTableWidgetItem* item = ui_.table->item(row, UID);
    return {RdmUid::from_value(item->data(Qt::UserRole).toULongLong()), std::uint16_t(item->data(SUB_DEVICE_ROLE).toUInt())};
}

// The first row whose target is not less than the one given: where it stands, or where it has to
// be inserted. This needs rows in ascending order, which show_row keeps by inserting here. With
// rows for targets 10, 20 and 30, a target of 20 gives row 1, 25 gives row 2 and 40 gives row 3,
// one past the end.
int RdmPanel::row_at(RdmTarget target) const
{
    int row = 0;
    while (row < ui_.table->rowCount() && row_target(row) < target)
        ++row;
    return row;
}

// Sub-device 0 is the fixture itself; other numbers are looked up inside its entry. The pointer
// goes into fixtures_, so it holds only until that entry is replaced or erased and must not be
// kept for a job.
const RdmFixture* RdmPanel::fixture_of(RdmTarget target) const
{
    const auto found = fixtures_.find(target.uid);
    if (found == fixtures_.end())
        return nullptr;
    if (target.sub_device == 0)
        return &found->second;
    for (const RdmFixture& sub : found->second.sub_devices)
        if (sub.sub_device == target.sub_device)
            return &sub;
    return nullptr;
}

// Hands a job to the runner with the counting and error reporting around it. Job and address are
// copied into the lambda, which may run after this method has returned. A DMXError is posted as a
// failure, and finished is posted last either way; without it pending_ would stay up and the
// controls disabled.
void RdmPanel::run(const std::function<void(RdmSession&, const Mailbox::Address&)>& job)
{
    if (!runner_)
        return; // no line to ask
    ++pending_;
    set_controls_enabled();
    const Mailbox::Address back = mailbox_.address();
    runner_->run([this, job, back](RdmSession& session) {
        try {
            job(session, back);
        } catch (const DMXError& error) {
            back.post([this, message = error.message()] { take_failure(message); });
        }
        back.post([this] { finished(); });
    });
}

// Runs one change on the chosen fixture and reads it back, so the table shows what it holds and
// not what was asked. The target is fixed at the click, so choosing another row meanwhile does not
// redirect the change. If the setter throws, the read is skipped.
void RdmPanel::set_chosen(const std::function<std::pair<QString, bool>(RdmSession&, RdmTarget)>& set)
{
    const auto target = chosen();
    if (!target)
        return;
    run([this, set, target = *target](RdmSession& session, const Mailbox::Address& back) {
        const auto [said, as_asked] = set(session, target);
        const RdmFixture fixture = session.read(target.uid, target.sub_device);
        back.post([this, target, said, as_asked, fixture] {
            // Read back otherwise than asked: the fixture kept its own idea, in red.
            const QString line = QStringLiteral("%1 %2").arg(target.text(), said);
            log_(QStringLiteral("RDM: ") + line, !as_asked);
            ui_.status_label->setText(line); // a refusal said before is no longer the last word
            take(fixture);
        });
    });
}

void RdmPanel::finished()
{
    // A line that fails to open sets the count to zero while jobs may still report their end; the
    // floor keeps it from going negative, where the controls would stay disabled.
    pending_ = std::max(0, pending_ - 1);
    if (const auto target = chosen())
        show_identify(identifying_.contains(*target)); // as the fixture was left, refused or not
    set_controls_enabled();
}

// Answers in two steps: the list of UIDs first, which drops the fixtures that are gone, then each
// fixture as soon as it is read, so the table fills while the job goes on. A fixture still on the
// line keeps its old row until its new reading arrives.
void RdmPanel::discover(bool full)
{
    ui_.status_label->setText(full ? QStringLiteral("Discovering…") : QStringLiteral("Re-checking…"));
    run([this, full](RdmSession& session, const Mailbox::Address& back) {
        const std::vector<RdmUid> uids = session.discover(full);
        back.post([this, uids, name = session.transport().name()] {
            // What is no longer on the line goes from the list, and its rows with it.
            for (auto it = fixtures_.begin(); it != fixtures_.end();)
                it = std::find(uids.begin(), uids.end(), it->first) == uids.end() ? fixtures_.erase(it) : std::next(it);
            // From the last row up, so that a removal does not move the rows still to be looked
            // at. fixtures_ is pruned before this, as it decides which rows stay.
            for (int row = ui_.table->rowCount() - 1; row >= 0; --row)
                if (!fixtures_.contains(row_target(row).uid))
                    ui_.table->removeRow(row);
            ui_.status_label->setText(QStringLiteral("%1 fixture(s) on %2").arg(uids.size()).arg(name));
            log_(QStringLiteral("RDM: %1 fixture(s) found on %2").arg(uids.size()).arg(name), false);
            schedule_patch();
        });
        for (const RdmUid uid : uids) {
            try {
                const RdmFixture fixture = session.read(uid);
                back.post([this, fixture] { take(fixture); });
            } catch (const RdmFailure& failure) {
                back.post([this, message = failure.message()] { take_failure(message); });
            }
        }
    });
}

// Fills the table with fixtures found earlier, without a new discovery. The status says so, since
// they may have changed or gone. Without a runner nothing is shown and the red text about the line
// stays.
void RdmPanel::show_found_before(const std::map<RdmUid, RdmFixture>& fixtures)
{
    if (!runner_ || fixtures.empty())
        return;
    for (const auto& [uid, fixture] : fixtures)
        take(fixture);
    ui_.status_label->setText(QStringLiteral("%1 fixture(s) found on %2 before: DISCOVER or RE-CHECK for the line as it is now")
                                  .arg(fixtures.size())
                                  .arg(line_));
}

// A root device replaces its whole entry, sub-devices included; a sub-device alone replaces only
// its own place, and is not stored if its root or its number is unknown.
void RdmPanel::take(const RdmFixture& fixture)
{
    if (fixture.sub_device == 0) {
        fixtures_[fixture.uid] = fixture;
        show_fixture_rows(fixture);
    } else if (const auto root = fixtures_.find(fixture.uid); root != fixtures_.end()) {
        // A sub-device read back alone takes its place in its fixture.
        for (RdmFixture& sub : root->second.sub_devices)
            if (sub.sub_device == fixture.sub_device) {
                sub = fixture;
                sub.take_names_of(root->second);
                show_row(sub);
            }
    }
    schedule_patch();
    // Compared by UID alone: a new reading of the root also brings the sub-device that may be the
    // chosen one.
    if (chosen() && chosen()->uid == fixture.uid)
        show_chosen();
}

void RdmPanel::take_failure(const QString& message)
{
    log_(QStringLiteral("RDM: ") + message, true);
    ui_.status_label->setText(message);
}

// fixtures_ must already hold the new reading, since fixture_of looks there. A fixture that had
// sub-devices 1 to 4 and now has 1 and 2 loses the rows of 3 and 4.
void RdmPanel::show_fixture_rows(const RdmFixture& fixture)
{
    show_row(fixture);
    // Sub-devices no longer counted lose their rows.
    for (int row = ui_.table->rowCount() - 1; row >= 0; --row) {
        const RdmTarget target = row_target(row);
        if (target.uid == fixture.uid && target.sub_device != 0 && !fixture_of(target))
            ui_.table->removeRow(row);
    }
    for (const RdmFixture& sub : fixture.sub_devices)
        show_row(sub);
}

void RdmPanel::show_row(const RdmFixture& fixture)
{
    const int row = row_at(fixture.target());
    // The count is tested first, since a row past the end has no item for row_target to read. A
    // row that exists already gets new text only, so its place and selection stay.
    if (row == ui_.table->rowCount() || row_target(row) != fixture.target()) {
        ui_.table->insertRow(row);
        for (int column = 0; column < COLUMNS; ++column)
            ui_.table->setItem(row, column, new QTableWidgetItem);
        ui_.table->item(row, UID)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(fixture.uid.value()));
        ui_.table->item(row, UID)->setData(SUB_DEVICE_ROLE, uint(fixture.sub_device));
    }
    const QString cells[COLUMNS] = {fixture.target_text(),
                                    fixture.label,
                                    fixture.model,
                                    fixture.manufacturer,
                                    fixture.info ? rdm_category_text(fixture.info->category) : QString(),
                                    address_text(fixture),
                                    fixture.info ? QString::number(fixture.info->footprint) : QString(),
                                    personality_text(fixture)};
    for (int column = 0; column < COLUMNS; ++column)
        ui_.table->item(row, column)->setText(cells[column]);
    ui_.table->resizeColumnToContents(UID); // every UID whole: they differ at their end
}

// Fills the text and the controls for the chosen row from what is stored, without asking the
// fixture, so it can follow any change. Text typed in the label box but not sent is overwritten.
void RdmPanel::show_chosen()
{
    const auto target = chosen();
    const RdmFixture* found = target ? fixture_of(*target) : nullptr;
    set_controls_enabled();
    if (!found) {
        ui_.details_label->clear();
        return;
    }
    const RdmFixture& fixture = *found;
    QStringList lines{QStringLiteral("%1 — %2 %3").arg(fixture.target_text(), fixture.manufacturer, fixture.model).trimmed()};
    if (fixture.info)
        lines << QStringLiteral("Software %1%2 · %3 sub-device(s) · %4 sensor(s)")
                     .arg(fixture.info->software_version)
                     .arg(fixture.software.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fixture.software))
                     .arg(fixture.info->sub_devices)
                     .arg(fixture.info->sensors);
    if (const auto details = details_.find(fixture.target()); details != details_.end() && !details->second.isEmpty())
        lines << details->second;
    ui_.details_label->setText(lines.join(QLatin1Char('\n')));
    show_identify(identifying_.contains(fixture.target()));
    // A fixture that takes no slots has no address to show, nor one to set.
    // ("none" stands at the box's minimum, so only while there is no address: address 1 reads 1.)
    const std::optional<int> address = fixture.address();
    ui_.address_box->setSpecialValueText(address ? QString() : QStringLiteral("none"));
    // The minimum drops to 0 before the value is set: with it still at 1, the spin box would turn
    // 0 into 1 and show an address.
    ui_.address_box->setMinimum(address ? 1 : 0);
    ui_.address_box->setValue(address.value_or(0));
    ui_.label_edit->setText(fixture.label);
    show_personalities(fixture);
}

// setChecked does not emit clicked, so showing a state sends no request to the fixture.
void RdmPanel::show_identify(bool on)
{
    ui_.identify_btn->setChecked(on);
    ui_.identify_btn->setText(on ? QStringLiteral("IDENTIFY ON") : QStringLiteral("IDENTIFY"));
    set_button_colours(ui_.identify_btn, on ? ACCENT_RED : ACCENT_GREEN);
}

// Names come from personalities_ where read_details has filled it; until then only the personality
// that came with the fixture can have one. The number goes in as item data, which SET PERSONALITY
// reads.
void RdmPanel::show_personalities(const RdmFixture& fixture)
{
    const QSignalBlocker quiet(ui_.personality_box);
    ui_.personality_box->clear();
    if (!fixture.info)
        return;
    const auto described = personalities_.find(fixture.target());
    for (int number = 1; number <= std::max<int>(1, fixture.info->personalities); ++number) {
        QString text = QString::number(number);
        const RdmPersonality* known = nullptr;
        if (described != personalities_.end())
            if (const auto found = described->second.find(number); found != described->second.end())
                known = &found->second;
        if (!known && fixture.personality && fixture.personality->number == number)
            known = &*fixture.personality;
        if (known)
            text += QStringLiteral(" · %1 (%2 slot%3)")
                        .arg(known->description.isEmpty() ? QStringLiteral("no name") : known->description)
                        .arg(known->footprint)
                        .arg(known->footprint == 1 ? QString() : QStringLiteral("s"));
        ui_.personality_box->addItem(text, number);
    }
    // Personalities count from 1 and the box from 0: personality 3 is index 2, and 0 is held at
    // index 0.
    ui_.personality_box->setCurrentIndex(std::max(0, int(fixture.info->personality) - 1));
}

// Asks for personalities, sensors and, for a root device, status messages in one job. A failed
// sensor or status query becomes a line of text, so the rest is still shown.
void RdmPanel::read_details(RdmTarget target)
{
    const RdmFixture* found = fixture_of(target);
    if (!found || !found->info)
        return;
    // The counts are copied out because `found` points into fixtures_, which may change before the
    // job runs.
    const int sensor_count = found->info->sensors;
    const int personality_count = found->info->personalities;
    run([this, target, sensor_count, personality_count](RdmSession& session, const Mailbox::Address& back) {
        QStringList lines;
        const RdmUid uid = target.uid;
        // Each personality by its name, for the choice of one.
        std::map<int, RdmPersonality> described;
        for (int number = 1; number <= personality_count; ++number)
            if (const std::optional<RdmPersonality> personality = session.personality(uid, number, target.sub_device))
                described[number] = *personality;
        try {
            for (const RdmSensor& sensor : session.sensors(uid, sensor_count, target.sub_device))
                lines << QStringLiteral("Sensor %1 ").arg(sensor.definition.number) + rdm_sensor_text(sensor.definition, sensor.value);
        } catch (const RdmFailure& failure) {
            lines << failure.message();
        }
        // Status messages are the root device's to give, for every sub-device.
        if (target.sub_device == 0) {
            try {
                const std::vector<RdmStatusMessage> status = session.status(uid);
                if (status.empty())
                    lines << QStringLiteral("No status messages queued");
                for (const RdmStatusMessage& message : status)
                    lines << QStringLiteral("Status: ") + rdm_status_text(message);
            } catch (const RdmFailure& failure) {
                lines << (failure.nack() == RDM_NACK_UNKNOWN_PID
                              ? QStringLiteral("Status messages: not supported")
                              : QStringLiteral("Status messages: ") + failure.message().section(QStringLiteral(": "), -1));
            }
        }
        back.post([this, target, described, text = lines.join(QLatin1Char('\n'))] {
            // Kept under the target asked, even when another row is chosen by now; choosing it
            // again shows this text at once.
            details_[target] = text;
            personalities_[target] = described;
            if (chosen() == target)
                show_chosen();
        });
    });
}

// The queued call runs once control is back in the event loop, so the fixtures taken before then
// share one patch. Qt drops the call if the panel is destroyed first.
void RdmPanel::schedule_patch()
{
    // Fixtures come in bursts, one after the other: the patch is worked out once a burst is in.
    if (patch_scheduled_)
        return;
    patch_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the patch is worked out, so that a change made during it, through
            // on_patch for instance, schedules another.
            patch_scheduled_ = false;
            show_patch();
        },
        Qt::QueuedConnection);
}

// Works out the patch anew from the root entries, with their sub-devices inside them. With 11
// overlaps, eight are written out and a line counts the other 3. The label turns red with the
// first overlap, while fixtures without channels are only named.
void RdmPanel::show_patch()
{
    std::vector<RdmFixture> fixtures;
    for (const auto& [uid, fixture] : fixtures_)
        fixtures.push_back(fixture);
    patch_ = rdm_patch(fixtures);
    // A line with many fixtures on one address has overlaps by the thousand: the first are read,
    // the rest counted.
    QStringList lines;
    for (std::size_t i = 0; i < patch_.overlaps.size() && i < OVERLAP_LINES; ++i)
        lines << patch_.overlaps[i].text();
    if (patch_.overlaps.size() > OVERLAP_LINES)
        lines << QStringLiteral("… and %1 more overlaps").arg(patch_.overlaps.size() - OVERLAP_LINES);
    if (!patch_.unplaced.empty()) {
        QStringList names;
        for (const RdmPatchEntry& entry : patch_.unplaced)
            names << entry.name;
        lines << QStringLiteral("No channels: ") + names.join(QStringLiteral(", "));
    }
    ui_.patch_label->setText(lines.join(QLatin1Char('\n')));
    set_colour(ui_.patch_label, QPalette::WindowText, patch_.overlaps.empty() ? TEXT_MUTED : ACCENT_RED);
    if (on_patch)
        on_patch(channel_patch(patch_));
}

// Works from pending_, the runner and the chosen row, so it has to be called after a change to one
// of them. Discovery needs only an idle line; the other controls also need a chosen fixture that
// is in fixtures_.
void RdmPanel::set_controls_enabled()
{
    const bool idle = pending_ == 0 && runner_;
    const RdmFixture* fixture = chosen() ? fixture_of(*chosen()) : nullptr;
    const bool one = idle && fixture;
    ui_.discover_btn->setEnabled(idle);
    ui_.recheck_btn->setEnabled(idle);
    for (QWidget* control : std::initializer_list<QWidget*>{ui_.identify_btn, ui_.address_box, ui_.address_btn, ui_.label_edit,
                                                            ui_.label_btn, ui_.personality_box, ui_.personality_btn})
        control->setEnabled(one);
    // Comes after the loop, which enabled the address pair with the others: a fixture without an
    // address can be labelled but not addressed. The fixture pointer is read only when `one`
    // holds.
    const bool addressed = one && fixture->address().has_value();
    ui_.address_box->setEnabled(addressed);
    ui_.address_btn->setEnabled(addressed);
}
