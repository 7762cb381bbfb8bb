#pragma once
// The main window's widgets, by the names the operator's regions have: what the window's parts
// (its layout, the fitting of its regions, the strip's navigation), tests and benchmarks reach.

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;
class CanvasView;
class ChannelOverview;
class ConfigPanel;
class FaderStrip;
class OutputConsole;

struct WindowWidgets {
    // The channel overview panel.
    QFrame* numbers_container = nullptr;
    CanvasView* numbers_canvas = nullptr;
    QScrollBar* numbers_scroll = nullptr;
    QScrollBar* numbers_xscroll = nullptr;
    ChannelOverview* numbers_frame = nullptr;
    // The configuration panel.
    ConfigPanel* config_panel = nullptr;
    // The fader strip.
    QFrame* faders_frame = nullptr;
    CanvasView* faders_canvas = nullptr;
    QScrollBar* scrollbar = nullptr;
    FaderStrip* scrollable_frame = nullptr;
    // The console and the control bar.
    QFrame* main_frame = nullptr;
    OutputConsole* console_text = nullptr;
    QPushButton* scan_btn = nullptr;
    QPushButton* all_off_btn = nullptr;
    QPushButton* all_on_btn = nullptr;
    // The universe-ID pattern on every universe of the output, beside ALL ON (checkable).
    QPushButton* universe_id_btn = nullptr;
    // How a sweep crosses the output's set of universes; shown where the output sends to a set.
    QComboBox* sweep_across_combo = nullptr;
    QPushButton* rdm_btn = nullptr;
    QPushButton* loop_btn = nullptr;
    QLineEdit* scan_delay_entry = nullptr;
    QPushButton* about_btn = nullptr;
};
