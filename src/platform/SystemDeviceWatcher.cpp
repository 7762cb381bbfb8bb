#include "DeviceWatcher.h"

#include <QObject>
#include <QTimer>
#include <cstring>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The kernel announces a device in several messages, and the system then makes its node and sets its
// rights: the caller hears of a change this long after the last message.
constexpr int SETTLE_MS = 150;

#ifdef Q_OS_LINUX

// The kernel's device events (the ones udev itself hears), on a netlink socket watched by the event
// loop: serial ports (tty) and USB devices coming and going.
class UeventWatcher final : public DeviceWatcher {
public:
    ~UeventWatcher() override
    {
        notifier_.reset();
        if (socket_ >= 0)
            ::close(socket_);
    }

    bool start(std::function<void()> changed) override
    {
        changed_ = std::move(changed);
        if (socket_ >= 0)
            return true;
        socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
        if (socket_ < 0)
            return false;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = 1; // the kernel's own announcements
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket_);
            socket_ = -1;
            return false;
        }
        settle_.setSingleShot(true);
        settle_.setInterval(SETTLE_MS);
        QObject::connect(&settle_, &QTimer::timeout, [this] {
            if (changed_)
                changed_();
        });
        notifier_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read_events(); });
        return true;
    }

    void stop() override
    {
        changed_ = nullptr;
        settle_.stop();
    }

private:
    void read_events()
    {
        char message[8192];
        bool relevant = false;
        for (;;) {
            const ssize_t size = ::recv(socket_, message, sizeof message - 1, 0);
            if (size <= 0)
                break;
            message[size] = 0;
            // "add@/devices/.../ttyUSB0\0ACTION=add\0DEVPATH=...\0SUBSYSTEM=tty\0..."
            for (const char* field = message; field < message + size; field += std::strlen(field) + 1) {
                if (std::strcmp(field, "SUBSYSTEM=tty") == 0 || std::strcmp(field, "SUBSYSTEM=usb") == 0)
                    relevant = true;
            }
        }
        if (relevant)
            settle_.start();
    }

    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;
    std::function<void()> changed_;
};

#endif

class NoDeviceWatcher final : public DeviceWatcher {
public:
    bool start(std::function<void()>) override { return false; }
    void stop() override {}
};

} // namespace

std::shared_ptr<DeviceWatcher> make_system_device_watcher()
{
#ifdef Q_OS_LINUX
    return std::make_shared<UeventWatcher>();
#else
    return std::make_shared<NoDeviceWatcher>();
#endif
}
