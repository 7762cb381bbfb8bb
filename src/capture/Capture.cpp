/*
 * Turns the packets of a capture file, or the looks of a snapshot, into one Capture of 512-level
 * frames. For a file, the link type makes a CaptureDecoder, and take() then peels each packet down
 * through link layer, IPv4 and UDP to an sACN or Art-Net frame, or counts it as passed over.
 * finish() settles the start time, sorts the frames and hands the Capture over. The frame at index
 * i owns the 512 bytes from i * 512 in levels_, so whatever adds or moves frames must treat both
 * vectors alike.
 */
#include "Capture.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <optional>

#include "core/DMXError.h"
#include "core/DurationText.h"
#include "monitor/Snapshot.h"
#include "platform/PcapFile.h"
#include "protocol/ArtNetPacket.h"
#include "protocol/ByteFields.h"
#include "protocol/SacnLayout.h"
#include "protocol/SacnPacket.h"

namespace {

// libpcap's link-layer numbers (DLT_…) that carry IPv4.
constexpr int LINK_NULL = 0;       // BSD loopback, family in the host's order
constexpr int LINK_ETHERNET = 1;
constexpr int LINK_RAW = 12;       // raw IP (LINKTYPE_RAW 101 reads as this)
constexpr int LINK_RAW_OPENBSD = 14;
constexpr int LINK_RAW_LINKTYPE = 101;
constexpr int LINK_LOOP = 108;     // OpenBSD loopback, family in network order
constexpr int LINK_LINUX_SLL = 113;
constexpr int LINK_IPV4 = 228;
constexpr int LINK_LINUX_SLL2 = 276;

constexpr unsigned ETHERTYPE_IPV4 = 0x0800;
constexpr unsigned ETHERTYPE_VLAN = 0x8100;
constexpr unsigned ETHERTYPE_QINQ = 0x88A8;
constexpr std::uint8_t UDP = 17;

// Where the IPv4 packet starts in a frame of `link_type`; nothing for a frame that carries none.
std::optional<std::size_t> ipv4_start(int link_type, std::span<const std::uint8_t> frame)
{
    switch (link_type) {
    case LINK_RAW:
    case LINK_RAW_OPENBSD:
    case LINK_RAW_LINKTYPE:
    case LINK_IPV4:
        return std::size_t(0);
    case LINK_NULL:
    case LINK_LOOP: {
        if (frame.size() < 4)
            return std::nullopt;
        // AF_INET is 2 on every system, written in either order.
        const bool inet = (frame[0] == 2 && frame[1] == 0 && frame[2] == 0 && frame[3] == 0) ||
                          (frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 2);
        return inet ? std::optional<std::size_t>(4) : std::nullopt;
    }
    case LINK_ETHERNET: {
        // The type field follows two 6-byte addresses. Each VLAN tag pushes it 4 bytes on: an
        // untagged frame has its IPv4 packet at 14, one tag puts it at 18, two at 22. The size
        // check in the loop also ends a frame that is cut off inside its tags.
        std::size_t at = 12;
        while (frame.size() >= at + 2) {
            const unsigned type = get_be16(frame, at);
            if (type == ETHERTYPE_VLAN || type == ETHERTYPE_QINQ) {
                at += 4;
                continue;
            }
            return type == ETHERTYPE_IPV4 ? std::optional<std::size_t>(at + 2) : std::nullopt;
        }
        return std::nullopt;
    }
    case LINK_LINUX_SLL:
        // This header is 16 bytes with the protocol in its last two; the SLL2 header is 20 bytes
        // and starts with the protocol.
        return frame.size() >= 16 && get_be16(frame, 14) == ETHERTYPE_IPV4 ? std::optional<std::size_t>(16) : std::nullopt;
    case LINK_LINUX_SLL2:
        return frame.size() >= 20 && get_be16(frame, 0) == ETHERTYPE_IPV4 ? std::optional<std::size_t>(20) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Must name the same link types as the switch in ipv4_start(). One missing here is refused by the
// decoder's constructor; one missing there would have its packets passed over one by one.
bool link_type_read(int link_type)
{
    for (const int known : {LINK_NULL, LINK_ETHERNET, LINK_RAW, LINK_RAW_OPENBSD, LINK_RAW_LINKTYPE, LINK_LOOP,
                            LINK_LINUX_SLL, LINK_IPV4, LINK_LINUX_SLL2})
        if (link_type == known)
            return true;
    return false;
}

// Address and ports are in host order. The payload is a view into the packet it was read from, so
// it must not outlive those bytes.
struct UdpDatagram {
    std::uint32_t source = 0;
    std::uint16_t source_port = 0;
    std::uint16_t port = 0;
    std::span<const std::uint8_t> payload;
};

// The UDP datagram an IPv4 packet carries whole (not a fragment); nothing otherwise.
std::optional<UdpDatagram> udp_of(std::span<const std::uint8_t> ip)
{
    // 20 bytes is the shortest IPv4 header. The size is tested first, so that the fixed fields
    // read below are there.
    if (ip.size() < 20 || (ip[0] >> 4) != 4 || ip[9] != UDP)
        return std::nullopt;
    // The low half of the first byte counts 4-byte words: 5 gives 20 bytes, 6 gives 24 with
    // options.
    const std::size_t header = std::size_t(ip[0] & 0x0F) * 4;
    // The mask takes the more-fragments bit and the 13-bit offset but leaves out don't-fragment,
    // so a packet with 0x4000 here still counts as whole.
    const unsigned fragment = get_be16(ip, 6);
    if (header < 20 || (fragment & 0x3FFF) != 0) // more fragments, or not the first
        return std::nullopt;
    // The packet's own length drops what the link layer padded on: a 40-byte packet in a 60-byte
    // Ethernet frame is followed by 6 bytes that are not its own. The frame's size bounds it where
    // the capture holds less than the header claims.
    const std::size_t total = std::min<std::size_t>(get_be16(ip, 2), ip.size());
    // Room for the 8-byte UDP header; it also keeps the subtraction below from wrapping around.
    if (total < header + 8)
        return std::nullopt;
    const std::span<const std::uint8_t> udp = ip.subspan(header, total - header);
    const std::size_t length = get_be16(udp, 4);
    if (length < 8 || length > udp.size()) // cut short by the capture's snap length
        return std::nullopt;
    return UdpDatagram{get_be32(ip, 12), std::uint16_t(get_be16(udp, 0)), std::uint16_t(get_be16(udp, 2)),
                       udp.subspan(8, length - 8)};
}

} // namespace

void Capture::add(std::chrono::nanoseconds offset, int universe, std::uint32_t source, std::span<const std::uint8_t> levels)
{
    // `carried` remembers how many levels really came: a frame of 24 gets carried 24 and 488 zeros
    // after them, one of 600 is cut to 512.
    const std::size_t carried = std::min<std::size_t>(levels.size(), CHANNELS);
    const std::size_t at = levels_.size();
    levels_.resize(at + CHANNELS, 0);
    std::copy_n(levels.begin(), carried, levels_.begin() + std::ptrdiff_t(at));
    frames.push_back(CapturedFrame{offset, universe, source, std::uint32_t(carried)});
}

void Capture::sort()
{
    // Most of the work is copying 512 bytes a frame, so frames already in order are left where
    // they are.
    if (std::is_sorted(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; }))
        return;
    // Indices are sorted instead of frames, because the levels have to follow the same order.
    // Offsets 5, 0, 3 give the order 1, 2, 0.
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return frames[a].offset < frames[b].offset; });
    std::vector<CapturedFrame> sorted;
    std::vector<std::uint8_t> levels(levels_.size());
    sorted.reserve(frames.size());
    for (const std::size_t from : order) {
        // sorted.size() is the slot this frame is about to take, so the levels must be copied
        // before the push_back.
        std::copy_n(levels_.begin() + std::ptrdiff_t(from * CHANNELS), CHANNELS, levels.begin() + std::ptrdiff_t(sorted.size() * CHANNELS));
        sorted.push_back(frames[from]);
    }
    frames = std::move(sorted);
    levels_ = std::move(levels);
}

