#include "Interrupt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

#ifdef _WIN32
#include <windows.h>

namespace {

HANDLE interrupt_event = nullptr;

BOOL WINAPI on_console_event(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    SetEvent(interrupt_event);
    SetConsoleCtrlHandler(on_console_event, FALSE); // the next one ends the program
    return TRUE;
}

} // namespace

void catch_interrupts()
{
    if (interrupt_event)
        return;
    interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool wait_unless_interrupted(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    if (!interrupt_event)
        catch_interrupts();
    // In slices, so that answers queued to this thread (a name lookup) are taken meanwhile.
    const auto deadline = Clock::now() + duration;
    for (;;) {
        QCoreApplication::processEvents();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const DWORD slice = static_cast<DWORD>(std::clamp<long long>(left, 0, 10));
        if (WaitForSingleObject(interrupt_event, slice) == WAIT_OBJECT_0)
            return true;
        if (left <= 10)
            return false;
    }
}

#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QSocketNotifier>
#include <poll.h>
#include <unistd.h>

namespace {

// The handler writes one byte into this pipe; a wait polls its other end.
int wake_pipe[2] = {-1, -1};

void on_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void catch_interrupts()
{
    if (wake_pipe[0] >= 0 || ::pipe(wake_pipe) != 0)
        return;
    for (const int end : wake_pipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the next one ends the program
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

namespace {

bool interrupted_now()
{
    pollfd wake{wake_pipe[0], POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0;
}

} // namespace

bool wait_unless_interrupted(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    if (wake_pipe[0] < 0)
        catch_interrupts();
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The event loop runs meanwhile, so that answers queued to this thread (a name lookup)
        // are taken; the interrupt's byte and the time limit both end it.
        if (interrupted_now())
            return true;
        QEventLoop loop;
        QSocketNotifier wake(wake_pipe[0], QSocketNotifier::Read);
        QObject::connect(&wake, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        return interrupted_now();
    }
    const auto deadline = Clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wake{wake_pipe[0], POLLIN, 0};
        const int ready = ::poll(&wake, 1, static_cast<int>(left > 0 ? left : 0));
        if (ready > 0)
            return true; // the byte stays: every later wait returns at once too
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

#endif
