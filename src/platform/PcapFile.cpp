/*
 * Reads a capture file through libpcap, passing on its link type once and then its packets in file
 * order; without TESTER_DMX_HAS_PCAP, the same two functions answer false and throw.
 */
#include "PcapFile.h"

#include <QFile>

#include "core/DMXError.h"

#ifdef TESTER_DMX_HAS_PCAP
#include <pcap/pcap.h>

#include <memory>

bool capture_files_readable() { return true; }

void read_capture_packets(const QString& path, const std::function<void(int link_type)>& link_type,
                          const std::function<void(std::int64_t nanoseconds, std::span<const std::uint8_t> bytes)>& packet)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, decltype(&pcap_close)> file(
        pcap_open_offline_with_tstamp_precision(QFile::encodeName(path).constData(), PCAP_TSTAMP_PRECISION_NANO, error),
        &pcap_close);
    if (!file)
        throw DMXError(QString::fromLocal8Bit(error), ErrorKind::Other);
    link_type(pcap_datalink(file.get()));
    for (;;) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int read = pcap_next_ex(file.get(), &header, &data);
        if (read == PCAP_ERROR_BREAK)
            return; // the end of the file
        if (read != 1)
            throw DMXError(QString::fromLocal8Bit(pcap_geterr(file.get())), ErrorKind::Other);
        // Opened at nanosecond precision, the file gives nanoseconds in tv_usec, so they are added
        // unscaled: 2 s and 500 make 2,000,000,500.
        const std::int64_t nanoseconds = std::int64_t(header->ts.tv_sec) * 1'000'000'000 + std::int64_t(header->ts.tv_usec);
        // caplen counts the bytes captured, which can be fewer than were on the wire. They sit in
        // libpcap's buffer until the next read, so the callback must copy what it keeps.
        packet(nanoseconds, std::span(data, header->caplen));
    }
}

#else

bool capture_files_readable() { return false; }

void read_capture_packets(const QString&, const std::function<void(int)>&,
                          const std::function<void(std::int64_t, std::span<const std::uint8_t>)>&)
{
    throw DMXError(QStringLiteral("this build reads no capture files (it was built without libpcap)"), ErrorKind::Other);
}

#endif
