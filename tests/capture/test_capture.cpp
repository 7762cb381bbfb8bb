// Capture files: what a monitor hears recorded and read back (through libpcap, and through tshark
// where it is installed), captures that Wireshark and tcpdump write read alike, a disk that fills
// under a recording, and files that are no capture of DMX refused in words.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "capture/Capture.h"
#include "capture/CaptureWriter.h"
#include "capture/Pcapng.h"
#include "core/DMXError.h"
#include "core/DurationText.h"
#include "engine/MonitorRecording.h"
#include "monitor/Monitor.h"
#include "monitor/Snapshot.h"
#include "platform/PcapFile.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/SacnPacket.h"
#include "support/FakeMachine.h"
#include "support/WireFakes.h"
#include "protocol/EnttecProMessages.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t CONSOLE = 0x0A000005; // 10.0.0.5
constexpr std::uint32_t DESK = 0x0A000006;

Bytes sacn_frame(const QString& name, int priority, int universe, std::uint8_t sequence, std::initializer_list<std::pair<int, int>> set)
{
    SacnSource source;
    source.cid.fill(std::uint8_t(name.size()));
    source.name = name;
    SacnPacket packet(source, priority);
    Bytes levels(CHANNELS, 0);
    for (const auto& [channel, level] : set)
        levels[std::size_t(channel - 1)] = std::uint8_t(level);
    const auto& bytes = packet.encode(universe, sequence, 0, levels);
    return Bytes(bytes.begin(), bytes.end());
}

// An ArtDmx of `count` levels, each its channel's number.
Bytes artdmx(int universe, int count)
{
    Bytes packet = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14, 0, 0};
    const int port_address = universe - 1;
    packet.push_back(std::uint8_t(port_address & 0xFF));
    packet.push_back(std::uint8_t(port_address >> 8));
    packet.push_back(std::uint8_t(count >> 8));
    packet.push_back(std::uint8_t(count & 0xFF));
    for (int i = 0; i < count; ++i)
        packet.push_back(std::uint8_t(i + 1));
    return packet;
}

