#pragma once
// Reading the desktop's font configuration is the largest part of a cold start that only a window
// with text pays: on Linux and the BSDs, fontconfig parses every file of /etc/fonts before the
// first text is measured. It needs no window system, so it runs on a second core while the
// program reaches the window system, and the window finds it done.
//
// Where the system has no fontconfig (Windows, macOS), nothing runs.

#include <thread>

class FontWarmUp {
public:
    // Starts reading the configuration, before the application object is made.
    FontWarmUp();
    // Waits for it, if it is still running.
    ~FontWarmUp() { wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits until the configuration has been read: call it before the first widget with text, so
    // that the toolkit does not read it a second time alongside.
    void wait();

private:
    std::thread thread_;
};
