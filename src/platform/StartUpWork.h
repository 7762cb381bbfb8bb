#pragma once
// What a start-up can do before there is a window system, on a second core while the program
// reaches it, so that the window finds it done:
//  - the desktop's font configuration, the largest part of a cold start that only a window with
//    text pays (on Linux and the BSDs, fontconfig parses every file of /etc/fonts before the first
//    text is measured; where the system has no fontconfig, Windows and macOS, this part is skipped);
//  - the USB library, which reads the bus as it starts: kept running while this object lives, for
//    the window's first search (a library that cannot start is reported by that search).

#include <memory>
#include <thread>

struct libusb_context;

class StartUpWork {
public:
    // Starts the work, before the application object is made.
    StartUpWork();
    // Waits for it, if it is still running.
    ~StartUpWork() { wait(); }
    StartUpWork(const StartUpWork&) = delete;
    StartUpWork& operator=(const StartUpWork&) = delete;

    // Waits until the work is done: call it before the first widget with text, so that the
    // toolkit does not read the font configuration a second time alongside.
    void wait();

private:
    std::thread thread_;
    std::shared_ptr<libusb_context> usb_;
};
