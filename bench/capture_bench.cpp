// Recording and playing back, each figure beside a baseline of the same run:
// - recording 64 universes at 44 fps: the window's processor time monitoring them with REC on,
//   against the same window monitoring them without (each twice, in turn);
// - a 100 MB capture opened and its universe list made, against libpcap reading the same file and
//   doing nothing with its packets, and Wireshark's capinfos summing it up where installed;
// - `dmxcheck play` of 64 universes at 44 fps to 127.0.0.1: each frame's arrival against its
//   recorded offset (median, 99th percentile, the last frame's), against a bare sender that sleeps
//   until each offset and sends the same datagram.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <ctime>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>

#include "BenchSupport.h"
#include "UdpFeed.h"
#include "capture/Capture.h"
#include "capture/CaptureWriter.h"
#include "capture/Pcapng.h"
#include "config/OutputModes.h"
#include "platform/PcapFile.h"
#include "protocol/SacnLayout.h"
#include "protocol/SacnPacket.h"
#include "ui/ConfigPanel.h"
#include "ui/DMXTester.h"
#include "ui/UniverseSpinBox.h"

namespace {

constexpr int UNIVERSES = 64;
// The division drops the fraction just as the Feeder's period does, so both give 22,727,272 ns.
constexpr std::int64_t FRAME_NS = 1'000'000'000LL / RATE;
// The 64th universe comes 63 * 20 µs = 1.26 ms after the first, well within a frame of 22.7 ms, so
// frames do not overlap. Frame 2 of universe 3 lies at 2 * 22,727,272 + 2 * 20,000 = 45,494,544
// ns.
constexpr std::int64_t UNIVERSE_STEP_NS = 20'000; // a console's universes follow one another 20 µs apart
// Added to each offset, so the times in the file are the same in every run, whatever the clock
// says.
constexpr std::int64_t START_NS = 1'767'420'000'000'000'000LL;

// Where frame `frame` of universe `universe` (from 1) was recorded, after the first.
std::int64_t recorded_offset(long long frame, int universe) { return frame * FRAME_NS + (universe - 1) * UNIVERSE_STEP_NS; }

// A capture of `frames` frames of universes 1-64 from Console A, each level moving; its size.
qint64 write_console_capture(const QString& path, long long frames)
{
    CaptureWriter writer(open_capture_file(path), QStringLiteral("benchmark"), QStringLiteral("tester_bench"));
    SacnSource console;
    console.cid.fill(0xA1);
    console.name = QStringLiteral("Console A");
    SacnPacket packet(console, 100);
    std::vector<std::uint8_t> levels(CHANNELS, 0);
    for (long long frame = 0; frame < frames; ++frame) {
        // Only the first channel changes, and it wraps after 256 frames together with the sequence
        // number below.
        levels[0] = std::uint8_t(frame);
        for (int universe = 1; universe <= UNIVERSES; ++universe) {
            const auto& bytes = packet.encode(universe, std::uint8_t(frame), 0, levels);
            // The capture holds whole IPv4 packets, so the sACN bytes get their IP and UDP headers
            // here, addressed to the universe's multicast group.
            const QByteArray ip = ipv4_udp_packet(0x0A000005, SACN_PORT, sacn_multicast_group(universe), SACN_PORT, bytes, 0);
            writer.add(START_NS + recorded_offset(frame, universe),
                       std::span(reinterpret_cast<const std::uint8_t*>(ip.constData()), std::size_t(ip.size())));
        }
    }
    // Closed before the size is read, so the size is that of the finished file.
    writer.close(QStringLiteral("benchmark"));
    return QFileInfo(path).size();
}

// Measures the same window in turn without and with recording, two rounds of each, so that a slow
// drift of the machine falls on both sums.
void bench_recording(int seconds)
{
    DMXTester* window = open_window_on(OutputKind::Sacn);
    ConfigPanel* panel = window->widgets().config_panel;
    panel->sacn_universe_spin->lineEdit()->setText(QStringLiteral("1-%1").arg(UNIVERSES));
    window->set_monitoring(true);
    window->apply_driver_config();
    // Without a listening monitor both figures would be those of an idle window, so the benchmark
    // stops here.
    if (!window->monitoring())
        throw std::runtime_error("the monitor could not listen on 127.0.0.1");
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.pcapng"));
    // Answers the window's request for a file with a fixed path. The lambda refers to the local
    // `path`, so the window must be deleted before this function returns.
    window->choose_capture_file = [&](bool) { return path; };
    const std::vector<std::vector<std::uint8_t>> datagrams = prepared(UNIVERSES, 200);
    double plain = 0;
    double recording = 0;
    for (int round = 0; round < 2; ++round) {
        plain += process_cpu_less_sender(seconds, datagrams);
        // The button toggles: this click starts the recording and the one after the measurement
        // ends it. The check between them keeps a failed start from being measured as a recording.
        QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
        if (!panel->rec_btn->isChecked())
            throw std::runtime_error("REC did not start");
        recording += process_cpu_less_sender(seconds, datagrams);
        QTest::mouseClick(panel->rec_btn, Qt::LeftButton);
    }
    // Turns the milliseconds summed over both rounds into a percentage of one core. With 5 s a
    // round the factor is 100 / 10,000 = 0.01, so 2,500 ms become 25 %.
    const double per_core = 100.0 / (2 * seconds * 1000.0);
    std::printf("  recording %d universes at %d fps, 2 x %d s (the last file %.1f MB):\n", UNIVERSES, RATE, seconds,
                double(QFileInfo(path).size()) / 1e6);
    print_figure("    CPU, the window monitoring with REC on", recording * per_core, "%", "the same window monitoring without",
                 plain * per_core);
    delete window;
}

void bench_opening(QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("big.pcapng"));
    // 64 universes of 700 bytes are 44,800 bytes a frame, and 100,000,000 / 44,800 + 1 gives 2,233
    // frames, or 142,912 packets.
    const long long frames = 100'000'000LL / (UNIVERSES * 700) + 1; // about 700 bytes a packet
    const qint64 size = write_console_capture(path, frames);
    QElapsedTimer timer;
    timer.start();
    long long packets = 0;
    // The baseline walks the same file and only counts, ignoring the progress reports. The count
    // is also what the heading prints.
    read_capture_packets(path, [](int) {}, [&](std::int64_t, std::span<const std::uint8_t>) { ++packets; });
    const double bare_ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const Capture capture = read_capture_file(path);
    // The summary is made inside the timed stretch, so its cost is part of the tester's figure.
    const QString summary = capture_summary(capture);
    const double ours_ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  opening a %.1f MB capture (%lld packets): %s\n", double(size) / 1e6, packets, qPrintable(summary));
    print_figure("    opened, its universe list made", ours_ms, "ms", "libpcap reading it, nothing made of it", bare_ms);
    // The peer is measured only where it is installed. Its baseline is the tester's own time, so a
    // ratio below 1 means the peer was faster: 250 ms against 500 ms prints 0.50. Its time
    // includes starting the process.
    if (const QString capinfos = QStandardPaths::findExecutable(QStringLiteral("capinfos")); !capinfos.isEmpty()) {
        QProcess summing;
        summing.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        summing.start(capinfos, {QStringLiteral("-c"), QStringLiteral("-u"), path});
        summing.waitForFinished(60000);
        const double peer_ms = double(timer.nsecsElapsed()) / 1e6;
        print_figure("    capinfos -c -u summing it up (peer)", peer_ms, "ms", "the tester opening it", ours_ms);
    }
}

