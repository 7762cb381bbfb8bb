#include "SourceIdentity.h"

#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <mutex>
#include <optional>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QDir>
#include <QLockFile>
#endif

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

QString user_name()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME"); // Windows
    return user;
}

#ifdef __linux__
// A name in the abstract socket namespace: no file to leave behind, and the kernel frees it with
// the process's last descriptor, a crash included.
class AbstractSocketSlot final : public InstanceSlot {
public:
    AbstractSocketSlot(int fd, int number) : fd_(fd), number_(number) {}
    ~AbstractSocketSlot() override { ::close(fd_); }
    int number() const override { return number_; }

    static std::unique_ptr<InstanceSlot> claim(const QByteArray& name, int number)
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t length = std::min(name.size(), qsizetype(sizeof address.sun_path - 1));
        std::copy_n(name.constData(), length, address.sun_path + 1); // sun_path[0] stays 0: abstract
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) == 0)
            return std::make_unique<AbstractSocketSlot>(fd, number);
        ::close(fd);
        return nullptr;
    }

private:
    int fd_;
    int number_;
};
#else
// A lock file in the temporary folder; one left by a process that has died is taken over.
class LockFileSlot final : public InstanceSlot {
public:
    LockFileSlot(std::unique_ptr<QLockFile> lock, int number) : lock_(std::move(lock)), number_(number) {}
    int number() const override { return number_; }

    static std::unique_ptr<InstanceSlot> claim(const QByteArray& name, int number)
    {
        QString file = QString::fromUtf8(name);
        file.replace(QLatin1Char('/'), QLatin1Char('-'));
        auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(file + QStringLiteral(".lock")));
        lock->setStaleLockTime(0); // only a dead holder makes it stale
        if (!lock->tryLock(0))
            return nullptr;
        return std::make_unique<LockFileSlot>(std::move(lock), number);
    }

private:
    std::unique_ptr<QLockFile> lock_;
    int number_;
};
#endif

} // namespace

std::unique_ptr<InstanceSlot> claim_instance_slot(const QString& key)
{
    for (int number = 0; number < INSTANCE_SLOTS; ++number) {
        const QByteArray name = QStringLiteral("zelqo-dmx-tester/%1/%2").arg(key).arg(number).toUtf8();
#ifdef __linux__
        if (auto slot = AbstractSocketSlot::claim(name, number))
#else
        if (auto slot = LockFileSlot::claim(name, number))
#endif
            return slot;
    }
    return nullptr;
}

std::array<std::uint8_t, 16> source_cid(const QByteArray& machine_id, const QString& user, const QString& program, int slot)
{
    if (machine_id.isEmpty())
        return bytes_of(QUuid::createUuid());
    QByteArray name = machine_id + '\n' + user.toUtf8() + '\n' + program.toUtf8();
    if (slot > 0) // slot 0 keeps the identifier a single instance has always had
        name += '\n' + QByteArray::number(slot);
    return bytes_of(QUuid::createUuidV5(CID_NAMESPACE, name));
}

std::array<std::uint8_t, 16> machine_source_cid(const QString& program)
{
    // One slot for the life of the process, whichever sACN output asks.
    static std::mutex mutex;
    static std::unique_ptr<InstanceSlot> slot;
    static std::optional<std::array<std::uint8_t, 16>> cid;
    const std::lock_guard lock(mutex);
    if (!cid) {
        const QString user = user_name();
        slot = claim_instance_slot(user + QLatin1Char('/') + program);
        // Every slot held, or none to be had: a random identifier is still one of its own.
        cid = slot ? source_cid(QSysInfo::machineUniqueId(), user, program, slot->number()) : source_cid({}, user, program);
    }
    return *cid;
}
