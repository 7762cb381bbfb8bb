// The README's pictures of the window: `tester_screenshots DIR` writes screenshot.png (sending sACN
// to 127.0.0.1 with levels set), screenshot-monitor.png (monitoring sACN universe 1, fed by a
// console played here on 127.0.0.1), screenshot-universes.png (monitoring sACN universes 1-8 on the
// universe overview: two sources on one universe, a chase, a crossed pair), screenshot-diff.png (a
// snapshot of them compared with what is live, a universe changed), screenshot-recording.png (the same
// universes recorded), screenshot-play.png (that recording played back), screenshot-loop.png (a loop test under way, sACN out to
// 127.0.0.1 and back in on universe 1, its window over the main one's lower right) and, where OLA
// is built in, screenshot-rdm.png (the RDM window over the main one, on the dummy responders of an
// OLA daemon started here, the patch drawn with its overlaps) and screenshot-check.png (CHECK RIG's
// window during a pass over the same daemon, screenshot-check-running.png, and at its end) with screenshot-report.png (the report of that
// pass, its first page as headless Chromium draws it, where Chromium is on PATH). `tester_screenshots --screen FILE`
// takes the whole screen instead: the window over all of it, the RDM window where it opens on that
// screen, discovered on the dummy line (to judge the windows at 1024 x 600, 1366 x 768 and
// 1920 x 1080). Run it inside ../shared/tools/isolated under xvfb-run.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QComboBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <cstdio>

#include "BenchSupport.h"
#include "protocol/SacnPacket.h"
#include "protocol/UniverseIdPattern.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/LoopPanel.h"
#include "ui/PlayPanel.h"
#include "ui/RigCheckPanel.h"
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/UniverseOverview.h"
#include "ui/UniverseSpinBox.h"
#include <QLineEdit>
#include <QPainter>
#ifdef TESTER_SCREENSHOT_RDM
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "engine/RigSurvey.h"

#include "support/OlaDaemon.h"
#include "ui/RdmPanel.h"
#endif

namespace {

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(DMXTester& window, const QString& path)
{
    settle(300);
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The window with `dialog` drawn over its lower right, where such a window opens beside the faders.
bool save_with(DMXTester& window, QWidget& dialog, const QString& path)
{
    QImage picture = window.grab().toImage();
    const QImage over = dialog.grab().toImage();
    QPainter painter(&picture);
    painter.drawImage(picture.width() - over.width() - 16, picture.height() - over.height() - 16, over);
    painter.end();
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

#ifdef TESTER_SCREENSHOT_RDM
// The report of `findings` as a browser shows its first page: written as the window writes it,
// drawn by headless Chromium at A4's size at 96 dpi. Without Chromium, no picture (and no fault).
bool save_report_page(const RigFindings& findings, const QString& path)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        std::printf("no chromium on PATH: no picture of the report\n");
        return true;
    }
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("rig.html"));
    write_rig_report(page, findings, rig_json(findings));
    QStringList arguments{"--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                          "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                          "--user-data-dir=" + dir.filePath(QStringLiteral("profile")), "--window-size=794,1123",
                          "--screenshot=" + QFileInfo(path).absoluteFilePath(), QUrl::fromLocalFile(page).toString()};
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox")); // Chromium will not start as root without it
#endif
    QProcess browser;
    browser.start(chromium, arguments);
    const bool drawn = browser.waitForFinished(60000) && browser.exitCode() == 0 && QFileInfo::exists(path);
    std::printf("%s %s\n", drawn ? "wrote" : "could not write", qPrintable(path));
    return drawn;
}

// Opens the RDM window on OLA's dummy line, discovers it and chooses the moving light; its table.
QTableWidget* discover_the_dummy_line(DMXTester& window)
{
    window.open_rdm();
    RdmPanel* rdm = window.rdm_panel();
    rdm->discover(true);
    QElapsedTimer clock;
    clock.start();
    while ((rdm->busy() || rdm->fixtures().size() < 6) && clock.elapsed() < 15000)
        settle(20);
    QTableWidget* table = rdm->widgets().table;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QLatin1String("7a70:ffffff02"))
            table->setCurrentCell(row, 0);
    return table;
}
#endif

} // namespace

#ifdef TESTER_SCREENSHOT_RDM
// The whole screen: the window over all of it, and the RDM window where it places itself.
int whole_screen(const QString& path)
{
    auto* window = new DMXTester(platform_without_devices());
    window->setGeometry(QApplication::primaryScreen()->availableGeometry()); // where no window manager maximises
    window->showMaximized();
    settle(500);
    OlaDaemon daemon;
    if (!daemon.start() || !daemon.patch(1, QStringLiteral("Truss"))) {
        std::printf("olad did not start: no picture\n");
        return 1;
    }
    window->config().ola().settings.server = daemon.server();
    QTest::mouseClick(window->widgets().config_panel->ola_radio, Qt::LeftButton);
    discover_the_dummy_line(*window);
    settle(800);
    const bool saved = QApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    window->close_rdm();
    delete window;
    return saved ? 0 : 1;
}
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
#ifdef TESTER_SCREENSHOT_RDM
    if (argc == 3 && QByteArray(argv[1]) == "--screen")
        return whole_screen(QString::fromLocal8Bit(argv[2]));
