#pragma once
// The tester's one window, and the controller behind it: it owns the levels, the active driver,
// the settings and every widget, and routes the operator's actions to the objects in control/.

#include <QMainWindow>
#include <memory>

#include "control/ChannelControl.h"
#include "platform/Platform.h"

class QFrame;
class QLineEdit;
class QPushButton;
class OutputConsole;

class DMXTester final : public QMainWindow {
public:
    static constexpr const char* TITLE = "ZELQO DMX Tester 1.0";
    static constexpr int WIDTH = 1200;
    static constexpr int HEIGHT = 820;

    explicit DMXTester(Platform platform, QWidget* parent = nullptr);
    ~DMXTester() override;

    QString resource_path(const QString& relative_path) const;
    void log_output(const QString& msg, bool is_error = false);

    void send_dmx(int channel, int value, bool log_monitor = false) { control_.send_dmx(channel, value, log_monitor); }
    void all_off() { control_.all_off(); }
    void all_on() { control_.all_on(); }

    // Handles the close request: stops a sweep, closes the active driver; the window then goes.
    void on_closing();

    auto& channel_values() { return control_.channel_values; }
    std::unique_ptr<BaseDMXDriver>& driver() { return control_.driver; }
    const Platform& platform() const { return platform_; }

    bool scan_active = false;

    // Widgets of the window's own regions.
    QFrame* main_frame = nullptr;
    QFrame* numbers_container = nullptr;
    QFrame* config_frame = nullptr;
    QFrame* faders_frame = nullptr;
    OutputConsole* console_text = nullptr;
    QPushButton* scan_btn = nullptr;
    QPushButton* all_off_btn = nullptr;
    QPushButton* all_on_btn = nullptr;
    QLineEdit* scan_delay_entry = nullptr;
    QPushButton* about_btn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void set_window_icon();
    void create_widgets();
    QWidget* create_console_region();
    QWidget* create_control_bar();

    Platform platform_;
    ChannelControl control_;
};
