#include "DMXError.h"

#include <cerrno>

// A device gone is the seam's to say (an EIO on a socket is no interface pulled out).
ErrorKind system_error_kind(int code)
{
    switch (code) {
    case ENOENT:
    case ENXIO:
        return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
        return ErrorKind::NoPermission;
    case EBUSY:
    case EADDRINUSE:
        return ErrorKind::Busy;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return ErrorKind::Unreachable;
    case ETIMEDOUT:
        return ErrorKind::TimedOut;
    default:
        return ErrorKind::Other;
    }
}
