// A survey of 100 fixtures over OLA (olad's dummy line): dmxcheck's survey pass, its network
// listening cut to a moment, against OLA's own tools doing the same reads in the same run:
// ola_rdm_discover --full, then one ola_rdm_get for each parameter the survey asked of each
// fixture (their process starts included: they are what a technician would otherwise run).

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <stdexcept>

#include "BenchSupport.h"
#include "app/MachinePlatform.h"
#include "engine/RigSurveyRun.h"
#include "support/OlaDaemon.h"

namespace {

constexpr int FIXTURES = 100;

// The gets that read `fixture` as the survey read it: its device info and labels, its
// personality, status, hours, slots.
std::vector<QStringList> reads_of(const SurveyedFixture& surveyed)
{
    std::vector<QStringList> reads{{"device_info"}, {"manufacturer_label"}, {"device_model_description"}, {"device_label"},
                                   {"software_version_label"}, {"status_messages", "error"}, {"lamp_hours"}, {"device_hours"},
                                   {"slot_info"}};
    const RdmFixture& fixture = surveyed.fixture;
    if (fixture.info)
        reads.push_back({"dmx_personality_description", QString::number(fixture.info->personality)});
    for (int slot = 0; slot < surveyed.slot_names.size(); ++slot)
        reads.push_back({"slot_description", QString::number(slot)});
    for (const RdmSensor& sensor : surveyed.sensors) {
        reads.push_back({"sensor_definition", QString::number(sensor.definition.number)});
        reads.push_back({"sensor_value", QString::number(sensor.definition.number)});
    }
    return reads;
}

} // namespace

void bench_survey(int runs)
{
    // OLA's command-line tools reach port 9010 alone: the daemon listens there.
    OlaDaemon daemon({QStringLiteral("dummy_device_count = %1").arg(FIXTURES), "dimmer_count = 0", "moving_light_count = 0",
                      "advanced_dimmer_count = 0", "sensor_device_count = 0", "network_device_count = 0", "ack_timer_count = 0"},
                     9010);
    if (!daemon.start() || !daemon.patch(1, "Bench"))
        throw std::runtime_error("olad did not start on port 9010");
    const Platform platform = machine_platform(QStringLiteral("tester_bench"));
    std::vector<double> ours_ms, olas_ms;
    long long reads = 0;
    for (int run = 0; run < runs; ++run) {
        SurveySettings settings;
        settings.ola = daemon.server();
        settings.discovery_wait = std::chrono::milliseconds(1); // the network here holds nothing
        settings.listen = std::chrono::milliseconds(1);
        SurveyHooks hooks;
        hooks.wait = [](std::chrono::milliseconds) { return true; };
        hooks.now = std::chrono::steady_clock::now;
        QElapsedTimer clock;
        clock.start();
        const RigFindings findings = survey_rig(platform, settings, hooks);
        ours_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        std::vector<std::pair<QString, QStringList>> gets;
        for (const SurveyedPath& path : findings.paths)
            for (const SurveyedFixture& fixture : path.fixtures)
                for (const QStringList& read : reads_of(fixture))
                    gets.emplace_back(fixture.fixture.uid.text(), read);
        if (findings.paths.empty() || findings.paths.front().fixtures.size() != FIXTURES)
            throw std::runtime_error("the survey did not read every fixture");
        reads = static_cast<long long>(gets.size());

        clock.restart();
        QProcess tool;
        tool.start(QStringLiteral("ola_rdm_discover"), {"-u", "1", "--full"});
        tool.waitForFinished(60000);
        for (const auto& [uid, read] : gets) {
            tool.start(QStringLiteral("ola_rdm_get"), QStringList{"-u", "1", "--uid", uid} + read);
            tool.waitForFinished(60000);
        }
        olas_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("survey: %d fixtures over OLA, %lld reads (%d runs each way, alternating)\n", FIXTURES, reads, runs);
    print_figure("the survey's pass", median(ours_ms), "ms", "ola_rdm_discover --full and one ola_rdm_get per read", median(olas_ms));
}