#endif
    if (argc != 2) {
        std::fprintf(stderr, "usage: tester_screenshots DIR | --screen FILE\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    auto* window = new DMXTester(platform_without_devices());
    window->show();
    settle(300);

    // Sending: sACN to 127.0.0.1, chosen as the operator chooses it, and a look on the first
    // channels, each change sent and logged.
    ConfigPanel* panel = window->widgets().config_panel;
    panel->build_network_rows();
    panel->sacn_combo->setEditText(QStringLiteral("127.0.0.1"));
    QTest::mouseClick(panel->sacn_radio, Qt::LeftButton);
    const int look[] = {255, 255, 200, 128, 64, 0, 180, 180, 90, 30, 255, 0, 0, 150};
    for (int channel = 0; channel < int(std::size(look)); ++channel) {
        window->control().channel_values[std::size_t(channel)] = static_cast<std::uint8_t>(look[channel]);
        window->update_faders();
        window->update_channel_labels();
        window->send_dmx(channel, look[channel], true);
    }
    bool ok = save(*window, out.filePath(QStringLiteral("screenshot.png")));

    // Monitoring: a console on 127.0.0.1 sends universe 1 at 44 frames a second.
    QTest::mouseClick(panel->monitor_radio, Qt::LeftButton);
    SacnSource console;
    console.cid.fill(0xC1);
    console.name = QStringLiteral("Console A");
    SacnPacket packet(console, 100);
    QUdpSocket sender;
    std::vector<std::uint8_t> levels(CHANNELS, 0);
    for (int frame = 0; frame < 88; ++frame) {
        for (int channel = 0; channel < 48; ++channel)
            levels[std::size_t(channel)] = static_cast<std::uint8_t>((channel * 37 + frame * 3) % 256);
        const auto& bytes = packet.encode(1, static_cast<std::uint8_t>(frame), 0, levels);
        sender.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), QHostAddress::LocalHost, SACN_PORT);
        settle(23);
    }
    ok = save(*window, out.filePath(QStringLiteral("screenshot-monitor.png"))) && ok;

    // Monitoring a set: universes 1-8, typed in the universe box. Console A sends the ID pattern
    // on 1-4 and a chase on 3, a backup desk universe 1 at a lower priority, a media server 5-8
    // with 6 and 7 crossed on the way.
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1-8"));
    window->apply_driver_config();
    SacnSource backup;
    backup.cid.fill(0xB2);
    backup.name = QStringLiteral("Backup Desk");
    SacnSource server;
    server.cid.fill(0xD3);
    server.name = QStringLiteral("Media Server");
    SacnPacket backup_packet(backup, 50);
    SacnPacket server_packet(server, 100);
    const auto send_to = [&](SacnPacket& from, int universe, int frame, const std::array<std::uint8_t, CHANNELS>& levels) {
        const auto& bytes = from.encode(universe, static_cast<std::uint8_t>(frame), 0, std::vector<std::uint8_t>(levels.begin(), levels.end()));
        sender.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), QHostAddress::LocalHost, SACN_PORT);
    };
    for (int frame = 0; frame < 132; ++frame) {
        for (int universe = 1; universe <= 4; ++universe) {
            std::array<std::uint8_t, CHANNELS> sent = universe_id_levels(universe);
            if (universe == 3)
                for (std::size_t channel = 16; channel < 32; ++channel)
                    sent[channel] = static_cast<std::uint8_t>((channel * 29 + std::size_t(frame) * 17) % 256);
            send_to(packet, universe, frame + 88, sent);
        }
        send_to(backup_packet, 1, frame, universe_id_levels(1));
        for (int universe = 5; universe <= 8; ++universe)
            send_to(server_packet, universe, frame, universe_id_levels(universe == 6 ? 7 : universe == 7 ? 6 : universe));
        settle(23);
        if (frame == 100) // universe 6 picked: its frames on the faders, the crossed pair in view
            panel->universe_overview->setCurrentCell(5, 0);
    }
    ok = save(*window, out.filePath(QStringLiteral("screenshot-universes.png"))) && ok;

    // Recording the same universes for two seconds: REC beside the categories, the figures
    // counting up where the state is said.
    QTemporaryDir kept;
    const QString recording = kept.filePath(QStringLiteral("rig.pcapng"));
    window->choose_capture_file = [&](bool) { return recording; };
    QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
    for (int frame = 132; frame < 220; ++frame) {
        for (int universe = 1; universe <= 8; ++universe)
            send_to(universe <= 4 ? packet : server_packet, universe, frame, universe_id_levels(universe == 6 ? 7 : universe == 7 ? 6 : universe));
        settle(23);
    }
    settle(600); // the figures brought up to date
    ok = save(*window, out.filePath(QStringLiteral("screenshot-recording.png"))) && ok;
    QTest::mouseClick(panel->rec_btn, Qt::LeftButton);

    // A snapshot of the same universes compared with what is live a moment later, when the media
    // server has moved universe 5's first channels: universe 5 shown, its changed channels outlined.
    const QString snapshot = kept.filePath(QStringLiteral("look.json"));
    window->choose_snapshot_file = [&](bool) { return snapshot; };
    QTest::mouseClick(panel->snapshot_btn, Qt::LeftButton);
    panel->universe_overview->setCurrentCell(4, 0);
    for (int frame = 220; frame < 264; ++frame) {
        std::array<std::uint8_t, CHANNELS> moved = universe_id_levels(5);
        for (std::size_t channel = 8; channel < 16; ++channel)
            moved[channel] = 255;
        send_to(server_packet, 5, frame, moved);
        for (int universe = 1; universe <= 4; ++universe)
            send_to(packet, universe, frame + 88, universe_id_levels(universe));
        send_to(backup_packet, 1, frame, universe_id_levels(1));
        for (int universe = 6; universe <= 8; ++universe)
            send_to(server_packet, universe, frame, universe_id_levels(universe == 6 ? 7 : universe == 7 ? 6 : universe));
        settle(23);
    }
    QTest::mouseClick(panel->compare_btn, Qt::LeftButton);
    ok = save(*window, out.filePath(QStringLiteral("screenshot-diff.png"))) && ok;
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1"));

    // A loop test: sACN out to 127.0.0.1, back in on universe 1 through the loopback; the picture
    // two thirds of the way through its 300 frames.
    QTest::mouseClick(panel->send_radio, Qt::LeftButton);
    window->open_loop();
    if (LoopPanel* loop = window->loop_panel()) {
        loop->resize(700, 330);
        settle(6700);
        ok = save_with(*window, *loop, out.filePath(QStringLiteral("screenshot-loop.png"))) && ok;
        window->close_loop();
    } else {
        std::printf("the loop test did not open: no loop picture\n");
        ok = false;
    }

    // Playing the recording back to universes 1-8 of 127.0.0.1, its window over the main one's
    // lower right, a second into the file.
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1-8"));
    window->apply_driver_config();
    window->open_play();
    if (PlayPanel* play = window->play_panel()) {
        play->resize(640, 200);
        play->open_file(recording);
        play->play();
        settle(1000);
        ok = save_with(*window, *play, out.filePath(QStringLiteral("screenshot-play.png"))) && ok;
        window->close_play();
    } else {
        std::printf("the playback window did not open: no playback picture\n");
        ok = false;
    }
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1"));
    window->apply_driver_config();

