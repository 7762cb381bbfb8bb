/*
 * Ties a running monitor to a capture file. The constructor opens the writer and then hooks the
 * monitor's callbacks, which pass datagrams through take() and input frames through take_input(),
 * both ending in keep(), where the time stamp is worked out and the packet handed to the writer.
 * The owner calls write_if_due() regularly to flush, and stop() to unhook the callbacks and close
 * the file with its final comment. An end or a write failure is lasting: keep() drops whatever
 * comes after it, and failed_at_ holds the recorded length at which writing broke.
 */
#include "MonitorRecording.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "core/DMXError.h"
#include "core/DurationText.h"
#include "capture/Pcapng.h"
#include "core/Ipv4.h"
#include "monitor/Monitor.h"
#include "platform/SourceIdentity.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/ByteFields.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/SacnLayout.h"

namespace {

// The monitor's callbacks give a sender but no destination, so keep() is handed one: BROADCAST for
// Art-Net. Input frames have no network sender either and get LOOPBACK, 127.0.0.1.
constexpr std::uint32_t BROADCAST = 0xFFFFFFFF;
constexpr std::uint32_t LOOPBACK = 0x7F000001;
constexpr std::uint16_t OP_DMX = 0x5000;

std::int64_t nanoseconds(const QDateTime& when) { return std::int64_t(when.toMSecsSinceEpoch()) * 1'000'000; }

// The universe an sACN data packet or an ArtDmx is for, read where its field lies; nothing for
// other packets.
std::optional<int> frame_universe(MonitorProtocol protocol, std::span<const std::uint8_t> datagram)
{
    // The length is tested first, so the vector and universe fields, which lie before the start
    // code, can be read without running past a short datagram.
    if (protocol == MonitorProtocol::Sacn) {
        if (datagram.size() <= sacn_layout::START_CODE_AT ||
            get_be32(datagram, sacn_layout::ROOT_VECTOR_AT) != SACN_VECTOR_ROOT_DATA ||
            get_be32(datagram, sacn_layout::FRAMING_VECTOR_AT) != sacn_layout::VECTOR_DATA_PACKET)
            return std::nullopt;
        return int(get_be16(datagram, sacn_layout::UNIVERSE_AT));
    }
    // The opcode travels low byte first: bytes 00 50 read as 0x5000. The 18 bytes asked for cover
    // the header up to the DMX data, including bytes 14 and 15 read below.
    if (datagram.size() < 18 || std::memcmp(datagram.data(), ARTNET_ID, sizeof ARTNET_ID) != 0 ||
        (datagram[8] | datagram[9] << 8) != OP_DMX)
        return std::nullopt;
    // The port address is low byte first as well, unlike sACN's big-endian universe: bytes 02 01
    // give the bits 0x0102.
    return PortAddress::from_bits(datagram[14] | unsigned(datagram[15]) << 8).universe();
}

// "12 kB", "3.2 MB"
QString size_text(qint64 bytes)
{
    const QLocale numbers(QLocale::English);
    // Kilobytes are rounded up, so a file with a single byte says 1 kB rather than 0: 12,001 bytes
    // give (12,001 + 999) / 1000 = 13 kB. From 1,000,000 bytes on, one decimal is shown.
    if (bytes < 1'000'000)
        return numbers.toString(qlonglong((bytes + 999) / 1000)) + QStringLiteral(" kB");
    return numbers.toString(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

// The callbacks are set last, once the writer exists. When the writer throws, the monitor has not
// been touched, which matters because the destructor does not run for a constructor that threw and
// nothing would unhook them.
MonitorRecording::MonitorRecording(Monitor& monitor, std::unique_ptr<CaptureStore> store, const QString& path,
                                   const QString& program, const SacnCid& cid, QDateTime started, Clock::time_point started_at)
    : monitor_(&monitor), path_(path), program_(program), started_(std::move(started)), started_at_(started_at),
      input_packet_(SacnSource{cid, QStringLiteral("%1 (DMX input on %2)").arg(QLatin1String(SOURCE_PROGRAM), monitor.input_port())},
                    SACN_DEFAULT_PRIORITY),
      written_at_(started_at)
{
    start_ns_ = nanoseconds(started_);
    if (monitor.protocol() == MonitorProtocol::DmxInput)
        what_ = QStringLiteral("the DMX input on %1").arg(monitor.input_port());
    else
        what_ = QStringLiteral("%1 %2").arg(monitor.protocol() == MonitorProtocol::Sacn ? QStringLiteral("sACN") : QStringLiteral("Art-Net"),
                                            monitor.monitored().words());
    try {
        // comment(false) reads monitor_, started_, program_ and what_, so these have to be filled
        // in before this line.
        writer_ = std::make_unique<CaptureWriter>(std::move(store), comment(false), program_);
    } catch (const DMXError& error) {
        throw DMXError(path_ + QStringLiteral(": ") + error.message(), error.kind());
    }
    // The callbacks capture this, so the recording must stay at its address while they are set;
    // stop() takes them away.
    monitor_->datagram_read = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram, Clock::time_point read) {
        take(sender, datagram, read);
    };
    monitor_->input_frame_read = [this](std::span<const std::uint8_t> frame, Clock::time_point read) { take_input(frame, read); };
    // The monitor stopping ends the recording at what it last heard, its sources still there.
    monitor_->stopping = [this] { stop(std::max(written_at_, last_read_)); };
}

// The later of the last flush and the last datagram is taken as the end, as no clock is at hand
// here. After an earlier stop() this changes nothing.
MonitorRecording::~MonitorRecording() { stop(std::max(written_at_, last_read_)); }

// Filters by universe and picks the destination to write. A packet that is no DMX frame has no
// universe and passes the filter, which is how discovery and poll traffic gets into the file.
void MonitorRecording::take(std::uint32_t sender, std::span<const std::uint8_t> datagram, Clock::time_point read)
{
    const MonitorProtocol protocol = monitor_->protocol();
    const std::optional<int> universe = frame_universe(protocol, datagram);
    if (universe && !monitor_->monitored().contains(*universe))
        return; // a frame of a universe not recorded
    if (protocol == MonitorProtocol::Sacn) {
        // An sACN packet without a data universe is filed under the discovery universe's multicast
        // group.
        const std::uint32_t group = sacn_multicast_group(universe.value_or(SACN_DISCOVERY_UNIVERSE));
        keep(sender, group, SACN_PORT, datagram, read);
    } else {
        keep(sender, BROADCAST, ARTNET_PORT, datagram, read);
    }
}

void MonitorRecording::take_input(std::span<const std::uint8_t> frame, Clock::time_point read)
{
    // The sequence number is eight bits wide and wraps from 255 to 0.
    const auto& packet = input_packet_.encode(RECORDED_INPUT_UNIVERSE, input_sequence_++, 0, frame);
    keep(LOOPBACK, sacn_multicast_group(RECORDED_INPUT_UNIVERSE), SACN_PORT, packet, read);
}

void MonitorRecording::keep(std::uint32_t sender, std::uint32_t destination, std::uint16_t port,
                            std::span<const std::uint8_t> datagram, Clock::time_point read)
{
    // After a failure nothing more is added, so frames() and last_read_ stay at what was reached.
    if (ended_at_ || writer_->failure())
        return;
    last_read_ = read;
    // The calendar time is taken once, at the start, and the steady clock's distance is added to
    // it. A change of the system time during the recording thus cannot put packets out of order. A
    // datagram read 12.5 s in gets start_ns_ + 12,500,000,000.
    const auto at = start_ns_ + std::chrono::duration_cast<std::chrono::nanoseconds>(read - started_at_).count();
    // Source and destination port are the same one, the protocol's. The IP identification counts
    // up per datagram and wraps after 65,535.
    writer_->add_udp(at, sender, port, destination, port, datagram, ip_id_++);
    if (writer_->failure())
        failed_at_ = read - started_at_;
}

// Meant to be called often; it flushes at most once per interval. After the end it does no work
// and still reports whether the writing succeeded.
bool MonitorRecording::write_if_due(Clock::time_point now)
{
    if (ended_at_ || writer_->failure())
        return !writer_->failure();
    if (now - written_at_ < RECORDING_WRITE_EVERY)
        return true;
    written_at_ = now;
    // failed_at_ keeps the first failure's moment, so a later one does not move it.
    if (!writer_->flush() && !failed_at_)
        failed_at_ = now - started_at_;
    return !writer_->failure();
}

// The first call does the work; later ones return the same verdict, so the owner, the monitor's
// stopping callback and the destructor may each call it. The monitor must still be alive at the
// first call, since comment(true) reads its sources. Afterwards no public method uses monitor_.
bool MonitorRecording::stop(Clock::time_point now)
{
    if (ended_at_)
        return !writer_->failure();
    ended_at_ = now;
    monitor_->datagram_read = nullptr;
    monitor_->input_frame_read = nullptr;
    monitor_->stopping = nullptr;
    if (!writer_->close(comment(true)) && !failed_at_)
        failed_at_ = *ended_at_ - started_at_;
    return !writer_->failure();
}

// Built from the writer's reason, the length at the failure and the size the writer reports.
std::optional<QString> MonitorRecording::failure() const
{
    if (!writer_->failure())
        return std::nullopt;
    return QStringLiteral("%1: %2: the recording stopped at %3 (%4); what it holds until then is readable")
        .arg(path_, *writer_->failure(), clock_text(failed_at_.value_or(Clock::duration::zero())), size_text(writer_->size()));
}

// A failure outranks the end: writing that broke at 12.5 s in a recording stopped at 20 s gives
// 12.5 s, the part the file holds.
MonitorRecording::Clock::duration MonitorRecording::length(Clock::time_point now) const
{
    if (failed_at_)
        return *failed_at_;
    return (ended_at_ ? *ended_at_ : now) - started_at_;
}

QString MonitorRecording::figures_text(Clock::time_point now) const
{
    return QStringLiteral("%1 · %2 · %3 %4")
        .arg(clock_text(length(now)), size_text(bytes()), QLocale(QLocale::English).toString(frames()),
             frames() == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
}

QString MonitorRecording::what() const { return what_; }

QString MonitorRecording::start_line() const { return QStringLiteral("Recording %1 to %2").arg(what_, path_); }

QString MonitorRecording::end_line(Clock::time_point now) const
{
    return QStringLiteral("Recorded %1 of %2 to %3").arg(figures_text(now), what_, path_);
}

// Called twice: without sources when the file is opened, and with them from stop(), when the
// monitor has heard them.
QString MonitorRecording::comment(bool with_sources) const
{
    const QString from = started_.toString(Qt::ISODateWithMs);
    QStringList lines;
    if (monitor_->protocol() == MonitorProtocol::DmxInput) {
        lines << QStringLiteral("%1 recorded the DMX input of the Enttec Pro on %2 from %3.").arg(program_, monitor_->input_port(), from)
              << QStringLiteral("Each frame is kept as an sACN datagram of universe %1 from the tester's own source name, sent "
                                "from 127.0.0.1, a frame of fewer slots than 512 padded with 0; its time is when the input read it.")
                     .arg(RECORDED_INPUT_UNIVERSE);
    } else {
        const bool sacn = monitor_->protocol() == MonitorProtocol::Sacn;
        lines << QStringLiteral("%1 recorded %2 from %3.").arg(program_, what_, from)
              << QStringLiteral("Each datagram is as the tester received it, its time when the port handed it over. The IP and "
                                "UDP headers were made by the tester: the source address is the sender's, the ports are the "
                                "protocol's, the destination is %1.")
                     .arg(sacn ? QStringLiteral("the universe's multicast group") : QStringLiteral("255.255.255.255"));
    }
    if (!with_sources) {
        lines << QStringLiteral("The sources heard are written here when the recording ends.");
        return lines.join(QLatin1Char('\n'));
    }
    QStringList sources;
    const bool input = monitor_->protocol() == MonitorProtocol::DmxInput;
    // A DMX input has no universes, so one pass with 0 reads the monitor's overall lists, and 0
    // also leaves out the "on universe" words below.
    for (const int universe : input ? std::vector<int>{0} : monitor_->monitored().universes()) {
        const auto heard = input ? &monitor_->sources() : &monitor_->sources_of(universe);
        const auto lost = input ? &monitor_->lost_sources() : &monitor_->lost_sources_of(universe);
        // Lost sources are listed too, as their frames are in the file although they had gone
        // silent by the end.
        for (const auto* list : {heard, lost}) {
            for (const MonitorSource& source : *list) {
                QStringList about = {source.port.isEmpty() ? dotted_ipv4(source.address) : source.port};
                if (source.cid)
                    about << QStringLiteral("CID ") + cid_text(*source.cid);
                if (source.priority)
                    about << QStringLiteral("priority %1").arg(*source.priority);
                QString text = QStringLiteral("%1 (%2)").arg(source.name, about.join(QStringLiteral(", "))).trimmed();
                if (universe > 0)
                    text += QStringLiteral(" on universe %1").arg(universe);
                // A source with the same text in both lists, heard and lost, is named once.
                if (!sources.contains(text))
                    sources << text;
            }
        }
    }
    lines << (sources.isEmpty() ? QStringLiteral("No source was heard.") : QStringLiteral("Sources heard: ") + sources.join(QStringLiteral("; ")) + QLatin1Char('.'));
    return lines.join(QLatin1Char('\n'));
}
