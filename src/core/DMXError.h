#pragma once
// The one error type of the program: it carries the text that the operator reads in the console,
// and what kind of failure it was, for whoever decides what follows (a next step to suggest, a
// widget pulled out) without reading the text.

#include <QString>
#include <stdexcept>

enum class ErrorKind {
    Other,
    NotFound,         // no such port, device, host or universe
    NoPermission,     // the system refuses access
    Busy,             // another program holds it
    Unreachable,      // no route to the address
    DaemonNotRunning, // nothing answers where a daemon (olad) should
    DeviceGone,       // the interface has left the machine
    TimedOut,
};

class DMXError : public std::runtime_error {
public:
    explicit DMXError(const QString& message, ErrorKind kind = ErrorKind::Other)
        : std::runtime_error(message.toStdString()), kind_(kind)
    {
    }
    explicit DMXError(const char* message, ErrorKind kind = ErrorKind::Other) : std::runtime_error(message), kind_(kind) {}

    QString message() const { return QString::fromStdString(what()); }
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

// The interface has left the machine (unplugged, or its cable pulled from the computer): its handle
// is of no further use, and only the same interface found again can take the frames.
class DeviceGone : public DMXError {
public:
    explicit DeviceGone(const QString& message) : DMXError(message, ErrorKind::DeviceGone) {}
};

// The kind of a system error code (errno): ENOENT not found, EACCES no permission, and so on.
ErrorKind system_error_kind(int code);

// The operator-facing text of any exception that reaches a UI-level catch.
inline QString error_message(const std::exception& error) { return QString::fromUtf8(error.what()); }
