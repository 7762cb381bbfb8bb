#pragma once
// The one error type of the program: it carries the text that the operator reads in the console.

#include <QString>
#include <stdexcept>

class DMXError : public std::runtime_error {
public:
    explicit DMXError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit DMXError(const char* message) : std::runtime_error(message) {}

    QString message() const { return QString::fromStdString(what()); }
};

// The interface has left the machine (unplugged, or its cable pulled from the computer): its handle
// is of no further use, and only the same interface found again can take the frames.
class DeviceGone : public DMXError {
public:
    using DMXError::DMXError;
};

// The operator-facing text of any exception that reaches a UI-level catch.
inline QString error_message(const std::exception& error) { return QString::fromUtf8(error.what()); }
