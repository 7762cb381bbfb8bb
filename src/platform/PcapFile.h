#pragma once
// Capture files (pcap and pcapng, as Wireshark, tshark and tcpdump write them) read through
// libpcap, packet by packet. A build without libpcap reads none and says so.

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

// Whether this build reads capture files.
bool capture_files_readable();

// Reads the capture at `path`: `link_type` once (libpcap's DLT_ number of its packets), then
// `packet` for each one in the file's order, with its time in nanoseconds since 1970 (UTC) and the
// bytes captured. Throws DMXError in libpcap's words when the file cannot be opened, is no
// capture, or breaks off (cut short, a packet larger than any capture holds), and when this
// build cannot read captures at all.
void read_capture_packets(const QString& path, const std::function<void(int link_type)>& link_type,
                          const std::function<void(std::int64_t nanoseconds, std::span<const std::uint8_t> bytes)>& packet);
