// The output console: tagged lines, the view that follows the end, and the key filter that keeps
// the operator from editing the log.

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QtTest>

#include "UiTests.h"
#include "ui/OutputConsole.h"
#include "ui/Palette.h"

namespace {

// How many pixels in the given row band are drawn in `wanted` (red or green text), counting the
// antialiased edges of glyphs by the channel that dominates them.
int pixels_of(const QImage& image, const QColor& wanted, int top, int bottom)
{
    // Only the channel is chosen here; the exact shade of the wanted colour plays no part. A pixel
    // of (200, 80, 80) leads by 120 and counts as red, while grey text or background has a lead of
    // 0 and counts for neither colour.
    const bool red = wanted.red() > wanted.green();
    int count = 0;
    // The band is clamped to the image, so a caller may pass rows that run past its edges.
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int lead = red ? pixel.red() - pixel.green() : pixel.green() - pixel.red();
            // The comparison adds 0 or 1. The margin of 60 leaves out the faintest glyph edges,
            // whose tint is close to the background.
            count += lead > 60;
        }
    }
    return count;
}

QStringList all_lines(const OutputConsole& console)
{
    // Reads the log through its public line access, so a comparison of the whole list also catches
    // extra or missing lines.
    QStringList result;
    for (qsizetype i = 0; i < console.line_count(); ++i)
        result << console.line_text(i);
    return result;
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT

    std::unique_ptr<OutputConsole> console;

private slots:
    void init()
    {
        console = std::make_unique<OutputConsole>();
        // The height comes from the size hint, which is what the six-row test measures; the fixed
        // width of 600 is what the long-line test overruns.
        console->resize(600, console->sizeHint().height());
        console->show();
        // Tests that read the screen or send input need a window that is really shown. If this
        // fails, QtTest skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(console.get()));
    }
    void cleanup() { console.reset(); }

    void shows_six_lines()
    {
        QCOMPARE(console->visible_rows(), 6);
    }

    void error_lines_are_red_from_start_to_end()
    {
        // The red line stands between two green ones, so colour leaking up or down into a
        // neighbouring row would be noticed.
        console->append_line("Channel 001 = 255", false);
        console->append_line("Error sending DMX: Network is unreachable", true);
        console->append_line("ALL OFF executed", false);
        QCOMPARE(console->line_color(0), color(ACCENT_GREEN));
        QCOMPARE(console->line_color(1), color(ACCENT_RED));
        QCOMPARE(console->line_color(2), color(ACCENT_GREEN));

        // The text area, inside the outline (green while the console has the focus).
        const QImage image = console->grab(console->rect().adjusted(1, 0, -1, 0)).toImage();
        const int line = QFontMetrics(console->font()).lineSpacing();
        // Text starts 2 pixels down and row n begins at 2 + n * line, so row1 is the second row.
        // With a line spacing of 15 it covers pixel rows 17 to 31. The grab trims only the left
        // and right sides, so these heights still count from the widget's top.
        const int row1 = 2 + line;
        QVERIFY(pixels_of(image, color(ACCENT_RED), row1, row1 + line) > 50);
        // No green at all in the band means the whole message is red, not just its first word.
        QCOMPARE(pixels_of(image, color(ACCENT_GREEN), row1, row1 + line), 0);
        QCOMPARE(pixels_of(image, color(ACCENT_RED), row1 + line, row1 + 2 * line), 0);
        // The lower bounds only prove that text was drawn; glyph shapes depend on the font, so no
        // exact count is possible.
        QVERIFY(pixels_of(image, color(ACCENT_GREEN), row1 + line, row1 + 2 * line) > 20);
    }

    // A line longer than the view wraps at its spaces onto the rows below it: every word in view,
    // none cut at the edge; copied, it is one line as it was said.
    void a_long_line_wraps_at_its_spaces()
    {
        const QString long_line = "OLA has no universe 7: patch one first (ola_patch --device D --port P --universe 7) or choose "
                                  "another in the universe list, then press Refresh and try again";
        const int height = console->height();
        console->append_line(long_line, true);
        console->append_line("next", false);
        QCOMPARE(all_lines(*console), QStringList({long_line, "next"}));
        QCOMPARE(console->height(), height);
        const qsizetype rows = console->rows_of_line(0);
        QVERIFY(rows >= 2);
        // Each row within the view, and the text whole across them; "next" on a row of its own.
        const QImage image = console->grab(console->rect().adjusted(1, 0, -1, 0)).toImage();
        const int line = QFontMetrics(console->font()).lineSpacing();
        QCOMPARE(console->first_visible_line(), 0);
        for (int row = 0; row < rows; ++row)
            QVERIFY2(pixels_of(image, color(ACCENT_RED), 2 + row * line, 2 + (row + 1) * line) > 0, qPrintable(QString::number(row)));
        QVERIFY(pixels_of(image, color(ACCENT_GREEN), 2 + int(rows) * line, 2 + int(rows + 1) * line) > 0);
        console->select_all();
        QCOMPARE(console->selected_text(), long_line + "\nnext\n");
        // Narrower, it takes more rows; the first row breaks after a word, at a space.
        console->resize(300, console->height());
        QVERIFY(console->rows_of_line(0) > rows);
    }

    // A line with a character the console's font lacks (another font draws it, wider) is drawn
    // whole when it arrives, as a full redraw draws it.
    void a_line_drawn_by_another_font_arrives_whole()
    {
        console->append_line(QString::fromUtf8("Loop test: ✓ 300 of 300 frames back — median 1.2 ms"), false);
        QApplication::processEvents();
        const QImage on_screen = console->screen()->grabWindow(console->winId()).toImage();
        const QImage redrawn = console->grab().toImage();
        QCOMPARE(on_screen.convertToFormat(QImage::Format_RGB32), redrawn.convertToFormat(QImage::Format_RGB32));
    }

    // Appending moves what is on screen instead of redrawing it; the pixels on screen must equal a
    // full redraw after every line.
    void screen_matches_a_full_redraw_while_lines_arrive()
    {
        for (int i = 0; i < 20; ++i) {
            console->append_line(i % 5 == 0 ? QString("Error sending DMX: long error number %1").arg(i)
                                            : QString("Channel %1 = 255").arg(i, 3, 10, QChar('0')),
                                 i % 5 == 0);
            // Pending paint events must be handled first, or the screen would still show the state
            // before this line.
            QApplication::processEvents();
            // This reads what is already on the screen, whereas grab() below makes the widget
            // paint itself anew.
            const QImage on_screen = console->screen()->grabWindow(console->winId()).toImage();
            const QImage redrawn = console->grab().toImage();
            // Images of different formats do not compare equal, so both are brought to one format
            // without alpha.
            QCOMPARE(on_screen.convertToFormat(QImage::Format_RGB32), redrawn.convertToFormat(QImage::Format_RGB32));
        }
    }

    void message_with_line_breaks_keeps_its_tag_on_every_line()
    {
        console->append_line("first\nsecond", true);
        QCOMPARE(all_lines(*console), QStringList({"first", "second"}));
        // Index 1 is the line made by the break; it must carry the error tag given once for the
        // whole message.
        QVERIFY(console->line_is_error(1));
    }

    void each_line_brings_the_view_back_to_the_end()
    {
        for (int i = 0; i < 50; ++i)
            console->append_line(QString("line %1").arg(i), false);
        // The view shows the last lines and the empty line after the final line break.
        QCOMPARE(console->first_visible_line(), 51 - console->visible_rows());
        // With six rows the first visible line is 45 at the end (51 - 6), and 20 lines back makes
        // it 25 (31 - 6).
        console->scroll_lines(-20);
        QCOMPARE(console->first_visible_line(), 31 - console->visible_rows());
        // An angle delta of 120 is one wheel notch, and it moves the view three lines up: from 25
        // to 22, which is 28 - 6.
        QWheelEvent wheel(QPointF(10, 10), console->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(console.get(), &wheel);
        QCOMPARE(console->first_visible_line(), 28 - console->visible_rows());
        console->append_line("after", false);
        // The new line makes 52 rows with the empty one, so the view jumps from 22 to 46 although
        // it had been scrolled back.
        QCOMPARE(console->first_visible_line(), 52 - console->visible_rows());
    }

    // True means the filter stops the key before the console can act on it. Navigation, focus and
    // copy keys must pass.
    void key_filter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << true;
        QTest::newRow("shift letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("tab: the focus moves on") << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
        QTest::newRow("shift tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        QTest::newRow("shift insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << true;
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << false;
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << false;
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << false;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << false;
        QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << false;
        QTest::newRow("end") << int(Qt::Key_End) << int(Qt::NoModifier) << false;
        QTest::newRow("control") << int(Qt::Key_Control) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl c") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
        // Ctrl+V passes the filter; that it still pastes nothing is checked on a real console in
        // typing_changes_nothing_and_copy_works().
        QTest::newRow("ctrl v") << int(Qt::Key_V) << int(Qt::ControlModifier) << false;
    }
    void key_filter()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, swallowed);
        // The event is built without text, so the answer can rest only on the key code and the
        // modifiers.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ConsoleKeyFilter::prevent_typing(event), swallowed);
    }

    void typing_changes_nothing_and_copy_works()
    {
        console->append_line("ALL ON executed", false);
        console->append_line("Error: boom", true);
        console->setFocus();
        // A known text makes both failures visible: a paste would put it into the log, and a cut
        // would replace it on the clipboard.
        QApplication::clipboard()->setText("clipboard before");

        QTest::keyClicks(console.get(), "abc");
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(console.get(), key);
        QTest::keyClick(console.get(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(console.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(all_lines(*console), QStringList({"ALL ON executed", "Error: boom"}));

        // Select the second line with the keyboard, then cut (nothing happens) and copy.
        QTest::keyClick(console.get(), Qt::Key_Home, Qt::ControlModifier);
        // Ctrl+Home went to the very start, so Down lands at the start of the second line and
        // Shift+End then selects exactly that line.
        QTest::keyClick(console.get(), Qt::Key_Down);
        QTest::keyClick(console.get(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(console.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("clipboard before"));
        QCOMPARE(all_lines(*console), QStringList({"ALL ON executed", "Error: boom"}));
        QTest::keyClick(console.get(), Qt::Key_C, Qt::ControlModifier);
        // Only the text up to the line's end was selected, so no line break is copied.
        QCOMPARE(QApplication::clipboard()->text(), QString("Error: boom"));

        console->select_all();
        QTest::keyClick(console.get(), Qt::Key_C, Qt::ControlModifier);
        // Selecting everything includes the break after the last line, hence the final "\n".
        QCOMPARE(QApplication::clipboard()->text(), QString("ALL ON executed\nError: boom\n"));
    }

    void mouse_drag_selects()
    {
        console->append_line("Channel 001 = 255", false);
        const QFontMetrics metrics(console->font());
        // Half a line below the top of the text, well inside the first row whatever the font.
        const int y = 2 + metrics.lineSpacing() / 2;
        QTest::mousePress(console.get(), Qt::LeftButton, {}, QPoint(2, y));
        // The end point is the measured width of "Channel", the boundary before the space. A move
        // has no button of its own, so the held left button is given in the button state, which
        // marks it as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(2 + metrics.horizontalAdvance("Channel"), y),
                         console->mapToGlobal(QPointF(2 + metrics.horizontalAdvance("Channel"), y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(console.get(), &move);
        // The selection is already there while the button is still down; no release is sent.
        QCOMPARE(console->selected_text(), QString("Channel"));
    }
};

static RegisterUiTest<TestConsole> register_console;
#include "test_console.moc"
