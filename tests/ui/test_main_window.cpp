// The main window: title, size, the regions and their gaps, the icon lookup, the control bar's
// bulk commands, and closing with and without an active driver, in every state the outputs can be
// in (nothing is sent once the window is gone).

#include <QApplication>
#include <QClipboard>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakeClock.h"
#include "support/FakeMachine.h"
#include "drivers/ArtNetDriver.h"
#include "drivers/BreakFramedDriver.h"
#include "monitor/ArtNetDiscovery.h"
#include "support/FakeDevices.h"
#include "support/FakeDrivers.h"
#include "support/FakeInterfaces.h"
#include "support/FakeResolver.h"
#include "support/FakeSerial.h"
#include "support/FakeSockets.h"
#include "support/TestPlatform.h"
#include "support/UdpReceiver.h"
#include "ui/CanvasView.h"
#include "ui/ChannelOverview.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/FaderRules.h"
#include "ui/FaderStrip.h"
#include "ui/OutputConsole.h"
#include "ui/Palette.h"

namespace {

// QFINDTESTDATA resolves the relative path starting from this source file's own place, so the call
// has to stay in this file. It gives an empty string when the icon isn't found, and the copy in
// icon_lookup() then fails its check.
QString source_icon() { return QFINDTESTDATA("../../resources/icono.ico"); }

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    // A QPointer, because closing destroys the window by itself: it then turns null, which the
    // closing tests check and which lets cleanup() run after them without a second delete.
    QPointer<DMXTester> window;

