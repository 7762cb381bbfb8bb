#include "QtSerialPort.h"

#include <QSerialPort>
#include <chrono>

#include "OutputDrain.h"
#include "core/DMXError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

QSerialPort::Parity qt_parity(SerialSettings::Parity parity)
{
    switch (parity) {
    case SerialSettings::Parity::Even: return QSerialPort::EvenParity;
    case SerialSettings::Parity::Odd: return QSerialPort::OddParity;
    case SerialSettings::Parity::None: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qt_stop_bits(SerialSettings::StopBits stop_bits)
{
    return stop_bits == SerialSettings::StopBits::Two ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// A system error as the drivers see it: DeviceGone for the codes that an unplugged interface gives.
#ifdef _WIN32
[[noreturn]] void fail_system(DWORD code)
{
    const QString message = qt_error_string(static_cast<int>(code));
    switch (code) {
    case ERROR_ACCESS_DENIED: // what a USB serial port answers once its device has been pulled
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        throw DeviceGone(message);
    default:
        throw DMXError(message);
    }
}
#else
[[noreturn]] void fail_system(int code)
{
    const QString message = qt_error_string(code);
    if (code == EIO || code == ENXIO || code == ENODEV)
        throw DeviceGone(message);
    throw DMXError(message, system_error_kind(code));
}
#endif

class QtSerialPort final : public SerialPort {
public:
    ~QtSerialPort() override { close(); }

    void open(const QString& name, const SerialSettings& settings) override
    {
        close();
        if (settings.data_bits < 5 || settings.data_bits > 8)
            throw DMXError(QStringLiteral("Invalid number of data bits: %1").arg(settings.data_bits));
        port_.setPortName(name);
        // Settings made before open are applied while the port opens; any that the port refuses
        // make the open fail with the system's reason.
        port_.setBaudRate(settings.baud_rate);
        port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.data_bits));
        port_.setParity(qt_parity(settings.parity));
        port_.setStopBits(qt_stop_bits(settings.stop_bits));
        port_.setFlowControl(QSerialPort::NoFlowControl);
#ifdef _WIN32
        // Windows reads through Qt, from the reading thread's own waits.
        if (!port_.open(settings.reads ? QIODevice::ReadWrite : QIODevice::WriteOnly))
            throw DMXError(port_.errorString(), open_error_kind());
#else
        // Qt's own port is write-only: a port open for reading in Qt whose device vanishes wakes
        // the event loop without end. A port that reads gets a descriptor of its own, opened
        // before Qt takes the port for itself alone, and read only by read(); the line settings
        // are the terminal's, shared by both.
        if (settings.reads) {
            read_fd_ = ::open(name.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (read_fd_ < 0)
                fail_system(errno);
        }
        if (!port_.open(QIODevice::WriteOnly)) {
            const DMXError refused(port_.errorString(), open_error_kind());
            close_reader();
            throw refused;
        }
        if (read_fd_ >= 0)
            ::tcflush(read_fd_, TCIFLUSH); // whatever came in at the old settings
#endif
    }

    bool is_open() const override { return port_.isOpen(); }

    void write(std::span<const std::uint8_t> bytes) override
    {
        require_open();
        write_all(bytes);
    }

    void drain() override
    {
        require_open();
        drain_output();
    }

    void set_break(bool on) override
    {
        require_open();
        // Linux waits for the output queue before it sets a break, without a limit: empty it here,
        // within ours, first.
        if (on)
            drain_output();
        if (!port_.setBreakEnabled(on))
            fail_port();
    }

    std::size_t read(std::span<std::uint8_t> into, std::chrono::milliseconds wait) override
    {
        require_open();
        return read_some(into, wait);
    }

    void close() override
    {
#ifndef _WIN32
        close_reader();
#endif
        if (port_.isOpen())
            port_.close();
    }

private:
    // What kept the port from opening.
    ErrorKind open_error_kind() const
    {
        switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError:
            return ErrorKind::NotFound;
        case QSerialPort::PermissionError: // Qt also says so for a port another program has locked
            return ErrorKind::NoPermission;
        case QSerialPort::OpenError:
            return ErrorKind::Busy;
        default:
            return ErrorKind::Other;
        }
    }

    [[noreturn]] void fail_port() const
    {
        const QSerialPort::SerialPortError error = port_.error();
        if (error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError)
            throw DeviceGone(port_.errorString());
        throw DMXError(port_.errorString());
    }

    void require_open() const
    {
        if (!port_.isOpen())
            throw DMXError(QStringLiteral("Device is not open"));
    }

#ifdef _WIN32
    std::size_t read_some(std::span<std::uint8_t> into, std::chrono::milliseconds wait)
    {
        if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(static_cast<int>(wait.count()))) {
            if (port_.error() == QSerialPort::TimeoutError) {
                port_.clearError();
                return 0;
            }
            fail_port();
        }
        const qint64 got = port_.read(reinterpret_cast<char*>(into.data()), static_cast<qint64>(into.size()));
        if (got < 0)
            fail_port();
        return static_cast<std::size_t>(got);
    }

    void write_all(std::span<const std::uint8_t> bytes)
    {
        if (port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) < 0)
            fail_port();
        while (port_.bytesToWrite() > 0) {
            if (!port_.waitForBytesWritten(static_cast<int>(SERIAL_WRITE_STALL_LIMIT.count())))
                fail_port();
        }
    }

    void drain_output()
    {
        const HANDLE handle = reinterpret_cast<HANDLE>(port_.handle());
        OutputQueue queue;
        queue.queued = [handle] {
            COMSTAT status{};
            DWORD errors = 0;
            if (!ClearCommError(handle, &errors, &status))
                fail_system(GetLastError());
            return static_cast<long>(status.cbOutQue);
        };
        queue.discard = [handle] { PurgeComm(handle, PURGE_TXCLEAR); };
        drain_within(queue, SERIAL_WRITE_STALL_LIMIT);
    }
