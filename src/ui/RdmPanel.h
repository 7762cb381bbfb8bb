#pragma once
// The RDM window: the fixtures on the output's line, found by a discovery (or a quicker re-check),
// each read whole into one row (and each of its sub-devices into a row of its own); the one chosen shown in full (sensors and status messages read
// when it is chosen), made to identify, and given a new DMX start address, label or personality,
// each read back into its row. Below, the patch in words: every overlap, and the fixtures that take
// no channels. Every request runs on the RDM thread (RdmRunner); the window only shows what comes
// back. Closing it switches off every identify it switched on.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ChannelPatch.h"
#include "core/LogSink.h"
#include "platform/Mailbox.h"
#include "rdm/RdmRunner.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QSpinBox;
class QTableWidget;

class RdmPanel final : public QDialog {
public:
    // `line` names the line in the title ("OLA universe 1"); `open` opens it on the RDM thread.
    // Without `open`, the output chosen carries no RDM: `line` says why, and nothing can be asked.
    RdmPanel(const QString& line, RdmRunner::Opener open, LogSink log, QWidget* parent = nullptr);
    // The line it works on ("OLA universe 1"); empty for none.
    const QString& line_name() const { return line_; }
    // Shows the fixtures found on this line before, until a discovery or a re-check finds anew.
    void show_found_before(const std::map<RdmUid, RdmFixture>& fixtures);
    ~RdmPanel() override;

    // Runs whenever the fixtures read change the patch.
    std::function<void(const ChannelPatch&)> on_patch;

    // Full discovery (the line's table forgotten first), or a re-check of what changed.
    void discover(bool full);
    // The fixtures read, by UID (each with its sub-devices).
    const std::map<RdmUid, RdmFixture>& fixtures() const { return fixtures_; }
    // The fixture or sub-device of the row chosen; none.
    std::optional<RdmTarget> chosen() const;
    // A discovery or a request is under way.
    bool busy() const { return pending_ > 0; }
    const RdmPatch& patch() const { return patch_; }

    struct Widgets {
        QPushButton* discover_btn = nullptr;
        QPushButton* recheck_btn = nullptr;
        QLabel* status_label = nullptr;
        QTableWidget* table = nullptr;
        QLabel* details_label = nullptr;
        QPushButton* identify_btn = nullptr;
        QSpinBox* address_box = nullptr;
        QPushButton* address_btn = nullptr;
        QLineEdit* label_edit = nullptr;
        QPushButton* label_btn = nullptr;
        QComboBox* personality_box = nullptr; // each personality by its name, as the fixture describes it
        QPushButton* personality_btn = nullptr;
        QLabel* patch_label = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    // Runs `job` on the RDM thread, counted as under way until `done` runs here.
    void run(const std::function<void(RdmSession&, const Mailbox::Address&)>& job);
    void finished();
    // Sets something of the chosen fixture on the RDM thread (`set` says what it now holds, and
    // whether that is what was asked), reads it back whole, and says so.
    void set_chosen(const std::function<std::pair<QString, bool>(RdmSession&, RdmTarget)>& set);
    void take(const RdmFixture& fixture);
    void take_failure(const QString& message);
    // The fixture or sub-device read for `target`; none.
    const RdmFixture* fixture_of(RdmTarget target) const;
    // Rows in the order of UID and sub-device: the row of `target`, or the one it goes before.
    int row_at(RdmTarget target) const;
    RdmTarget row_target(int row) const;
    void show_fixture_rows(const RdmFixture& fixture);
    void show_row(const RdmFixture& fixture);
    void show_chosen();
    void schedule_patch();
    void show_patch();
    void read_details(RdmTarget target);
    void set_controls_enabled();
    void show_personalities(const RdmFixture& fixture);
    void show_identify(bool on);

    LogSink log_;
    QString line_;
    Mailbox mailbox_;
    std::unique_ptr<RdmRunner> runner_;
    std::map<RdmUid, RdmFixture> fixtures_;
    std::map<RdmTarget, QString> details_;
    // Each personality's description as the fixture gave it, by its number.
    std::map<RdmTarget, std::map<int, RdmPersonality>> personalities_;
    std::set<RdmTarget> identifying_;
    RdmPatch patch_;
    int pending_ = 0;
    bool patch_scheduled_ = false;
    Widgets ui_;
};