CaptureDecoder::CaptureDecoder(int link_type) : link_type_(link_type)
{
    if (!link_type_read(link_type))
        throw DMXError(QStringLiteral("its packets are of link type %1, which the tester does not read (it reads Ethernet, "
                                      "Linux cooked, loopback and raw IP captures)")
                           .arg(link_type));
}

// Gives the source's index in capture_.sources, adding it if it is new. All four fields are
// compared, so a sender that changes its priority or name becomes another source. Entries are only
// appended, which keeps the indices in earlier frames valid.
std::uint32_t CaptureDecoder::source_of(const CaptureSource& source)
{
    // A capture has few sources: the newest ones are looked at first.
    for (std::size_t i = capture_.sources.size(); i-- > 0;)
        if (capture_.sources[i] == source)
            return std::uint32_t(i);
    capture_.sources.push_back(source);
    return std::uint32_t(capture_.sources.size() - 1);
}

void CaptureDecoder::take(std::int64_t nanoseconds, std::span<const std::uint8_t> packet)
{
    // Each layer yields nothing when it does not fit, and the packet then falls through to the
    // last branch below.
    const std::optional<std::size_t> ip = ipv4_start(link_type_, packet);
    const std::optional<UdpDatagram> udp = ip ? udp_of(packet.subspan(*ip)) : std::nullopt;
    int universe = 0;
    std::span<const std::uint8_t> levels;
    CaptureSource source;
    std::optional<SacnData> sacn;
    std::optional<ArtDmxIn> artdmx;
    // Only live levels count: start code 0, neither preview nor stream end, at least one level and
    // a universe in range. parse_sacn_data() runs only once the port matches, and its result is
    // tested before it is used.
    if (udp && udp->port == SACN_PORT && (sacn = parse_sacn_data(udp->payload)) && sacn->start_code == 0 &&
        !(sacn->options & (SACN_STREAM_TERMINATED | SACN_PREVIEW_DATA)) && !sacn->levels.empty() && sacn->universe >= 1 &&
        sacn->universe <= SACN_MAX_UNIVERSE) {
        universe = sacn->universe;
        levels = sacn->levels;
        source = CaptureSource{CaptureProtocol::Sacn, sacn->source_name, udp->source, sacn->priority};
    } else if (udp && (udp->port == ARTNET_PORT || udp->source_port == ARTNET_PORT) && (artdmx = parse_artdmx(udp->payload))) {
        universe = artdmx->port_address.universe();
        levels = artdmx->levels;
        source = CaptureSource{CaptureProtocol::ArtNet, QString(), udp->source, 0};
    } else {
        ++capture_.passed_over;
        return;
    }
    // Time zero is the first frame that is kept; packets passed over before it do not move the
    // start.
    if (capture_.frames.empty()) {
        first_ = nanoseconds;
        capture_.started = QDateTime::fromMSecsSinceEpoch(nanoseconds / 1'000'000, QTimeZone::utc());
    }
    // The offset is negative for a packet stamped earlier than the first one kept; finish() puts
    // that right.
    capture_.add(std::chrono::nanoseconds(nanoseconds - first_), universe, source_of(source), levels);
    if (std::find(universes_.begin(), universes_.end(), universe) == universes_.end())
        universes_.push_back(universe);
}

