/*
 * Asks the operating system for this machine's name and throws DMXError when the call fails or the
 * name is empty.
 */
#include "SystemHostInfo.h"

#include "core/DMXError.h"

#ifdef _WIN32
#include <windows.h>

#include <iterator>
#else
#include <unistd.h>
#endif

QString SystemHostInfo::host_name()
{
#ifdef _WIN32
    wchar_t name[256] = {};
    DWORD size = DWORD(std::size(name));
    const QString found = GetComputerNameExW(ComputerNameDnsHostname, name, &size) ? QString::fromWCharArray(name, int(size)) : QString();
#else
    // Zeroed and passed one byte short, so the text ends in a zero even when cut.
    char name[256] = {};
    const QString found = gethostname(name, sizeof name - 1) == 0 ? QString::fromLocal8Bit(name) : QString();
#endif
    if (found.isEmpty())
        throw DMXError("the host has no name");
    return found;
}