#else
    void close_reader()
    {
        if (read_fd_ >= 0)
            ::close(read_fd_);
        read_fd_ = -1;
    }

    // A hung-up terminal (the adapter pulled out) reports itself at once, to every poll: the
    // first read that sees it fails, so that the reader stops instead of spinning.
    std::size_t read_some(std::span<std::uint8_t> into, std::chrono::milliseconds wait)
    {
        if (read_fd_ < 0)
            throw DMXError(QStringLiteral("The port is not open for reading"));
        pollfd wanted{read_fd_, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            fail_system(errno);
        if (ready <= 0)
            return 0;
        const ssize_t got = ::read(read_fd_, into.data(), into.size());
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            fail_system(errno);
        if (wanted.revents & (POLLHUP | POLLERR | POLLNVAL))
            throw DeviceGone(qt_error_string(ENODEV));
        return 0;
    }

    // The handle is non-blocking: a full output buffer makes us wait for room, never spin. A port
    // that takes nothing for SERIAL_WRITE_STALL_LIMIT fails the write instead of freezing the window.
    void write_all(std::span<const std::uint8_t> bytes)
    {
        using Clock = std::chrono::steady_clock;
        const int fd = port_.handle();
        const std::uint8_t* next = bytes.data();
        std::size_t left = bytes.size();
        auto give_up = Clock::now() + SERIAL_WRITE_STALL_LIMIT;
        while (left > 0) {
            const ssize_t written = ::write(fd, next, left);
            if (written > 0) {
                next += written;
                left -= static_cast<std::size_t>(written);
                give_up = Clock::now() + SERIAL_WRITE_STALL_LIMIT;
                continue;
            }
            if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                fail_system(errno);
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(give_up - Clock::now());
            if (wait.count() <= 0)
                throw DMXError(QStringLiteral("Operation timed out"));
            pollfd wanted{fd, POLLOUT, 0};
            if (::poll(&wanted, 1, static_cast<int>(wait.count())) < 0 && errno != EINTR)
                fail_system(errno);
        }
    }

    void drain_output()
    {
        const int fd = port_.handle();
        OutputQueue queue;
        queue.queued = [fd] {
            int left = 0;
            if (::ioctl(fd, TIOCOUTQ, &left) != 0)
                fail_system(errno);
            return static_cast<long>(left);
        };
        queue.discard = [fd] { ::tcflush(fd, TCOFLUSH); };
        drain_within(queue, SERIAL_WRITE_STALL_LIMIT);
    }
#endif

    QSerialPort port_;
#ifndef _WIN32
    int read_fd_ = -1;
#endif
};

} // namespace

std::unique_ptr<SerialPort> make_qt_serial_port() { return std::make_unique<QtSerialPort>(); }
