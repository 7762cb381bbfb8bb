// RDM: a full discovery of 100 responders on OLA's dummy line, through the tester's OLA transport
// against OLA's own ola_rdm_discover on the same line (its process start included), per fixture;
// and the window's longest event-loop stall while its RDM window discovers and reads all 100,
// against the same window idle for as long.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "BenchSupport.h"
#include "rdm/OlaRdm.h"
#include "support/OlaDaemon.h"
#include "ui/DMXTester.h"
#include "ui/RdmPanel.h"

namespace {

constexpr int FIXTURES = 100;

} // namespace

void bench_rdm(int runs)
{
    // OLA's command-line tools reach port 9010 alone: the daemon listens there (this benchmark
    // runs inside ../shared/tools/isolated, where nothing else does).
    OlaDaemon daemon({QStringLiteral("dummy_device_count = %1").arg(FIXTURES), "dimmer_count = 0", "moving_light_count = 0",
                      "advanced_dimmer_count = 0", "sensor_device_count = 0", "network_device_count = 0", "ack_timer_count = 0"},
                     9010);
    if (!daemon.start() || !daemon.patch(1, "Bench"))
        throw std::runtime_error("olad did not start on port 9010");

    std::vector<double> ours_ms, olas_ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto line = open_ola_rdm(machine_ola_connector(), daemon.server(), 1);
        const std::size_t found = line->discover(true).size();
        ours_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (found != FIXTURES)
            throw std::runtime_error("the tester did not find every responder");
        line.reset();

        clock.restart();
        QProcess tool;
        tool.start(QStringLiteral("ola_rdm_discover"), {"-u", "1", "--full"});
        tool.waitForFinished(60000);
        olas_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (tool.readAllStandardOutput().count('\n') != FIXTURES)
            throw std::runtime_error("ola_rdm_discover did not list every responder");
    }
    std::printf("RDM (%d full discoveries of %d responders each way, alternating)\n", runs, FIXTURES);
    print_figure("full discovery, per fixture", median(ours_ms) / FIXTURES, "ms", "ola_rdm_discover --full", median(olas_ms) / FIXTURES);

    auto* window = new DMXTester(platform_without_devices());
    window->show();
    window->config().ola().settings.server = daemon.server();
    window->config().choose_ola(OlaChoice{daemon.server(), 1});
    QApplication::processEvents();
    window->open_rdm();
    RdmPanel* panel = window->rdm_panel();
    if (!panel)
        throw std::runtime_error("the RDM window did not open");
    double ran_ms = 0;
    panel->discover(true);
    const double busy_stall = longest_wait_while([panel] { return panel->busy(); }, 120000, &ran_ms);
    if (panel->fixtures().size() != FIXTURES)
        throw std::runtime_error("the RDM window did not read every fixture");
    double idle_ms = 0;
    const double idle_stall = longest_wait_while([] { return true; }, ran_ms, &idle_ms);
    std::printf("  the RDM window discovered and read %d fixtures in %.0f ms\n", FIXTURES, ran_ms);
    print_figure("longest window stall, discovering and reading", busy_stall, "ms", "the same window idle as long", idle_stall);
    window->close();
    delete window;
}
