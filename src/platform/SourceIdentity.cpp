#include "SourceIdentity.h"

#include <QSysInfo>
#include <QUuid>
#include <algorithm>

namespace {

// This program's own namespace for name-based identifiers.
const QUuid CID_NAMESPACE(QStringLiteral("{6d0f7f0e-2b8c-4f43-9a3e-5c1d2e7b9a41}"));

std::array<std::uint8_t, 16> bytes_of(const QUuid& uuid)
{
    const QByteArray raw = uuid.toRfc4122();
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(raw.begin(), std::min<qsizetype>(raw.size(), 16), bytes.begin());
    return bytes;
}

} // namespace

std::array<std::uint8_t, 16> source_cid(const QByteArray& machine_id, const QString& user, const QString& program)
{
    if (machine_id.isEmpty())
        return bytes_of(QUuid::createUuid());
    return bytes_of(QUuid::createUuidV5(CID_NAMESPACE, machine_id + '\n' + user.toUtf8() + '\n' + program.toUtf8()));
}

std::array<std::uint8_t, 16> machine_source_cid(const QString& program)
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME"); // Windows
    return source_cid(QSysInfo::machineUniqueId(), user, program);
}