// Errors are absolute, so early and late arrivals count alike. `last_ms` stays 0 unless the last
// universe's last frame arrives.
struct TimingErrors {
    double median_ms = 0;
    double p99_ms = 0;
    double last_ms = 0; // the last frame's, the drift over the file
    long long frames = 0;
};

// Each universe's k-th frame at the receiver against its k-th recorded offset, both from the first.
TimingErrors timing_errors(Receiver& receiver, long long frames)
{
    // This is a copy made under the receiver's lock, so its thread may go on receiving meanwhile.
    const auto arrivals = receiver.arrivals();
    // The earliest arrival of any universe stands for offset 0. Delays before the first datagram,
    // such as a player's start-up, thus drop out of the errors.
    BenchClock::time_point first = BenchClock::time_point::max();
    for (const auto& [universe, times] : arrivals)
        if (!times.empty())
            first = std::min(first, times.front());
    std::vector<double> errors;
    TimingErrors result;
    for (const auto& [universe, times] : arrivals) {
        if (universe < 1 || universe > UNIVERSES)
            continue;
        // Frames are paired by their order of arrival, not by sequence number. If one is lost, the
        // later ones of its universe are each compared with the offset one frame too early, which
        // adds about 22.7 ms to their arrival difference.
        for (long long k = 0; k < frames && k < static_cast<long long>(times.size()); ++k) {
            const double at_ms = std::chrono::duration<double, std::milli>(times[std::size_t(k)] - first).count();
            // Frame 1 of universe 2 was recorded at 22.747 ms; arriving 22.900 ms after the first
            // datagram, it has an error of 0.153 ms.
            const double error = std::abs(at_ms - double(recorded_offset(k, universe)) / 1e6);
            errors.push_back(error);
            if (k == frames - 1 && universe == UNIVERSES)
                result.last_ms = error;
        }
    }
    // Counts the frames that could be paired, so a shortfall against frames * 64 shows loss.
    result.frames = static_cast<long long>(errors.size());
    result.median_ms = median(errors);
    result.p99_ms = percentile(errors, 99);
    return result;
}