QByteArray le32(std::uint32_t value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

QByteArray le16(std::uint16_t value) { return le32(value).left(2); }

// A classic pcap file as tcpdump writes it (microsecond times, little-endian) of `link_type`.
QByteArray pcap_header(std::uint32_t link_type)
{
    return le32(0xA1B2C3D4) + le16(2) + le16(4) + le32(0) + le32(0) + le32(65535) + le32(link_type);
}

QByteArray pcap_record(std::uint32_t seconds, std::uint32_t micros, const QByteArray& frame, std::optional<std::uint32_t> caplen = {})
{
    return le32(seconds) + le32(micros) + le32(caplen.value_or(std::uint32_t(frame.size()))) + le32(std::uint32_t(frame.size())) + frame;
}

QByteArray ethernet(const QByteArray& ip, bool vlan = false)
{
    QByteArray frame = QByteArray::fromHex("01005e7f0001" "001122334455");
    if (vlan)
        frame += QByteArray::fromHex("8100" "0064");
    return frame + QByteArray::fromHex("0800") + ip;
}

QByteArray udp(std::uint32_t from, std::uint16_t port, const Bytes& payload, std::uint32_t to = 0xEFFF0001)
{
    return ipv4_udp_packet(from, 50000, to, port, payload, 1);
}

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A store that takes `room` bytes and no more, as a disk that fills: the write that runs past
// it puts part of its bytes down, then fails.
class FillingStore final : public CaptureStore {
public:
    FillingStore(const QString& path, qint64 room) : file_(path), room_(room) { file_.open(QIODevice::WriteOnly); }
    bool append(const QByteArray& bytes) override
    {
        const qint64 fits = std::min<qint64>(bytes.size(), room_ - file_.size());
        file_.seek(file_.size());
        file_.write(bytes.left(fits));
        file_.flush();
        return fits == bytes.size();
    }
    bool overwrite(qint64 at, const QByteArray& bytes) override
    {
        file_.seek(at);
        return file_.write(bytes) == bytes.size() && file_.flush();
    }
    void cut(qint64 size) override
    {
        file_.resize(size);
    }
    QString error() const override { return QStringLiteral("No space left on device"); }

private:
    QFile file_;
    qint64 room_;
};

// A monitor on a machine of fakes, its clock the test's, listening to `set` of `protocol`.
struct MonitoredRig {
    FakeMachine machine;
    Platform platform;
    std::unique_ptr<Monitor> monitor;

    MonitoredRig(MonitorProtocol protocol, const QString& set)
    {
        machine.clock = std::make_shared<FakeClock>();
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00}};
        platform = machine.platform();
        monitor = std::make_unique<Monitor>(platform, [](const QString&, bool) {});
        monitor->start(protocol, UniverseSet::read(set, 1, 63999, "--universes"));
    }
    // A recording of it into `store`, started now, at 06:00 on the day.
    std::unique_ptr<MonitorRecording> record(std::unique_ptr<CaptureStore> store, const QString& path)
    {
        return std::make_unique<MonitorRecording>(*monitor, std::move(store), path, "dmxcheck 0.9.0", SacnCid{}, STARTED,
                                                  machine.clock->now());
    }
    void hear(std::uint32_t sender, const Bytes& datagram) { machine.listener->current->on_datagram(sender, datagram); }
    void advance(std::chrono::steady_clock::duration step) { machine.clock->advance(step); }
    std::chrono::steady_clock::time_point now() const { return machine.clock->now(); }

    static inline const QDateTime STARTED{QDate(2027, 1, 3), QTime(6, 0), Qt::UTC};
};

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!capture_files_readable())
            QSKIP("built without libpcap: captures are written but not read back");
    }

    // What the monitor hears on a set, recorded and read back: each frame of the set with its
    // universe, source, levels and time of arrival as the clock stood; a universe outside the set
    // left out; the discovery page kept but no frame of levels; the comment naming what was
    // recorded and who sent it.
    void a_recording_read_back()
    {
        QTemporaryDir dir;
        MonitoredRig rig(MonitorProtocol::Sacn, "3-4");
        const QString path = dir.filePath("rig.pcapng");
        const auto recording = rig.record(open_capture_file(path), path);
        rig.advance(10ms);
        rig.hear(CONSOLE, sacn_frame("Console A", 100, 3, 1, {{1, 255}}));
        rig.advance(1500us);
        rig.hear(DESK, sacn_frame("Desk B", 90, 4, 7, {{512, 17}}));
        rig.hear(CONSOLE, sacn_frame("Console A", 100, 5, 2, {{2, 2}})); // not recorded
        SacnSource announcer;
        announcer.name = "Console A";
        rig.hear(CONSOLE, encode_sacn_discovery(announcer, {3, 5})[0]);
        rig.advance(23ms);
        rig.hear(CONSOLE, sacn_frame("Console A", 100, 3, 3, {{1, 128}, {2, 64}}));
        QVERIFY(recording->stop(rig.now()));
        QCOMPARE(recording->frames(), 4LL);
        QVERIFY(!recording->failure());

        const Capture capture = read_capture_file(path);
        QCOMPARE(capture.universes, UniverseSet::read("3-4", 1, 63999, "--sacn"));
        QCOMPARE(capture.passed_over, 1LL); // the discovery page
        QCOMPARE(capture.started, MonitoredRig::STARTED.addMSecs(10));
        QCOMPARE(capture.frames.size(), std::size_t(3));
        const std::vector<std::pair<std::chrono::nanoseconds, int>> times = {{0ns, 3}, {1500us, 4}, {24500us, 3}};
        for (std::size_t i = 0; i < times.size(); ++i) {
            QCOMPARE(capture.frames[i].offset, times[i].first);
            QCOMPARE(capture.frames[i].universe, times[i].second);
        }
        QCOMPARE(capture.sources.size(), std::size_t(2));
        QCOMPARE(capture.sources[0], (CaptureSource{CaptureProtocol::Sacn, "Console A", CONSOLE, 100}));
        QCOMPARE(capture.sources[1], (CaptureSource{CaptureProtocol::Sacn, "Desk B", DESK, 90}));
        QCOMPARE(capture.frames[1].source, 1u);
        QCOMPARE(capture.levels(1)[511], std::uint8_t(17));
        QCOMPARE(capture.levels(2)[0], std::uint8_t(128));
        QCOMPARE(capture.levels(2)[1], std::uint8_t(64));
        QCOMPARE(capture_summary(capture), QStringLiteral("sACN universes 3-4 · 2 sources · 0:00.0 · 3 frames (1 other packets passed over)"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(CAPTURE_COMMENT_ROOM + 64);
        QVERIFY(head.contains("dmxcheck 0.9.0 recorded sACN universes 3-4 from 2027-01-03T06:00:00.000Z."));
        QVERIFY2(head.contains("Sources heard: Console A (10.0.0.5, CID 09090909-0909-0909-0909-090909090909, priority 100) on universe 3; "
                               "Desk B (10.0.0.6, CID 06060606-0606-0606-0606-060606060606, priority 90) on universe 4."),
                 head.constData());
    }

    // An Art-Net set recorded: each ArtDmx of the set kept with its sender, read back as Art-Net,
    // one of another universe left out.
    void an_artnet_set_recorded()
    {
        QTemporaryDir dir;
        MonitoredRig rig(MonitorProtocol::ArtNet, "1-2");
        const QString path = dir.filePath("nodes.pcapng");
        const auto recording = rig.record(open_capture_file(path), path);
        for (const int universe : {1, 2, 3}) {
            rig.advance(10ms);
            rig.hear(DESK, artdmx(universe, 24));
        }
        QVERIFY(recording->stop(rig.now()));
        const Capture capture = read_capture_file(path);
        QCOMPARE(capture_summary(capture), QStringLiteral("Art-Net universes 1-2 · 1 source · 0:00.0 · 2 frames"));
        QCOMPARE(capture.sources[0], (CaptureSource{CaptureProtocol::ArtNet, QString(), DESK, 0}));
        QCOMPARE(capture.frames[1].offset, std::chrono::nanoseconds(10ms));
        QCOMPARE(capture.levels(1)[23], std::uint8_t(24));
        QCOMPARE(capture.levels(1)[24], std::uint8_t(0));
    }

    // An Enttec Pro's DMX input recorded: each frame as an sACN datagram of universe 1 from the
    // tester's own source name, read back with its levels; the comment says what it is.
    void a_dmx_input_recorded()
    {
        QTemporaryDir dir;
        auto wire = std::make_shared<Wire>();
        FakeMachine machine;
        Platform platform = machine.platform();
        platform.make_serial_port = wire_serial_factory(wire);
        Monitor monitor(platform, [](const QString&, bool) {});
        monitor.start_input("/dev/ttyUSB0");
        const QString path = dir.filePath("line.pcapng");
        MonitorRecording recording(monitor, open_capture_file(path), path, "dmxcheck 0.9.0", SacnCid{}, MonitoredRig::STARTED,
                                   platform.clock->now());
        QVERIFY(wire->wait_for_frames(1)); // the reading asked for every frame
        const auto frame = [](std::uint8_t level) {
            const std::vector<std::uint8_t> data{0, 0, level, 7};
            return encode_enttec_pro_message(ENTTEC_PRO_RECEIVED_DMX, data);
        };
        std::vector<std::uint8_t> both = frame(9);
        const std::vector<std::uint8_t> second = frame(8);
        both.insert(both.end(), second.begin(), second.end());
        wire->feed(both);
        QTRY_COMPARE(recording.frames(), 2LL);
        QVERIFY(recording.stop(platform.clock->now()));
        monitor.stop();
        const Capture capture = read_capture_file(path);
        QCOMPARE(capture.universes, UniverseSet(1));
        QCOMPARE(capture.sources[0].name, QStringLiteral("ZELQO DMX Tester (DMX input on /dev/ttyUSB0)"));
        QCOMPARE(capture.levels(0)[0], std::uint8_t(9));
        QCOMPARE(capture.levels(1)[0], std::uint8_t(8));
        QCOMPARE(capture.levels(1)[1], std::uint8_t(7));
        QCOMPARE(capture.levels(1)[2], std::uint8_t(0)); // a short frame kept as 512 slots, the rest at 0
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(CAPTURE_COMMENT_ROOM).contains("dmxcheck 0.9.0 recorded the DMX input of the Enttec Pro on /dev/ttyUSB0"));
    }

    // The same file as Wireshark reads it: tshark decodes each frame as sACN or Art-Net, with its
    // universe, source name and levels, at the time it was recorded. (Wireshark decodes sACN
    // once its ACN heuristic is on, for any capture of it.)
    void a_recording_read_by_tshark()
    {
        const QString tshark = QStandardPaths::findExecutable("tshark");
        if (tshark.isEmpty())
            QSKIP("tshark is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("rig.pcapng");
        {
            CaptureWriter writer(open_capture_file(path), "a note", "dmxcheck 0.9.0");
            const Bytes frame = sacn_frame("Console A", 100, 3, 1, {{1, 255}, {3, 7}});
            const QByteArray packet = udp(CONSOLE, SACN_PORT, frame, sacn_multicast_group(3));
            writer.add(1'767'420'000'123'456'789LL, std::span(reinterpret_cast<const std::uint8_t*>(packet.constData()), std::size_t(packet.size())));
            const Bytes node = artdmx(2, 4);
            const QByteArray art = udp(DESK, ARTNET_PORT, node, 0xFFFFFFFF);
            writer.add(1'767'420'001'000'000'000LL, std::span(reinterpret_cast<const std::uint8_t*>(art.constData()), std::size_t(art.size())));
            QVERIFY(writer.close("the note again"));
        }
        QProcess process;
        process.start(tshark, {"-r", path, "--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE", "-T", "fields", "-E", "separator=|", "-e",
                               "frame.time_epoch", "-e", "ip.src", "-e", "acn.dmx.universe", "-e", "acn.dmx.source_name", "-e",
                               "artnet.output.universe", "-e", "artnet.output.length"});
        QVERIFY(process.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("1767420000.123456789|10.0.0.5|3|Console A||"));
        QCOMPARE(lines[1], QStringLiteral("1767420001.000000000|10.0.0.6|||1|4"));
        process.start(tshark, {"-r", path, "--enable-heuristic", "acn", "-o", "acn.dmx_enable:TRUE", "-T", "fields", "-e", "acn.dmx.data", "-c", "1"});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("001-020: FF ..  7 ..")));
        process.start("capinfos", {"-k", path});
        if (process.waitForStarted(10000) && process.waitForFinished(60000))
            QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("the note again")));
    }

    // A disk that fills under a recording: said at the next write, with how far it got, and what
    // it holds until then reads back whole.
    void a_full_disk_keeps_what_was_written()
    {
        QTemporaryDir dir;
        MonitoredRig rig(MonitorProtocol::Sacn, "1");
        const QString path = dir.filePath("full.pcapng");
        const auto recording = rig.record(std::make_unique<FillingStore>(path, 100'000), path);
        const auto start = rig.now();
        std::optional<std::chrono::steady_clock::time_point> filled; // when more was taken than the disk holds
        for (int frame = 0; frame < 500 && !recording->failure(); ++frame) {
            rig.advance(23ms);
            rig.hear(CONSOLE, sacn_frame("Console A", 100, 1, std::uint8_t(frame), {{1, frame % 256}}));
            if (!filled && recording->bytes() > 100'000)
                filled = rig.now();
            recording->write_if_due(rig.now());
        }
        QVERIFY(filled && recording->failure());
        QVERIFY(rig.now() - *filled <= RECORDING_WRITE_EVERY); // said at the next write
        QVERIFY2(recording->failure()->startsWith(path + ": No space left on device: the recording stopped at " +
                                                  clock_text(rig.now() - start) + " ("),
                 qPrintable(*recording->failure()));
        QVERIFY(recording->failure()->endsWith("what it holds until then is readable"));
        QVERIFY(!recording->stop(rig.now()));
        const Capture capture = read_capture_file(path);
        QVERIFY(!capture.frames.empty());
        QCOMPARE(capture.levels(capture.frames.size() - 1)[0], std::uint8_t((capture.frames.size() - 1) % 256));
        QVERIFY(QFileInfo(path).size() <= 100'000);
    }

    // Captures written by others: Ethernet (with a VLAN tag), Linux cooked and raw IP, sACN and
    // Art-Net among other traffic, each frame found and the rest counted.
    void captures_of_others_read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("summary");
        const QByteArray sacn = udp(CONSOLE, SACN_PORT, sacn_frame("Console A", 100, 7, 1, {{1, 255}}));
        const QByteArray art = udp(DESK, ARTNET_PORT, artdmx(2, 24), 0x0AFFFFFF);
        const QByteArray dns = udp(DESK, 53, Bytes(40, 0));
        const QByteArray sll = QByteArray::fromHex("0000" "0001" "0006" "001122334455" "0000" "0800");
        const QByteArray sll2 = QByteArray::fromHex("0800" "0000" "00000002" "0001" "00" "06" "0011223344550000");
        QTest::newRow("ethernet, vlan") << pcap_header(1) + pcap_record(10, 0, ethernet(sacn)) + pcap_record(10, 22000, ethernet(art, true)) +
                                               pcap_record(11, 0, ethernet(dns))
                                        << "sACN and Art-Net universes 2, 7 · 2 sources · 0:00.0 · 2 frames (1 other packets passed over)";
        QTest::newRow("linux cooked") << pcap_header(113) + pcap_record(5, 0, sll + art) + pcap_record(5, 500000, sll + dns) +
                                             pcap_record(6, 0, sll + art)
                                      << "Art-Net universe 2 · 1 source · 0:01.0 · 2 frames (1 other packets passed over)";
        QTest::newRow("linux cooked v2") << pcap_header(276) + pcap_record(5, 0, sll2 + sacn)
                                         << "sACN universe 7 · 1 source · 0:00.0 · 1 frame";
        QTest::newRow("raw ip") << pcap_header(101) + pcap_record(5, 0, sacn) + pcap_record(7, 250000, sacn)
                                << "sACN universe 7 · 1 source · 0:02.2 · 2 frames";
    }
    void captures_of_others_read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, summary);
        QTemporaryDir dir;
        const Capture capture = read_capture_file(write_file(dir, "other.pcap", file));
        QCOMPARE(capture_summary(capture), summary);
    }

    // Files that are no capture of DMX: each refused in words that name the file, nothing of it kept.
    void hostile_files_refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        const QByteArray sacn = ethernet(udp(CONSOLE, SACN_PORT, sacn_frame("Console A", 100, 7, 1, {{1, 255}})));
        QTest::newRow("empty") << QByteArray() << "truncated dump file";
        QTest::newRow("text") << QByteArray("these are my show notes, not a capture\n") << "unknown file format";
        QTest::newRow("header only") << pcap_header(1) << "it holds no packets";
        QTest::newRow("cut short") << (pcap_header(1) + pcap_record(1, 0, sacn) + pcap_record(2, 0, sacn)).chopped(100)
                                   << "truncated dump file";
        QTest::newRow("other traffic") << pcap_header(1) + pcap_record(1, 0, ethernet(udp(DESK, 53, Bytes(40, 0)))) +
                                              pcap_record(1, 5, ethernet(udp(DESK, SACN_PORT, Bytes(30, 0xEE))))
                                       << "it holds no sACN or Art-Net frame of levels (2 other packets)";
        QTest::newRow("huge packet") << pcap_header(1) + pcap_record(1, 0, sacn, 0x7FFFFFFF) << "bigger than";
        QTest::newRow("link type") << pcap_header(105) + pcap_record(1, 0, sacn) << "link type 105, which the tester does not read";
        QTest::newRow("sacn cut by snap length") << pcap_header(1) + pcap_record(1, 0, sacn.left(100)) << "it holds no sACN";
    }
    void hostile_files_refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = write_file(dir, "bad.pcap", file);
        try {
            read_capture_file(path);
            QFAIL("a file that holds no DMX was read");
        } catch (const DMXError& error) {
            QVERIFY2(error.message().startsWith(path + ": "), qPrintable(error.message()));
            QVERIFY2(error.message().contains(why), qPrintable(error.message()));
        }
    }

    // A snapshot plays as one frame per universe it has levels of, at the start.
    void a_snapshot_as_a_capture()
    {
        Snapshot snapshot;
        snapshot.protocol = "sacn";
        std::array<std::uint8_t, CHANNELS> levels{};
        levels[16] = 255;
        snapshot.universes[3] = UniverseLook{levels, {SnapshotSource{"Console A", "10.0.0.5", "", 120}}};
        snapshot.universes[4] = UniverseLook{};
        const Capture capture = capture_of_snapshot(snapshot);
        QCOMPARE(capture.frames.size(), std::size_t(1));
        QCOMPARE(capture.frames[0].universe, 3);
        QCOMPARE(capture.frames[0].offset, 0ns);
        QCOMPARE(capture.levels(0)[16], std::uint8_t(255));
        QCOMPARE(capture.universes, UniverseSet(3));
    }
};

QTEST_GUILESS_MAIN(TestCapture)
#include "test_capture.moc"
