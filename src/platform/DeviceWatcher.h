#pragma once
// Word from the system that serial ports or USB devices may have come or gone. What came or went is
// found by listing them again; a report may also come for a change that concerns no interface.

#include <functional>
#include <memory>

class DeviceWatcher {
public:
    virtual ~DeviceWatcher() = default;
    // Starts calling `changed` on the calling thread's event loop after such a change, a moment
    // after the system's last word on it. False where this system gives no such word (nothing will
    // be called). Starting again replaces `changed`.
    virtual bool start(std::function<void()> changed) = 0;
    // Calls nothing more.
    virtual void stop() = 0;
};

// The machine's own: the kernel's device events on Linux; none elsewhere.
std::shared_ptr<DeviceWatcher> make_system_device_watcher();
