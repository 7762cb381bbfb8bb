#pragma once
// The words of the DMXError an action throws; empty when it throws none.

#include <QString>
#include <cerrno>
#include <cstring>
#include <functional>

#include "core/DMXError.h"

inline QString error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DMXError& error) {
        return error.message();
    }
    return QString();
}

// The failure a real seam raises for the system's words `text` ("No such file or directory"): the
// text, with the kind of the error code that the system words that way.
inline DMXError system_failure(const QString& text)
{
    for (const int code : {ENOENT, ENXIO, EACCES, EPERM, EBUSY, EADDRINUSE, ENETUNREACH, EHOSTUNREACH, ETIMEDOUT})
        if (text == QString::fromLocal8Bit(std::strerror(code)))
            return DMXError(text, system_error_kind(code));
    return DMXError(text);
}