// Moves the capture out, so it is called once, after the last take().
Capture CaptureDecoder::finish()
{
    // An empty result has two causes, told apart by the count: no packet at all, or packets of
    // which none was a frame of levels.
    if (capture_.frames.empty())
        throw DMXError(capture_.passed_over == 0
                           ? QStringLiteral("it holds no packets")
                           : QStringLiteral("it holds no sACN or Art-Net frame of levels (%1 other packets)").arg(capture_.passed_over));
    // A file's times may step back (packets written as two cards delivered them): the first
    // frame in time is the start.
    const auto earliest = std::min_element(capture_.frames.begin(), capture_.frames.end(),
                                           [](const auto& a, const auto& b) { return a.offset < b.offset; })->offset;
    // The first frame kept has offset 0, so the earliest is never above 0. Offsets of 0, 5 and -2
    // ms become 2, 7 and 0 ms, and `started` moves 2 ms back to match.
    if (earliest.count() < 0) {
        for (CapturedFrame& frame : capture_.frames)
            frame.offset -= earliest;
        capture_.started = capture_.started.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(earliest).count());
    }
    capture_.sort();
    capture_.universes = UniverseSet::of(universes_);
    return std::move(capture_);
}

Capture read_capture_file(const QString& path)
{
    // Made only when the reader reports the link type, which has to come before the first packet,
    // since the packet callback uses the decoder unchecked.
    std::optional<CaptureDecoder> decoder;
    try {
        read_capture_packets(
            path, [&](int link_type) { decoder.emplace(link_type); },
            [&](std::int64_t nanoseconds, std::span<const std::uint8_t> bytes) { decoder->take(nanoseconds, bytes); });
        // The reader returned without ever naming a link type.
        if (!decoder)
            throw DMXError(QStringLiteral("not a capture"));
        return decoder->finish();
    } catch (const DMXError& error) {
        // The messages thrown by the decoder carry no path, so it is put in front here, once for
        // all of them; the error's kind is passed on unchanged.
        throw DMXError(path + QStringLiteral(": ") + error.message(), error.kind());
    }
}