    // Passing std::nullopt keeps the size the window picks for itself. A check that fails in here
    // returns from this helper alone, with the failure recorded, so the calling test still runs
    // on.
    void open_window(std::optional<QSize> size = QSize(DMXTester::WIDTH, DMXTester::HEIGHT))
    {
        window = new DMXTester(test_platform(resources.path()));
        if (size)
            window->resize(*size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Being exposed doesn't mean the layout has settled; tests that measure rectangles need
        // the regions fitted first.
        QTRY_VERIFY(window->regions_fitted());
    }

    void close_window()
    {
        // close() leaves the deletion as a posted event, which would otherwise wait for the event
        // loop. Sending the DeferredDelete events here destroys the window before the helper
        // returns, so callers can check window.isNull() on the next line.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        // A window with no icon of its own reports the application's icon. One left over from an
        // earlier row would make the "neither" row of icon_lookup() see an icon.
        QApplication::setWindowIcon(QIcon());
        for (const QString& name : QDir(resources.path()).entryList(QDir::Files))
            QFile::remove(resources.filePath(name));
    }
    void cleanup()
    {
        // Also runs after a failed test, so no window leaks into the next one. After
        // close_window() the pointer is null and the delete does nothing.
        delete window.data();
    }

    void title_size_and_defaults()
    {
        // No size is forced here, as the size the window chooses is what this test measures.
        open_window(std::nullopt);
        QCOMPARE(window->windowTitle(), QString("ZELQO DMX Tester 1.0"));
        // 1200 x 820 where the screen has room for it and a frame, else as large as fits, frame and all.
        const QRect room = window->screen()->availableGeometry();
        // The 16 and 48 pixels leave room for the window frame. An available area of 1280 x 800 is
        // wide enough but lower than 868, so it takes the other branch.
        if (room.width() >= 1200 + 16 && room.height() >= 820 + 48) {
            QCOMPARE(window->size(), QSize(1200, 820));
        } else {
            // The window manager may maximize some time after show(), so this is waited for before
            // the sizes are read.
            QTRY_VERIFY(window->isMaximized());
            QVERIFY(window->width() <= 1200 && window->height() <= 820);
            QVERIFY(room.contains(window->frameGeometry()));
        }
        QCOMPARE(window->widgets().scan_delay_entry->text(), QString("100"));
        QCOMPARE(console_lines(*window), QStringList{NOTHING_FOUND_AT_START}); // the start-up scan found nothing
        QVERIFY(!window->driver());
        QVERIFY(std::all_of(window->channel_values().begin(), window->channel_values().end(), [](auto v) { return v == 0; }));
        QCOMPARE(window->palette().color(QPalette::Window), color(BG_DARK));
        window->resize(200, 150); // no minimum size
        QCOMPARE(window->size(), QSize(200, 150));
    }

    // The rows of the categories not shown are built right after the first picture, or at once when
    // their category is chosen before it; either way once, with the same height as the shown row.
    void hidden_rows_after_the_first_picture()
    {
        // Built by hand instead of with open_window(), because the checks need the moment between
        // construction and the first picture, when the network rows must not exist yet.
        window = new DMXTester(test_platform(resources.path()));
        ConfigPanel* panel = window->widgets().config_panel;
        QVERIFY(!panel->network_rows_built());
        // Taken while the USB row is the one built, and compared again once the network rows
        // exist: building them must not shift the regions below.
        const int row_height = panel->params_frame->height();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(panel->network_rows_built());
        QCOMPARE(panel->artnet_combo->itemText(0), QString("192.168.1.255"));
        QCOMPARE(panel->params_frame->height(), row_height);
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        QCOMPARE(lines_after_start(*window), QStringList{"green: Art-Net enabled on 192.168.1.255 (Universe 1)"});

        // This panel is never shown, so nothing but show_category() can trigger the build. The
        // first call builds the rows and the second must find them there, which leaves the
        // callback count at 1.
        ConfigPanel alone;
        int built = 0;
        alone.on_network_rows_built = [&] { ++built; };
        alone.show_category(OutputKind::Sacn);
        alone.show_category(OutputKind::ArtNet);
        // isVisibleTo() asks whether the frame would show if the panel did; isVisible() would be
        // false here, since the panel itself is hidden.
        QVERIFY(alone.artnet_frame->isVisibleTo(&alone) && alone.universe_spin);
        QCOMPARE(built, 1);
    }

    void regions_stack_with_their_gaps()
    {
        open_window();
        const QRect numbers = in_window(window->widgets().numbers_container, window);
        const QRect config = in_window(window->widgets().config_panel, window);
        const QRect faders = in_window(window->widgets().faders_frame, window);
        const QRect console = in_window(window->widgets().console_text->parentWidget(), window);
        const QRect bar = in_window(window->widgets().scan_btn->parentWidget(), window);

        QCOMPARE(numbers.top(), 4);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With numbers
        // ending at row 103 and config starting at row 118, the free rows are 104 to 117: 118 -
        // 103 - 1 = 14.
        QCOMPARE(config.top() - numbers.bottom() - 1, 14);
        QCOMPARE(faders.top() - config.bottom() - 1, 18);
        QCOMPARE(console.top() - faders.bottom() - 1, 6);
        QCOMPARE(window->height() - bar.bottom() - 1, 12);
        QCOMPARE(numbers.left(), 10);
        // The window's 1200 pixels less a margin of 10 on both sides. The faders below take the
        // full width instead.
        QCOMPARE(numbers.width(), 1180);
        QCOMPARE(faders.left(), 0);
        QCOMPARE(faders.width(), 1200);
        QCOMPARE(console.width(), 1180);
        // An odd number of spare pixels can't be split evenly, so the left and right margins may
        // differ by one.
        QVERIFY(std::abs(bar.left() - (1200 - bar.right() - 1)) <= 1); // centred

        // Taller: the faders grow to their longest and the console takes the rest, so no band opens
        // under it; the bar follows the bottom edge. Wider: stretch.
        const int console_height = window->widgets().console_text->height();
        // The console's height is read before this resize, so that its growth can be checked
        // afterwards.
        window->resize(1400, 1000);
        // regions_fitted() was already true for the old size, so the bar's move to the new bottom
        // edge is awaited first. The last row of the bar is 1000 - 12 - 1 = 987.
        QTRY_COMPARE(in_window(window->widgets().scan_btn->parentWidget(), window).bottom(), 1000 - 12 - 1);
        QTRY_VERIFY(window->regions_fitted());
        QCOMPARE(in_window(window->widgets().numbers_container, window), QRect(numbers.topLeft(), QSize(1380, numbers.height())));
        QCOMPARE(window->widgets().scrollable_frame->fader_length(), FADER_LENGTH_MAX);
        QTRY_VERIFY(window->widgets().console_text->height() > console_height); // once laid out again
        const QRect taller_console = in_window(window->widgets().console_text, window);
        // What is left between console and bar beyond their own gap of 12. With the console ending
        // at row 900 and the bar starting at 920 it is 920 - 900 - 1 - 12 = 7. Less than one
        // line's height may remain, since it wouldn't hold another line of text.
        const int band = in_window(window->widgets().scan_btn->parentWidget(), window).top() - taller_console.bottom() - 1 - 12;
        QVERIFY2(band >= 0 && band < window->widgets().console_text->line_height(), qPrintable(QString::number(band)));
        const QRect wide_bar = in_window(window->widgets().scan_btn->parentWidget(), window);
        QVERIFY(std::abs(wide_bar.left() - (1400 - wide_bar.right() - 1)) <= 1);
    }

    // A tall screen shows every row of the overview, channel 512 with them, once the faders are at
    // their longest: height is not left to blank console lines while the overview scrolls.
    void a_tall_screen_shows_every_overview_row()
    {
        open_window(QSize(1920, 1080));
        QCOMPARE(window->widgets().scrollable_frame->fader_length(), FADER_LENGTH_MAX);
        QVERIFY(window->widgets().numbers_canvas->height() >= ChannelOverview::ROWS * window->widgets().numbers_frame->row_height());
        QCOMPARE(window->widgets().numbers_scroll->maximum(), 0);
    }

    // A small laptop's screen: every control whole inside the window, the faders whole with their
    // levels and numbers, and at least four console lines; on each category's row.
    void fits_a_small_screen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("category");
        // Two sizes by three categories give six rows. The category strings must match the radio
        // buttons' texts, because the test finds the button to click by its text.
        for (const QSize size : {QSize(1000, 600), QSize(1366, 700)})
            for (const char* category : {"USB / COM", "Art-Net", "sACN (E1.31)"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), category) << size << QString(category);
    }
    void fits_a_small_screen()
    {
        QFETCH(QSize, size);
        QFETCH(QString, category);
        open_window(size);
        ConfigPanel* panel = window->widgets().config_panel;
        // The network rows come after the first picture; choosing a category and measuring its
        // controls waits until they are there.
        QTRY_VERIFY(panel->network_rows_built());
        for (QRadioButton* radio : panel->findChildren<QRadioButton*>())
            if (radio->text() == category)
                QTest::mouseClick(radio, Qt::LeftButton);
        // Content that needs more room than the given size would push the frame beyond it, and the
        // comparison would not come true.
        QTRY_COMPARE(window->widgets().main_frame->size(), size);
        // Laid out for the size: the console ends above the control bar.
        QTRY_VERIFY(in_window(window->widgets().console_text, window).bottom() < in_window(window->widgets().scan_btn, window).top());

        const QRect inside(QPoint(0, 0), size);
        int controls = 0;
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // QAbstractButton covers push and radio buttons alike. The scan delay is a plain line
            // edit and is named by itself, because a search for line edits would also catch the
            // inner ones of combo and spin boxes.
            const bool is_control = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                                    qobject_cast<QAbstractSpinBox*>(control) || control == window->widgets().scan_delay_entry;
            // The rows of the categories not chosen are hidden children of the same window, and
            // their positions say nothing about the layout.
            if (!is_control || !control->isVisible())
                continue;
            ++controls;
            QVERIFY2(inside.contains(in_window(control, window)), qPrintable(control->objectName() + " " + control->metaObject()->className()));
        }
        // Guards the loop above: with no control matched, all its checks would pass without having
        // looked at anything.
        QVERIFY(controls >= 10);
        // The strip shows its faders whole, with the levels above and the numbers below.
        const FaderStrip* strip = window->widgets().scrollable_frame;
        const QRect canvas = in_window(window->widgets().faders_canvas, window);
        QVERIFY(inside.contains(canvas));
        QCOMPARE(canvas.height(), strip->height());
        QVERIFY(strip->fader_length() >= FADER_LENGTH);
        QVERIFY(inside.contains(in_window(window->widgets().scrollbar, window)));
        // Four messages at least, over the empty line that follows the last.
        for (int line = 0; line < 10; ++line)
            window->log_output(QString("message %1").arg(line));
        // Four messages plus the empty line after them make five rows. Ten messages were logged,
        // so the console has more than that to show.
        QVERIFY(window->widgets().console_text->visible_rows() >= 5);
        QCOMPARE(window->widgets().console_text->first_visible_line(), window->widgets().console_text->line_count() + 1 -
                                                                           window->widgets().console_text->visible_rows());
        QVERIFY(inside.contains(in_window(window->widgets().console_text, window)));
        QVERIFY(window->widgets().numbers_canvas->height() > 2 * 19); // the overview scrolls over a few rows at least
        // Nothing overlaps: the console ends above the control bar.
        QVERIFY(in_window(window->widgets().console_text, window).bottom() < in_window(window->widgets().scan_btn, window).top());
    }

    // Tab walks every control in reading order and leaves the console; Shift+Tab walks back. Each
    // control shows the focus with a green outline.
    void tab_walks_every_control_in_reading_order()
    {
        open_window();
        ConfigPanel* panel = window->widgets().config_panel;
        QTRY_VERIFY(panel->network_rows_built());
        const DMXTester::Widgets& w = window->widgets();
        QList<QWidget*> expected{w.numbers_frame, panel->usb_radio, panel->artnet_radio, panel->sacn_radio};
        if (panel->ola_radio)
            expected << panel->ola_radio;
        expected << panel->play_btn << panel->check_btn << panel->usb_device_combo << panel->refresh_btn << panel->usb_driver_combo << w.scrollable_frame
                 << w.console_text << w.scan_btn << w.all_off_btn << w.all_on_btn << w.universe_id_btn << w.rdm_btn << w.loop_btn << w.scan_delay_entry << w.about_btn
                 << w.numbers_frame;
        w.numbers_frame->setFocus(Qt::OtherFocusReason);
        QList<QWidget*> walked{QApplication::focusWidget()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
        QList<QWidget*> back{QApplication::focusWidget()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.prepend(QApplication::focusWidget());
        }
        QCOMPARE(back, expected);

        // The console keeps its own keys (select all, copy) and lets Control+Tab out as well.
        w.console_text->setFocus(Qt::TabFocusReason);
        window->log_output("a line to copy");
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text().contains("a line to copy"));
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.scan_btn);

        // Space on a category chooses it, as a click does; on the marked one it applies again.
        panel->artnet_radio->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        QVERIFY(panel->artnet_radio->isChecked() && !panel->usb_radio->isChecked());
        QCOMPARE(lines_after_start(*window).filter("Art-Net enabled on").size(), 2);
    }

    // What has the focus is outlined in green: a push button, a category, a list, the console.
    void the_focus_shows_as_a_green_outline()
    {
        open_window();
        ConfigPanel* panel = window->widgets().config_panel;
        const DMXTester::Widgets& w = window->widgets();
        // Each control, and what shows its focus: itself, or for the overview the panel's frame.
        for (auto [control, outlined] : {std::pair<QWidget*, QWidget*>{w.scan_btn, w.scan_btn},
                                         {panel->artnet_radio, panel->artnet_radio},
                                         {panel->usb_device_combo, panel->usb_device_combo},
                                         {w.console_text, w.console_text},
                                         {w.numbers_frame, w.numbers_container}}) {
            // The init-capture is needed because a structured binding can't be captured directly
            // before C++20. The bottom pixel row counts as outlined when more than half of it is
            // the accent green: a widget 100 pixels wide needs at least 51, so a stray green pixel
            // doesn't pass.
            const auto green_edge = [outlined = outlined] {
                const QImage image = outlined->grab().toImage();
                int green = 0;
                for (int x = 0; x < image.width(); ++x)
                    green += image.pixelColor(x, image.height() - 1) == color(ACCENT_GREEN);
                return green > image.width() / 2;
            };
            // Checked before the focus moves, so that a control which is green for some other
            // reason can't pass the check after it.
            QVERIFY2(!green_edge(), control->metaObject()->className());
            control->setFocus(Qt::TabFocusReason);
            QVERIFY2(green_edge(), control->metaObject()->className());
        }
    }

    void control_bar_items_in_order()
    {
        open_window();
        auto* label = window->widgets().scan_btn->parentWidget()->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Scan Delay (ms):"));
        QList<QWidget*> order;
        order << window->widgets().scan_btn << window->widgets().all_off_btn << window->widgets().all_on_btn << window->widgets().rdm_btn
              << window->widgets().loop_btn << label << window->widgets().scan_delay_entry << window->widgets().about_btn;
        const QStringList texts{"SCAN", "ALL OFF", "ALL ON", "RDM", "LOOP"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(static_cast<QPushButton*>(order[i])->text(), texts[i]);
        QCOMPARE(window->widgets().about_btn->text(), QString("?"));
        for (int i = 1; i < order.size(); ++i)
            QVERIFY(order[i]->x() > order[i - 1]->x() + order[i - 1]->width());
        QCOMPARE(window->widgets().all_off_btn->x() - window->widgets().scan_btn->x() - window->widgets().scan_btn->width(), 24);
        QCOMPARE(window->widgets().all_on_btn->width(), window->widgets().scan_btn->width());
    }

    void icon_lookup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("has_icon");
        QTest::newRow("icono.ico") << QStringList{"icono.ico"} << true;
        QTest::newRow("zelqo_logo.ico only") << QStringList{"zelqo_logo.ico"} << true;
        QTest::newRow("neither") << QStringList{} << false;
        // The "broken:" prefix is a marker for icon_lookup(), not part of the file name: it asks
        // for a file of that name whose content is no image.
        QTest::newRow("unreadable icon") << QStringList{"broken:icono.ico"} << false;
    }
    void icon_lookup()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, has_icon);
        // The files must be in place before the window opens, because it does its lookup around
        // its first picture. mid(7) drops the seven characters of "broken:".
        for (const QString& file : files) {
            if (file.startsWith("broken:")) {
                QFile broken(resources.filePath(file.mid(7)));
                QVERIFY(broken.open(QIODevice::WriteOnly));
                broken.write("not an icon");
            } else {
                QVERIFY(QFile::copy(source_icon(), resources.filePath(file)));
            }
        }
        open_window();
        // Shown right after the window's first picture.
        QTRY_VERIFY(window->widgets().config_panel->network_rows_built());
        // The available sizes are asked for instead of isNull(), since a QIcon made from a file
        // name can be non-null although no image could be read from it.
        QCOMPARE(!window->windowIcon().availableSizes().isEmpty(), has_icon);
        QCOMPARE(console_lines(*window), QStringList{NOTHING_FOUND_AT_START}); // and no line about icons
    }

    // The window's own drawing of its controls, as the pointer meets them: a button lights under
    // the pointer and SCAN shows its sweep; the arrows drawn at a universe box's right step it and
    // its text does not; the arrow at the strip's bar scrolls it.
    void the_drawn_controls_answer_the_pointer()
    {
        open_window();
        // Pixel (2, 2) lies near the corner, away from the centred text, so it gives the fill
        // colour. The comparisons after a pointer move retry, because the hover change comes with
        // a later event.
        const auto background = [](QWidget* widget) { return widget->grab().toImage().pixelColor(2, 2); };
        QCOMPARE(background(window->widgets().all_off_btn), color(BTN_BG));
        QTest::mouseMove(window->widgets().all_off_btn);
        QTRY_COMPARE(background(window->widgets().all_off_btn), color(BTN_HOVER));
        QTest::mouseMove(window->widgets().scan_delay_entry);
        QTRY_COMPARE(background(window->widgets().all_off_btn), color(BTN_BG));
        window->control().set_driver(std::make_unique<RecordingDriver>(std::make_shared<DriverLog>()));
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        // The pointer is moved off SCAN after the click, so that the colour read is the one of the
        // sweep and not the one for hovering.
        QTest::mouseMove(window->widgets().scan_delay_entry);
        QTRY_COMPARE(background(window->widgets().scan_btn), color(ACCENT_GREEN));
        QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
        QTest::mouseMove(window->widgets().scan_delay_entry);
        QTRY_COMPARE(background(window->widgets().scan_btn), color(BTN_BG));

        ConfigPanel* panel = window->widgets().config_panel;
        QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
        UniverseSpinBox* box = panel->universe_spin;
        // Six pixels from the right edge is within the arrows; a quarter of the height hits the
        // upper one and three quarters the lower. In a box 24 high that is rows 6 and 18. From
        // universe 1, two clicks up and one down give 3, then 2.
        const QPoint up(box->width() - 6, box->height() / 4);
        const QPoint down(box->width() - 6, box->height() * 3 / 4);
        QTest::mouseClick(box, Qt::LeftButton, {}, up);
        QTest::mouseClick(box, Qt::LeftButton, {}, up);
        QCOMPARE(box->text(), QString("3"));
        QTest::mouseClick(box, Qt::LeftButton, {}, down);
        QCOMPARE(box->text(), QString("2"));
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QCOMPARE(box->text(), QString("2"));

        QCOMPARE(window->widgets().scrollbar->value(), 0);
        // The bar stands at 0, the left end, so a click near its right end must raise the value.
        QTest::mouseClick(window->widgets().scrollbar, Qt::LeftButton, {}, QPoint(window->widgets().scrollbar->width() - 6, 6));
        QVERIFY(window->widgets().scrollbar->value() > 0);
    }

    void all_on_and_all_off_through_the_buttons()
    {
        open_window();
        auto log = std::make_shared<DriverLog>();
        window->control().set_driver(std::make_unique<RecordingDriver>(log));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        // Set between the two clicks, so ALL ON goes out and the frame of ALL OFF fails.
        log->send_error = "Network is unreachable";
        QTest::mouseClick(window->widgets().all_off_btn, Qt::LeftButton);
        // The error comes before the "executed" line: a failed send is reported but doesn't stop
        // the command. The recorded frames hold the 255s alone, yet the channel values have gone
        // to 0.
        QCOMPARE(lines_after_start(*window),
                 QStringList({"green: ALL ON executed", "red: Error: Network is unreachable", "green: ALL OFF executed"}));
        QCOMPARE(int(log->frames.size()), 1);
        QCOMPARE(log->frames[0], std::vector<std::uint8_t>(CHANNELS, 255));
        QCOMPARE(int(window->channel_values()[511]), 0);
    }

    // Return on a focused button presses it, as Space does, Enter on the keypad too.
    void return_presses_the_focused_button_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void return_presses_the_focused_button()
    {
        QFETCH(int, key);
        open_window();
        window->control().set_driver(std::make_unique<RecordingDriver>(std::make_shared<DriverLog>()));
        window->widgets().all_on_btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->widgets().all_on_btn, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(lines_after_start(*window), QStringList{"green: ALL ON executed"});
        QCOMPARE(int(window->channel_values()[0]), 255);
    }

    void all_on_reaches_an_art_net_node()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        open_window();
        // The driver is aimed at the loopback address, so the frame crosses a socket to the
        // receiver above instead of ending in a recording fake.
        window->control().set_driver(std::make_unique<ArtNetDriver>(window->platform().open_datagram_socket, nullptr, "127.0.0.1", 1));
        window->all_on();
        const QByteArray frame = receiver.next().bytes;
        // An ArtDmx packet is an 18-byte header followed by the channel data: 18 + 512 = 530.
        // mid(18) is therefore the channels alone.
        QCOMPARE(frame.size(), 530);
        QCOMPARE(frame.mid(18), QByteArray(CHANNELS, char(255)));
    }

    void closing_closes_the_driver_and_destroys_the_window()
    {
        open_window();
        // The test holds a share of the log, so it can still be read after the window has taken
        // the driver with it.
        auto log = std::make_shared<DriverLog>();
        window->control().set_driver(std::make_unique<RecordingDriver>(log));
        close_window();
        QVERIFY(window.isNull());
        QCOMPARE(log->closes, 1);
        // Closing doesn't send a last blackout frame; the driver is just closed, and once.
        QVERIFY(log->frames.empty());
    }

    void closing_ends_the_line_refresh()
    {
        auto clock = std::make_shared<FakeClock>();
        Platform platform = test_platform(resources.path());
        platform.clock = clock;
        window = open_tester(std::move(platform));
        QVERIFY(window);
        auto port = std::make_shared<SerialLog>();
        window->control().set_driver(std::make_unique<BreakFramedDriver>(fake_serial_factory(port), "COM3", recording_sleep(port)));
        QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        QTRY_COMPARE(port->count("write"), 1);
        clock->advance(BREAK_FRAMED_KEEPALIVE);
        QTRY_COMPARE(port->count("write"), 2); // the line is kept alive while the window is open
        close_window();
        QVERIFY(window.isNull());
        QCOMPARE(clock->waiting(), 0); // the sender has ended with the window
        QCOMPARE(clock->pending(), 0);
        clock->advance(BREAK_FRAMED_KEEPALIVE * 10);
        QCOMPARE(port->count("write"), 2);
        QCOMPARE(port->events.last(), QStringLiteral("close"));
    }

    void closing_without_a_driver()
    {
        open_window();
        close_window();
        QVERIFY(window.isNull());
    }

    // Whatever the outputs are doing, closing tears down in order (no call into what is already
    // gone: the sanitizer build checks it) and nothing goes out afterwards: no poll, no answer, no
    // frame, no keep-alive, no scan.
    void closing_in_every_state_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("Art-Net with a node listed") << "artnet-node";
        QTest::newRow("sACN") << "sacn";
        QTest::newRow("USB") << "usb";
        QTest::newRow("during a sweep") << "sweep";
        QTest::newRow("while a name is looked up") << "lookup";
        QTest::newRow("while an adapter is missing") << "missing";
    }
    void closing_in_every_state()
    {
        QFETCH(QString, state);
        FakeMachine machine;
        machine.clock = std::make_shared<FakeClock>();
        machine.cards->table = {{"eth0", 0x02000001, 0xFF000000}};
        if (state == "usb" || state == "sweep" || state == "missing")
            machine.ports->ports = {{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "USB VID:PID=0403:6001 SER=A6008isP"}};
        const auto& [sockets, listener, serial, usb, ports, watcher, resolver, cards, ola, clock] = machine;
        window = open_tester(machine.platform(resources.path()));
        QVERIFY(window);
        ConfigPanel* panel = window->widgets().config_panel;

        if (state == "artnet-node") {
            QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
            QVERIFY(listener->current);
            std::vector<std::uint8_t> reply(239, 0);
            const QByteArray head = QByteArray::fromHex("4172742d4e6574000021");
            std::copy(head.begin(), head.end(), reply.begin());
            reply[173] = 1;
            reply[174] = 0x80;
            listener->current->on_datagram(0x0200000A, reply); // a node answers: the list is rebuilt soon
            QCOMPARE(window->config().artnet_node_entries().size(), 1);
        } else if (state == "sacn") {
            QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
            QTest::mouseClick(window->widgets().all_on_btn, Qt::LeftButton);
        } else if (state == "sweep") {
            QTest::mouseClick(window->widgets().scan_btn, Qt::LeftButton);
            QTRY_VERIFY(serial->count("write") >= 1);
        } else if (state == "lookup") {
            QTest::mouseClick(panel->artnet_radio, Qt::LeftButton);
            QTest::mouseClick(panel->artnet_combo->lineEdit(), Qt::LeftButton);
            panel->artnet_combo->lineEdit()->selectAll();
            QTest::keyClicks(panel->artnet_combo->lineEdit(), "stage-node");
            QTest::keyClick(panel->artnet_combo->lineEdit(), Qt::Key_Return);
            QCOMPARE(resolver->waiting(), 1);
        } else if (state == "missing") {
            ports->ports.clear();
            serial->gone = true;
            watcher->fire();
            QVERIFY(window->config().usb().waiting_for_device());
        }

        const auto datagrams = sockets->datagrams.size();
        const auto polls = listener->sent.size();
        const int writes = serial->count("write");
        const int listings = ports->listings;
        close_window();
        QVERIFY(window.isNull());
        QVERIFY(!listener->current); // the port let go of
        QCOMPARE(resolver->waiting(), 0);
        // Nothing of the window waits any more: no timer, no thread; time passing does nothing.
        QTRY_COMPARE(clock->waiting(), 0); // a sweep's worker ends its wait at the close
        QCOMPARE(clock->pending(), 0);
        clock->advance(ARTPOLL_INTERVAL + DEVICE_POLL_INTERVAL + BREAK_FRAMED_KEEPALIVE);
        QCOMPARE(listener->sent.size(), polls);
        const auto sacn_goodbyes = state == "sacn" ? std::size_t(3) : std::size_t(0); // Stream_Terminated, at the close
        QCOMPARE(sockets->datagrams.size(), datagrams + sacn_goodbyes);
        QCOMPARE(serial->count("write"), writes);
        QCOMPARE(ports->listings, listings);
    }
};

// Constructing this static object registers the class before main() runs. The moc include after it
// is required because a Q_OBJECT class is defined in this source file and not in a header.
static RegisterUiTest<TestMainWindow> register_main_window;
#include "test_main_window.moc"
