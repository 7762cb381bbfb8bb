#pragma once
// One pass over a rig: the Art-Net nodes that answer a poll and the sACN sources that announce
// themselves, heard together; a short listen on the sACN universes found (or asked for) and the
// Art-Net frames heard meanwhile; the OLA daemon's universes where asked; the interfaces on the
// machine; then RDM on every path that carries it (each node's output port, each OLA universe, an
// Enttec Pro named):
// the fixtures discovered and read whole; with loop tests, each node output that has a way back
// proved by frames sent through it. What could not be checked is kept with why. dmxcheck
// runs it on its waits; each step's result is told as it comes.

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "control/LoopRun.h"
#include "core/LogSink.h"
#include "core/UniverseSet.h"
#include "drivers/OlaDriver.h"
#include "engine/RigSurvey.h"
#include "platform/Platform.h"

// E1.31 sources announce their universes every 10 s: a survey listens a little longer.
inline constexpr std::chrono::milliseconds SURVEY_DISCOVERY_WAIT{11000};
// How long the universes found are listened to, for their sources' rates and priorities.
inline constexpr std::chrono::milliseconds SURVEY_LISTEN{2500};
// A loop test of a path in a survey: 3 s of frames.
inline constexpr long long SURVEY_LOOP_FRAMES = 90;
// A fixture whose footprint is this or less has its slots' names asked.
inline constexpr int SURVEY_SLOT_NAMES_UP_TO = 64;

struct SurveySettings {
    std::optional<std::uint32_t> via; // the card to poll and listen through; none: every card up
    UniverseSet universes;            // sACN universes listened to besides those announced
    std::optional<OlaServer> ola;     // the OLA daemon to ask; none: OLA is not asked
    QString enttec_pro;               // an Enttec Pro's port whose line is read over RDM too; empty: none
    // The interfaces already found, by label (the window's device list); none: the machine's
    // ports and USB bus are scanned.
    std::optional<QStringList> interfaces;
    std::chrono::milliseconds discovery_wait = SURVEY_DISCOVERY_WAIT;
    std::chrono::milliseconds listen = SURVEY_LISTEN;
    // A short loop test on each node output with a way back (its fixtures take the test frames);
    // why not for every other path.
    bool loop = false;
    LoopSettings loop_run{SURVEY_LOOP_FRAMES, LOOP_DEFAULT_RATE};
};

struct SurveyHooks {
    // Waits that long, the clock's timers running meanwhile; false once the pass is to end early
    // (what was found so far is kept).
    std::function<bool(std::chrono::milliseconds)> wait;
    std::function<std::chrono::steady_clock::time_point()> now;
    // Where the pass stands: the step under way and how far the whole has come (0 to 1).
    std::function<void(const QString& step, double done)> progress;
    // Each step's result, a line as it comes ("Art-Net nodes: 2 answered").
    LogSink log;
    // Set from another thread to end the pass early: an RDM wait under way ends at once too.
    const std::atomic<bool>* stopping = nullptr;
};

RigFindings survey_rig(const Platform& platform, const SurveySettings& settings, const SurveyHooks& hooks);