Capture capture_of_snapshot(const Snapshot& snapshot)
{
    Capture capture;
    std::vector<int> universes;
    // Any protocol other than "artnet" counts as sACN.
    const CaptureProtocol protocol = snapshot.protocol == QLatin1String("artnet") ? CaptureProtocol::ArtNet : CaptureProtocol::Sacn;
    for (const auto& [universe, look] : snapshot.universes) {
        // A universe without levels gives no frame. If none has levels the capture comes back
        // empty, where finish() would throw.
        if (!look.levels)
            continue;
        // The address stays 0, so universes whose first sources share a name and a priority share
        // one entry.
        CaptureSource source{protocol, {}, 0, 0};
        if (!look.sources.empty()) {
            source.name = look.sources.front().name;
            source.priority = look.sources.front().priority.value_or(0);
        }
        auto known = std::find(capture.sources.begin(), capture.sources.end(), source);
        // insert() may move the vector's storage; taking its return value keeps `known` valid for
        // the index below.
        if (known == capture.sources.end())
            known = capture.sources.insert(known, source);
        capture.add(std::chrono::nanoseconds(0), universe, std::uint32_t(known - capture.sources.begin()), *look.levels);
        universes.push_back(universe);
    }
    capture.universes = UniverseSet::of(universes);
    return capture;
}

Capture read_play_file(const QString& path)
{
    // White space before the JSON is skipped, so `first` ends as the first other byte. A file that
    // cannot be opened leaves it 0 and goes to read_capture_file(). The cast keeps bytes above 127
    // from turning negative.
    QFile file(path);
    char first = 0;
    if (file.open(QIODevice::ReadOnly))
        while (file.getChar(&first) && QChar::isSpace(static_cast<unsigned char>(first))) {
        }
    file.close();
    return first == '{' ? capture_of_snapshot(read_snapshot_file(path)) : read_capture_file(path);
}

QString capture_summary(const Capture& capture)
{
    bool sacn = false;
    bool artnet = false;
    // The conditional picks which of the two flags is set, so one pass finds both protocols.
    for (const CaptureSource& source : capture.sources)
        (source.protocol == CaptureProtocol::Sacn ? sacn : artnet) = true;
    const QString protocol = sacn && artnet ? QStringLiteral("sACN and Art-Net ") : sacn ? QStringLiteral("sACN ") : QStringLiteral("Art-Net ");
    // A fixed locale groups digits the same way on each machine: 18000 reads 18,000.
    const QLocale numbers(QLocale::English);
    QString text = protocol + capture.universes.words() +
                   QStringLiteral(" · %1 · %2 · %3 %4")
                       .arg(capture.sources.size() == 1 ? QStringLiteral("1 source") : QStringLiteral("%1 sources").arg(capture.sources.size()),
                            clock_text(capture.duration()), numbers.toString(qlonglong(capture.frames.size())),
                            capture.frames.size() == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
    if (capture.passed_over > 0)
        text += QStringLiteral(" (%1 other packets passed over)").arg(numbers.toString(capture.passed_over));
    return text;
}
