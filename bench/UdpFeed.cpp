/*
 * Builds sACN datagrams once and sends them over loopback at a fixed rate, changing only a
 * sequence byte from frame to frame. A Feeder does this on its own thread and measures that
 * thread's processor time, which process_cpu_less_sender takes off the whole process's figure. The
 * feeder's figure is complete only once its thread has been joined, so it is read through stop().
 */
#include "UdpFeed.h"

#include <ctime>
#include <stdexcept>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "core/Dmx.h"
#include "protocol/SacnLayout.h"
#include "protocol/SacnPacket.h"

double thread_cpu_ms()
{
    // This clock belongs to the calling thread, so both readings of a difference must be taken on
    // the same thread, as the Feeder's are.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int udp_socket(std::uint16_t port, int receive_buffer)
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int reuse = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // The options are set before binding, because address reuse has to be in place by then. A size
    // of 0 leaves the system's own buffer size.
    if (receive_buffer > 0)
        ::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(LOOPBACK);
    // A sender passes port 0 and stays unbound; the system gives it a port at its first send. The
    // caller owns the returned handle and closes it.
    if (port != 0 && ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a receiver on 127.0.0.1");
    return handle;
}

std::vector<std::vector<std::uint8_t>> prepared(int universes, std::uint8_t level)
{
    SacnSource source;
    source.cid.fill(0xB7);
    source.name = QStringLiteral("Bare sender");
    SacnPacket packet(source, 100);
    std::vector<std::uint8_t> levels(CHANNELS, level);
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (int universe = 1; universe <= universes; ++universe) {
        const auto& bytes = packet.encode(universe, 0, 0, levels);
        // The bytes are copied out, so the one packet can encode the next universe. Universe n
        // ends up at index n - 1, which the bare sender in the playback benchmark relies on.
        datagrams.emplace_back(bytes.begin(), bytes.end());
    }
    return datagrams;
}

void next_sequence(std::vector<std::vector<std::uint8_t>>& datagrams)
{
    constexpr std::size_t SEQUENCE_AT = 111;
    // The byte wraps from 255 to 0. Each datagram must be longer than 111 bytes.
    for (auto& datagram : datagrams)
        ++datagram[SEQUENCE_AT];
}

void send_all(int handle, const std::vector<std::vector<std::uint8_t>>& datagrams, std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(LOOPBACK);
    for (const auto& datagram : datagrams)
        ::sendto(handle, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The thread is the last member declared, so the socket, the stop flag and the time are set up
// before it starts to use them.
Feeder::Feeder(std::vector<std::vector<std::uint8_t>> datagrams, std::uint16_t port)
        : socket_(udp_socket(0, 0)), thread_([this, datagrams = std::move(datagrams), port]() mutable {
              const double start = thread_cpu_ms();
              // Whole nanoseconds: 1,000,000,000 / 44 gives 22,727,272.
              const auto period = std::chrono::nanoseconds(1'000'000'000LL / RATE);
              auto next = BenchClock::now();
              while (!stop_) {
                  next_sequence(datagrams);
                  send_all(socket_, datagrams, port);
                  // The next time is counted from the last due time, not from now, so a late frame
                  // shortens the following sleep and the rate holds.
                  next += period;
                  std::this_thread::sleep_until(next);
              }
              cpu_ms_ = thread_cpu_ms() - start;
          })
{
}

double Feeder::stop()
{
    // The join makes the thread's last write to the time visible here. A second call, such as the
    // destructor's after an explicit stop, finds nothing to join, closes nothing again and returns
    // the same figure.
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    return cpu_ms_;
}

double process_cpu_less_sender(int seconds, const std::vector<std::vector<std::uint8_t>>& datagrams)
{
    Feeder feeding(datagrams, SACN_PORT);
    const double total = idle_cpu_ms(seconds);
    // With 900 ms for the process and 150 ms for the sending thread, 750 ms remain.
    return total - feeding.stop();
}
