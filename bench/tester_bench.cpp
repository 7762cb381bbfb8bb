// The benchmark program: the figures the README quotes, each beside a baseline measured in the
// same run. `tester_bench MODE [RUNS]`; `tester_bench` alone lists the modes. Run it inside
// ../shared/tools/isolated under xvfb-run (see the README).

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "BenchSupport.h"

namespace {

// One row of the table below. `run` gets a single number whose meaning is the mode's own: a count
// of rounds, or the seconds to measure where `what` says so. `default_runs` is in that same unit,
// so 60 for "sacn" is a minute and 15 for "launch" is not.
struct Mode {
    const char* name;
    const char* what;
    void (*run)(int runs);
    int default_runs;
};

// `usage` and `main` both read this table, so a new row is listed, selectable and part of "all" at
// once. Row order is the order "all" runs in. Rows inside an #ifdef exist only in builds with that
// part, and elsewhere their names are rejected as unknown.
const Mode MODES[] = {
    {"console", "one console line appended and shown, and its memory", bench_console, 1},
    {"window", "redraw of all faders and labels; fader changes per second to a node on 127.0.0.1", bench_window, 1},
    {"sweep", "SCAN at 10 ms: intervals between frames at a node on 127.0.0.1", bench_sweep, 1},
#ifdef TESTER_BENCH_SERIAL
    {"serial", "Open DMX frames on a pseudo-terminal pair; CPU after unplugging", bench_serial, 1},
    {"keepalive", "CPU of an idle window keeping a break-framed line alive (RUNS: seconds)", bench_keepalive, 60},
    {"hotplug", "adapter plugged back to its first frame; CPU while following and while one is missing (RUNS: seconds)",
     bench_hotplug, 10},
#endif
    {"sacn", "one sACN frame against one ArtDmx frame; CPU of an idle window on sACN (RUNS: seconds)", bench_sacn, 60},
    {"nodes", "Art-Net replies taken and the target list rebuilt; CPU of polling while idle (RUNS: seconds)", bench_nodes, 30},
    {"output", "a fader at 1,000 changes/s on Open DMX, Enttec Pro and uDMX lines at wire speed: event-loop stall, "
               "last change to final look; idle CPU (RUNS: seconds)", bench_output, 10},
    {"monitor", "the monitor on sACN: CPU with two sources at 44 frames/s (against the idle window and a bare one "
                "repainting the same columns), packet to screen, a flood of junk (RUNS: seconds)",
     bench_monitor, 10},
    {"loop", "dmxcheck loop over the loopback: latency against a bare socket, the highest rate with nothing lost",
     bench_loop, 3},
    {"discovery", "device discovery over 32 listed ports and a USB search", bench_discovery, 1},
    {"check-rig", "the window's longest stall while CHECK RIG surveys 4 nodes and 100 fixtures, against the idle window's",
     bench_check_rig, 3},
#ifdef TESTER_BENCH_OLA
    {"ola", "one frame through a running olad against one ArtDmx frame; CPU of an idle window on OLA (RUNS: seconds)",
     bench_ola, 10},
    {"rdm", "full RDM discovery of 100 responders against ola_rdm_discover; window stall while the RDM window reads them all",
     bench_rdm, 5},
    {"survey", "a survey of 100 fixtures over OLA against ola_rdm_discover and one ola_rdm_get per read", bench_survey, 1},
#endif
#ifdef Q_OS_UNIX
    {"universes", "sending and monitoring 64 and 512 universes at 44 fps: CPU, intervals and losses against bare "
                  "senders and receivers, the window's stall; olad receiving 64 as a peer (RUNS: seconds)",
     bench_universes, 10},
    {"capture", "recording 64 universes against monitoring them; a 100 MB capture opened against libpcap reading it; "
                "dmxcheck play's timing against a bare sender (RUNS: seconds)",
     bench_capture, 10},
    {"dmxcheck", "dmxcheck set --artnet 127.0.0.1: time to its frame and exit, memory", bench_dmxcheck, 15},
#endif
#ifdef TESTER_BENCH_LAUNCH
    {"launch", "launch to first pixels under X, and where a cold start goes", bench_launch, 15},
#endif
};

// Returns the exit status 2 for a bad command line, so that callers can print the help and leave
// in one statement.
int usage()
{
    std::fprintf(stderr, "usage: tester_bench MODE [RUNS]\nmodes:\n");
    for (const Mode& mode : MODES)
        std::fprintf(stderr, "  %-10s %s (RUNS %d)\n", mode.name, mode.what, mode.default_runs);
    // "all" has no row in the table; `main` recognises the word itself, so it needs its own line
    // here.
    std::fprintf(stderr, "  %-10s every mode above, in this order\n", "all");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef TESTER_BENCH_LAUNCH
    // Handled ahead of the mode lookup and before any QApplication exists here; `startup_once`
    // gets the untouched arguments and its result is the exit status.
    if (argc > 1 && std::strcmp(argv[1], "startup-once") == 0)
        return startup_once(argc, argv);
#endif
    if (argc < 2)
        return usage();
    const char* name = argv[1];
    const bool all = std::strcmp(name, "all") == 0;
    // Stays null both for "all" and for an unknown name, which is why the check below tests both.
    const Mode* chosen = nullptr;
    for (const Mode& mode : MODES)
        if (std::strcmp(mode.name, name) == 0)
            chosen = &mode;
    if (!all && !chosen) {
        std::fprintf(stderr, "tester_bench: no mode \"%s\"\n", name);
        return usage();
    }
    // 0 stands for "not given" and later selects each mode's default. A given 0, a negative number
    // or a word such as "abc", which atoi reads as 0, is refused below.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc > 2 && runs < 1) {
        std::fprintf(stderr, "tester_bench: RUNS is a whole number above 0, not \"%s\"\n", argv[2]);
        return 2;
    }
    // Made only after the arguments have been checked, so a mistyped command gets its message
    // without needing a display.
    QApplication app(argc, argv);
    try {
        // `chosen` points into MODES, so the loop must go by reference for the addresses to match.
        // With "all 5" every mode gets 5, as rounds or seconds alike.
        for (const Mode& mode : MODES)
            if (all || &mode == chosen)
                mode.run(runs > 0 ? runs : mode.default_runs);
    } catch (const std::exception& error) {
        // An exception ends the whole run: under "all" the modes after the failing one are not
        // started.
        std::fprintf(stderr, "tester_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