#ifdef TESTER_SCREENSHOT_RDM
    // RDM: OLA's dummy line, discovered; the moving light chosen. The RDM window is drawn over the
    // main one's lower right, where it opens beside the faders.
    QTest::mouseClick(panel->send_radio, Qt::LeftButton);
    OlaDaemon daemon;
    if (daemon.start() && daemon.patch(1, QStringLiteral("Truss"))) {
        window->config().ola().settings.server = daemon.server();
        QTest::mouseClick(panel->ola_radio, Qt::LeftButton);
        window->all_off();
        QTableWidget* table = discover_the_dummy_line(*window);
        RdmPanel* rdm = window->rdm_panel();
        table->resizeColumnsToContents();
        rdm->resize(860, 430);
        settle(600);
        table->scrollToItem(table->currentItem(), QAbstractItemView::PositionAtCenter); // the light's row in view
        settle(100);
        ok = save_with(*window, *rdm, out.filePath(QStringLiteral("screenshot-rdm.png"))) && ok;
        window->close_rdm();
        // CHECK RIG on the same daemon: its window at the end of a pass, what needs attention.
        window->survey_settings.discovery_wait = std::chrono::milliseconds(1500);
        window->open_check_rig();
        if (RigCheckPanel* check = window->check_rig_panel()) {
            check->resize(760, 400);
            QElapsedTimer waited;
            waited.start();
            // During the pass: once the first steps have said what they found.
            while (check->running() && check->widgets().results->document()->blockCount() < 3 && waited.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            ok = save_with(*window, *check, out.filePath(QStringLiteral("screenshot-check-running.png"))) && ok;
            while (check->running() && waited.elapsed() < 60000)
                settle(100);
            settle(200); // the patch reaches the overview and the faders a picture or two after the end
            ok = save_with(*window, *check, out.filePath(QStringLiteral("screenshot-check.png"))) && ok;
            if (check->findings())
                ok = save_report_page(*check->findings(), out.filePath(QStringLiteral("screenshot-report.png"))) && ok;
            window->close_check_rig();
        } else {
            std::printf("the check rig window did not open: no picture\n");
            ok = false;
        }
    } else {
        std::printf("olad did not start: no RDM picture\n");
        ok = false;
    }
#endif
    window->close();
    delete window;
    return ok ? 0 : 1;
}
