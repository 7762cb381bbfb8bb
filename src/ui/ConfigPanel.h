#pragma once
// The framed configuration box: the output category radio buttons over a parameter row that
// shows the USB/COM row, the Art-Net row (target address list and universe box) or the sACN row
// (target list and universe box).

#include <QFrame>
#include <functional>
#include <vector>

#include "UniverseSpinBox.h"
#include "output/OutputKind.h"

class UsbOutput;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class UniverseOverview;

class ConfigPanel final : public QFrame {
public:
    static constexpr const char* TITLE = " DMX CONTROLLER CONFIGURATION ";

    explicit ConfigPanel(QWidget* parent = nullptr);

    QLabel* title = nullptr;
    QRadioButton* usb_radio = nullptr;
    QRadioButton* artnet_radio = nullptr;
    QRadioButton* sacn_radio = nullptr;
    QRadioButton* ola_radio = nullptr; // where the build talks to OLA
    // The category button of `kind`; null for OLA where the build does not talk to OLA.
    QRadioButton* radio(OutputKind kind) const;
    // Send (the tester's own levels go out) or Monitor (what the network or the widget's DMX input
    // carries is shown), for the Art-Net and sACN categories and an Enttec Pro; the sources heard,
    // while monitoring.
    static constexpr const char* SEND_MODE = "Send";
    static constexpr const char* MONITOR_MODE = "Monitor";
    QFrame* mode_frame = nullptr;
    QRadioButton* send_radio = nullptr;
    QRadioButton* monitor_radio = nullptr;
    // While monitoring: the sources heard, a line each, in a box three lines tall that scrolls.
    QFrame* sources_frame = nullptr;
    QScrollArea* sources_view = nullptr;
    QLabel* sources_label = nullptr;
    // The universes of a monitored set, a row each; shown while a set is monitored. Null until
    // build_universe_overview().
    QFrame* universes_frame = nullptr;
    UniverseOverview* universe_overview = nullptr;
    // Under "Universes:": the look of the set kept as a file, and a file compared with it.
    QPushButton* snapshot_btn = nullptr;
    QPushButton* compare_btn = nullptr;
    UniverseOverview* build_universe_overview();
    // Beside the categories, while monitoring: REC, what is heard kept in a capture file (checked
    // while it records); while sending: PLAY, a capture or a snapshot played through the output.
    QPushButton* rec_btn = nullptr;
    QPushButton* play_btn = nullptr;
    // Beside PLAY: CHECK RIG, the whole rig surveyed in a window of its own.
    QPushButton* check_btn = nullptr;
    // Beside the categories: whether the output sends, and if not, why; while recording, the
    // recording's figures.
    QLabel* output_state_label = nullptr;
    QFrame* params_frame = nullptr;
    QFrame* usb_frame = nullptr;
    QFrame* artnet_frame = nullptr;
    QFrame* sacn_frame = nullptr;
    QFrame* ola_frame = nullptr;
    QComboBox* usb_device_combo = nullptr;
    QPushButton* refresh_btn = nullptr;
    QComboBox* usb_driver_combo = nullptr;
    // The Art-Net and sACN rows are built after the window's first picture, or at once when
    // their category is shown first: a cold start draws only what it shows.
    QComboBox* artnet_combo = nullptr;
    UniverseSpinBox* universe_spin = nullptr;
    QComboBox* sacn_combo = nullptr;
    UniverseSpinBox* sacn_universe_spin = nullptr;
    // OLA: the daemon's universes ("1 — Stage Left"), or a number typed (Return applies), and
    // Refresh, which asks the daemon again.
    QComboBox* ola_combo = nullptr;
    QPushButton* ola_refresh_btn = nullptr;
    // The parts of the Art-Net and sACN rows that change while monitoring: the target's label and
    // list give way to where the monitor listens (every card, or one card chosen), and the
    // universes that sources and nodes announce are offered to pick one from ("5 — Console A"),
    // shown only when there are any.
    struct TargetRow {
        QLabel* target_label = nullptr;
        QLabel* listen_label = nullptr;
        QComboBox* listen = nullptr;
        QFrame* live_frame = nullptr;
        QComboBox* live = nullptr;
    };
    TargetRow artnet_row;
    TargetRow sacn_row;

    // While monitoring, the sources heard, and on the network where the monitor listens in place
    // of the target.
    void show_listening(bool monitoring, bool on_network);
    // The universe overview, while a set is monitored.
    void show_universe_overview(bool shown);
    // Marks the radio button of `category` alone.
    void show_chosen(OutputKind category);
    // Shows the settings row of `category` and hides the others.
    void show_category(OutputKind category);
    // Shows Send or Monitor where the output `offered` them (the network categories, an Enttec Pro).
    void show_mode(bool offered, bool monitoring);
    // Builds the Art-Net and sACN rows, once; on_network_rows_built runs then.
    void build_network_rows();
    bool network_rows_built() const { return artnet_combo != nullptr; }
    std::function<void()> on_network_rows_built;
    // Runs after each row is built (the window sets its Tab order again).
    std::function<void()> on_rows_built;
    // The panel's controls in the order the eye reads them, for Tab: the categories, Send and
    // Monitor, then each row left to right (rows not built yet left out).
    std::vector<QWidget*> tab_order() const;
    // Shows the USB/COM settings as `usb` holds them: the device list and the chosen device,
    // the driver mode (the uDMX mode as an extra entry while the list is locked on it).
    void show_usb_settings(const UsbOutput& usb);

    // The list's open popup is as wide as its widest entry (a node's name, a card's label), at least
    // as wide as the list.
    static void fit_popup(QComboBox* list);

    // Return or Enter in the Art-Net address field, and in the sACN target field; the lists' own
    // choices come as their `activated`.
    std::function<void()> on_address_return;
    std::function<void()> on_sacn_target_return;
    std::function<void()> on_ola_universe_return;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr; // the panel's rows, the overview's frame last
    QComboBox* drop_down_list(int characters, QWidget* parent);
    // The rows are as tall as the tallest, so switching rows never moves the strip below.
    void fit_rows();
    void build_usb_row();
    void build_artnet_row();
    void build_sacn_row();
    void build_ola_row();
    QPushButton* refresh_button(QWidget* parent);
    TargetRow build_target_row(QFrame* frame, const QString& label, QComboBox* targets, UniverseSpinBox* universes,
                               int listen_characters);

    // An editable list of targets: an entry can also be typed; Return applies (see eventFilter).
    QComboBox* target_list(int characters, QWidget* parent);
};
