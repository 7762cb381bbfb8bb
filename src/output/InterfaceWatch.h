#pragma once
// Hears of interfaces plugged in and pulled out: the system's word, where it gives any, and a
// listing every DEVICE_POLL_INTERVAL while an interface is awaited (a system that says nothing, or
// a device that needs time before it can be opened). What a change means is its owner's to decide.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/DeviceWatcher.h"
#include "platform/Timekeeper.h"

// How often the interfaces are listed again while one is awaited.
inline constexpr std::chrono::milliseconds DEVICE_POLL_INTERVAL{500};

class InterfaceWatch {
public:
    // `look` runs on this thread at each word of the system and each poll.
    InterfaceWatch(const std::shared_ptr<Timekeeper>& clock, std::function<void()> look);
    ~InterfaceWatch();
    InterfaceWatch(const InterfaceWatch&) = delete;
    InterfaceWatch& operator=(const InterfaceWatch&) = delete;

    // Listens to `watcher` (none: polls alone), in place of the one before.
    void start(std::shared_ptr<DeviceWatcher> watcher);
    // Polls while `awaited`, and only then.
    void poll_while(bool awaited);
    // Neither listens nor polls any more.
    void stop();

private:
    std::function<void()> look_;
    std::unique_ptr<Timer> poll_;
    std::shared_ptr<DeviceWatcher> watcher_;
};