// Times a bare sender and then `dmxcheck play` against the same offsets, each with a receiver of
// its own that lives only as long as its block.
void bench_playback(QTemporaryDir& dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("play.pcapng"));
    // 5 s make 220 frames of each universe.
    const long long frames = static_cast<long long>(seconds) * RATE;
    write_console_capture(path, frames);

    TimingErrors bare;
    {
        // The bare sender: the same datagrams, each sent once the clock reaches its offset.
        Receiver receiver(SACN_PORT);
        std::vector<std::vector<std::uint8_t>> datagrams = prepared(UNIVERSES, 200);
        const int socket = udp_socket(0, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(SACN_PORT);
        to.sin_addr.s_addr = htonl(LOOPBACK);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (long long frame = 0; frame < frames; ++frame) {
            // Once a frame, before its universes go out, so all 64 datagrams of a frame carry the
            // same sequence number.
            next_sequence(datagrams);
            for (int universe = 1; universe <= UNIVERSES; ++universe) {
                const std::int64_t at = std::int64_t(start.tv_sec) * 1'000'000'000 + start.tv_nsec + recorded_offset(frame, universe);
                // Split again because the nanosecond part must stay below one second: a start at
                // 12.990000000 s and an offset of 22,727,272 ns give 13 s and 12,727,272 ns.
                const timespec due{time_t(at / 1'000'000'000), long(at % 1'000'000'000)};
                // An absolute deadline keeps the cost of sending and late wake-ups from adding up
                // over the file. One that has already passed returns at once.
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
                const auto& datagram = datagrams[std::size_t(universe - 1)];
                ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
        }
        ::close(socket);
        // Gives the receiver's thread time to take what is still in its socket before the arrivals
        // are read.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bare = timing_errors(receiver, frames);
    }
    TimingErrors ours;
    {
        // The first receiver has closed its socket by now, so it cannot take datagrams meant for
        // this one, and the arrivals start empty.
        Receiver receiver(SACN_PORT);
        // The player is looked for beside the benchmark's own program, so it must have been built
        // into the same directory.
        const QString dmxcheck = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dmxcheck"));
        QProcess play;
        play.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        play.start(dmxcheck, {QStringLiteral("play"), path, QStringLiteral("--sacn"), QStringLiteral("1-%1").arg(UNIVERSES),
                              QStringLiteral("--to"), QStringLiteral("127.0.0.1")});
        // The limit is the playing time and 30 s more: 35,000 ms for 5 s. A timeout or a non-zero
        // exit status ends the benchmark, since its arrivals would not be a full playback.
        if (!play.waitForFinished((seconds + 30) * 1000) || play.exitCode() != 0)
            throw std::runtime_error("dmxcheck play did not play the file");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ours = timing_errors(receiver, frames);
    }
    std::printf("  playing %lld frames of %d universes (%d s) to 127.0.0.1, each against its recorded offset:\n",
                frames * UNIVERSES, UNIVERSES, seconds);
    // The percentiles cover only frames that arrived, so both counts are printed beside them.
    std::printf("    frames timed: dmxcheck play %lld, the bare sender %lld\n", ours.frames, bare.frames);
    print_figure("    median error, dmxcheck play", ours.median_ms, "ms", "a bare sender sleeping until each offset", bare.median_ms);
    print_figure("    99th-percentile error, dmxcheck play", ours.p99_ms, "ms", "the bare sender's", bare.p99_ms);
    print_figure("    the last frame's error (the drift), dmxcheck play", ours.last_ms, "ms", "the bare sender's", bare.last_ms);
}

} // namespace

void bench_capture(int seconds)
{
    // Asked before any window or file is made, so a build without libpcap leaves with a message.
    if (!capture_files_readable()) {
        std::printf("capture: built without libpcap, nothing to measure\n");
        return;
    }
    std::printf("capture: recording, opening and playing back (%d s each)\n", seconds);
    bench_recording(seconds);
    // Shared by the two benchmarks below; the directory and its large files are removed when it
    // goes out of scope.
    QTemporaryDir dir;
    bench_opening(dir);
    bench_playback(dir, seconds);
}
