/*
 * Opens a pseudo-terminal pair so that a test can play the device at the far end of a serial line,
 * while the code under test opens the other end by its name. Descriptors of -1 mark a closed or
 * failed end, and the transfer loops stop on them.
 */
#include "PtyPair.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[128] = {};
    if (openpty(&far_end_, &port_end_, name, nullptr, nullptr) != 0) {
        far_end_ = port_end_ = -1;
        return;
    }
    port_name_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    close_far_end();
    if (port_end_ >= 0)
        ::close(port_end_);
}

// Returns early with fewer bytes when time runs out or the far end fails.
QByteArray PtyPair::read(int count, int timeout_ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    QByteArray bytes;
    while (bytes.size() < count && far_end_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd readable{far_end_, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        // Never takes more than is still missing: with 500 of 513 bytes read it asks for 13, and
        // later bytes stay queued for the next call.
        const auto wanted = std::min<qsizetype>(sizeof buffer, count - bytes.size());
        const ssize_t got = ::read(far_end_, buffer, static_cast<std::size_t>(wanted));
        if (got > 0)
            bytes.append(buffer, got);
        else if (got < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return bytes;
}

// The terminal may accept only part of the bytes, so the loop goes on from the first one not yet
// taken.
bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size() && far_end_ >= 0) {
        const ssize_t put = ::write(far_end_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (put > 0)
            done += put;
        else if (put < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return done == bytes.size();
}

LineSettings PtyPair::line_settings() const { return read_line_settings(port_end_); }

void PtyPair::close_far_end()
{
    if (far_end_ >= 0)
        ::close(far_end_);
    far_end_ = -1;
}

int PtyPair::unread() const
{
    int waiting = 0;
    return ::ioctl(port_end_, FIONREAD, &waiting) == 0 ? waiting : -1;
}
