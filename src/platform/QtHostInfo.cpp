/*
 * Reads the machine's local name through Qt, refusing an empty one.
 */
#include "QtHostInfo.h"

#include "core/DMXError.h"

#include <QHostInfo>

QString QtHostInfo::host_name()
{
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty())
        throw DMXError("the host has no name");
    return name;
}
