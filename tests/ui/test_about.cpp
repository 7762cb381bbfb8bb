// The About box: where it opens, what it holds, that it keeps the main window from input, and how
// it closes.

#include <QLabel>
#include <QPushButton>

#include "UiTests.h"
#include "WindowFixture.h"
#include "support/FakePlatform.h"
#include "ui/AboutDialog.h"

class TestAbout : public QObject {
    Q_OBJECT

    QTemporaryDir resources;
    QPointer<DMXTester> window;
    std::shared_ptr<RecordingLinkOpener> links;

    // The click returns with the box still open, so the active modal widget can be read straight
    // after it. Null when no modal widget is up or it is of another type; callers check before
    // use.
    AboutDialog* open_about()
    {
        QTest::mouseClick(window->widgets().about_btn, Qt::LeftButton);
        return dynamic_cast<AboutDialog*>(QApplication::activeModalWidget());
    }

    QLabel* label_with_text(QWidget* dialog, const QString& text)
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }

private slots:
    void init()
    {
        links = std::make_shared<RecordingLinkOpener>();
        Platform platform = test_platform(resources.path());
        platform.links = links;
        window = open_tester(std::move(platform));
        QVERIFY(window);
    }
    // Tests may end with the box still open, so an active modal widget is deleted first, then the
    // window. Both pointers may be null here, which delete accepts.
    void cleanup()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            delete modal;
        delete window.data();
    }

    // Centred over the main window: 100 + (1200 - 380) / 2 = 510 and 50 + (820 - 210) / 2 = 355.
    // An odd remainder is dropped (221 / 2 gives 110), and a window smaller than the box gives its
    // own top left corner, not a point outside it.
    void placement_data()
    {
        QTest::addColumn<QRect>("main_window");
        QTest::addColumn<QPoint>("dialog");
        QTest::newRow("usual size") << QRect(100, 50, 1200, 820) << QPoint(510, 355);
        QTest::newRow("601 wide") << QRect(0, 20, 601, 820) << QPoint(110, 325);
        QTest::newRow("smaller than the dialog") << QRect(40, 30, 300, 200) << QPoint(40, 30);
    }
    void placement()
    {
        QFETCH(QRect, main_window);
        QFETCH(QPoint, dialog);
        QCOMPARE(AboutDialog::placement(main_window), dialog);
    }

    void opens_modal_over_the_main_window()
    {
        AboutDialog* about = open_about();
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QString("About ZELQO DMX Tester"));
        QCOMPARE(about->size(), QSize(380, 210));
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QCOMPARE(about->pos(), AboutDialog::placement(QRect(window->mapToGlobal(QPoint(0, 0)), window->size())));
        for (const char* text : {"ZELQO DMX Tester", "Version 1.0.0", "Web: ", "Email: ", "Made with love for the VJ community."})
            QVERIFY2(label_with_text(about, text), text);

        // The main window takes no input while the box is open.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          point_in(window->widgets().all_on_btn, window->widgets().all_on_btn->rect().center(), window));
        // Click and key both go to the window handle, the way desktop input arrives, so the modal
        // block applies to them; events sent straight to the button would go round it.
        QTest::keyClick(window->windowHandle(), Qt::Key_Right);
        QVERIFY(lines_after_start(*window).isEmpty());
        QCOMPARE(int(window->channel_values()[0]), 0);
    }

    void links_open_through_the_desktop()
    {
        AboutDialog* about = open_about();
        QVERIFY(about);
        QTest::mouseClick(label_with_text(about, ABOUT_WEB_ADDRESS), Qt::LeftButton);
        QTest::mouseClick(label_with_text(about, ABOUT_EMAIL_ADDRESS), Qt::LeftButton);
        // The label shows the bare address; the "mailto:" prefix appears only in what is handed to
        // the opener.
        QCOMPARE(links->opened, QStringList({ABOUT_WEB_ADDRESS, QString("mailto:") + ABOUT_EMAIL_ADDRESS}));
    }

    void closes_only_through_its_button()
    {
        QPointer<AboutDialog> about = open_about();
        QVERIFY(about);
        QTest::keyClick(about->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(about->windowHandle(), Qt::Key_Return);
        QVERIFY(about && about->isVisible());
        QTest::mouseClick(about->findChild<QPushButton*>("accept_btn"), Qt::LeftButton);
        // Deletion by deleteLater() waits for an event loop to run it; sending the deferred
        // deletes here carries it out at once, and the QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about.isNull());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          point_in(window->widgets().all_on_btn, window->widgets().all_on_btn->rect().center(), window)); // input is back
        QCOMPARE(lines_after_start(*window), QStringList({"green: ALL ON executed"}));
    }
};

// Runs before main() and stores a factory rather than an instance, so no test object is built
// during static initialisation.
static RegisterUiTest<TestAbout> register_about;
#include "test_about.moc"
