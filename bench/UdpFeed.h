#pragma once
// sACN datagrams made once and sent over 127.0.0.1 at DMX's full rate, for the benchmarks that
// feed a monitor (many universes, recording): plain sockets, so that what they cost is known and
// left out of what is measured.

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using BenchClock = std::chrono::steady_clock;
inline constexpr std::uint32_t LOOPBACK = 0x7F000001;
inline constexpr int RATE = 44;

// The calling thread's processor time so far, in milliseconds.
double thread_cpu_ms();
// A UDP socket bound to 127.0.0.1:`port` (none for 0), with `receive_buffer` bytes where above 0.
int udp_socket(std::uint16_t port, int receive_buffer);
// Universes 1 to `universes`, each one sACN datagram with every level at `level`.
std::vector<std::vector<std::uint8_t>> prepared(int universes, std::uint8_t level);
// Each datagram's sequence number one on, as a sender's are from one frame to the next.
void next_sequence(std::vector<std::vector<std::uint8_t>>& datagrams);
void send_all(int handle, const std::vector<std::vector<std::uint8_t>>& datagrams, std::uint16_t port);

// Sends `datagrams` to 127.0.0.1:`port` RATE times a second from a thread of its own, each
// frame's sequence numbers one on, until it goes; the thread's processor time then.
class Feeder {
public:
    Feeder(std::vector<std::vector<std::uint8_t>> datagrams, std::uint16_t port);
    ~Feeder() { stop(); }
    // Stops the thread; its processor time.
    double stop();

private:
    int socket_;
    std::atomic<bool> stop_{false};
    double cpu_ms_ = 0;
    std::thread thread_;
};

// Takes every sACN datagram on 127.0.0.1:`port` on a thread of its own: when each universe's frames came.
class Receiver {
public:
    explicit Receiver(std::uint16_t port) : socket_(udp_socket(port, 32 << 20))
    {
        timeval wait{0, 100'000};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        thread_ = std::thread([this] {
            std::array<std::uint8_t, 1500> data{};
            while (!stop_) {
                const ssize_t got = ::recv(socket_, data.data(), data.size(), 0);
                if (got < 116 || data[21] != 4) // data packets only (root vector 4), no discovery page
                    continue;
                const int universe = data[113] << 8 | data[114];
                const auto now = BenchClock::now();
                std::lock_guard lock(mutex_);
                arrivals_[universe].push_back(now);
            }
        });
    }
    ~Receiver()
    {
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    // When each universe's frames came, in order.
    std::map<int, std::vector<BenchClock::time_point>> arrivals()
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // The intervals between one universe's frames, every universe's together, in milliseconds;
    // and how many frames came in all.
    std::vector<double> intervals(long long* frames)
    {
        std::lock_guard lock(mutex_);
        std::vector<double> gaps;
        *frames = 0;
        for (const auto& [universe, times] : arrivals_) {
            *frames += static_cast<long long>(times.size());
            for (std::size_t i = 1; i < times.size(); ++i)
                gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        }
        return gaps;
    }

private:
    int socket_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<int, std::vector<BenchClock::time_point>> arrivals_;
    std::thread thread_;
};

// The process's processor time over `seconds` with the event loop running, less what the thread
// sending the datagrams to sACN's port took meanwhile.
double process_cpu_less_sender(int seconds, const std::vector<std::vector<std::uint8_t>>& datagrams);
