#include "Interrupt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

bool on_main_thread_of_qt()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

HANDLE interrupt_event = nullptr;
volatile LONG first_reason = 0; // an Interruption's value

void note(Interruption reason)
{
    InterlockedCompareExchange(&first_reason, static_cast<LONG>(reason), 0);
    SetEvent(interrupt_event);
}

BOOL WINAPI on_console_event(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        note(Interruption::Interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        note(Interruption::HangUp);
        // The system ends the process once this returns; meanwhile the main thread switches
        // the lights off and ends it first.
        Sleep(5000);
        return TRUE;
    default:
        return FALSE;
    }
}

Interruption reason_now() { return static_cast<Interruption>(InterlockedCompareExchange(&first_reason, 0, 0)); }

} // namespace

bool write_fully(std::FILE* stream, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, stream) == size && std::fflush(stream) == 0;
}

void catch_interrupts()
{
    if (interrupt_event)
        return;
    interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void note_output_closed()
{
    catch_interrupts();
    note(Interruption::OutputClosed);
}

Interruption wait_unless_interrupted(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    catch_interrupts();
    // In slices, so that answers queued to this thread (a name lookup) are taken meanwhile.
    const auto deadline = Clock::now() + duration;
    for (;;) {
        if (on_main_thread_of_qt())
            QCoreApplication::processEvents();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const DWORD slice = static_cast<DWORD>(std::clamp<long long>(left, 0, 10));
        if (WaitForSingleObject(interrupt_event, slice) == WAIT_OBJECT_0 || left <= 10)
            return reason_now();
    }
}

#else
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A signal's handler notes its reason and writes one byte into this pipe; a wait watches the
// other end. The byte stays, so every later wait returns at once too.
int wake_pipe[2] = {-1, -1};
// An Interruption's value. Signals may be handled on two threads at once: the first to set it wins.
std::atomic<int> first_reason{0};
static_assert(std::atomic<int>::is_always_lock_free); // safe in a signal handler
// Standard output and error when they are pipes: a reader that left shows as an error on them.
std::vector<int> watched_outputs;

void on_signal(int number)
{
    const int saved = errno;
    int none = 0;
    first_reason.compare_exchange_strong(none, 128 + number);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

const int caught_signals[] = {SIGHUP, SIGINT, SIGTERM};

// Outside a handler; a signal's reason that came first stands.
void note(Interruption reason)
{
    if (int none = 0; first_reason.compare_exchange_strong(none, static_cast<int>(reason))) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wake_pipe[1], &byte, 1);
    }
}

std::vector<pollfd> watched_fds(pollfd wake)
{
    std::vector<pollfd> fds{wake};
    for (const int fd : watched_outputs)
        fds.push_back({fd, 0, 0}); // errors and hang-ups are reported unasked
    return fds;
}

Interruption reason_now()
{
    if (first_reason == 0 && !watched_outputs.empty()) {
        std::vector<pollfd> fds = watched_fds({-1, 0, 0});
        if (::poll(fds.data(), fds.size(), 0) > 0)
            note_output_closed();
    }
    return static_cast<Interruption>(first_reason.load());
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
    // A write blocked on a slow reader goes on after the signal. The waits never need the
    // interruption: the handler's byte in the pipe wakes them.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : caught_signals)
        sigaddset(&action.sa_mask, number); // one handler at a time: the first reason stands
    for (const int number : caught_signals)
        ::sigaction(number, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
            watched_outputs.push_back(fd);
    }
}

void note_output_closed()
{
    catch_interrupts();
    note(Interruption::OutputClosed);
}

bool write_fully(std::FILE* stream, const char* data, std::size_t size)
{
    if (std::fflush(stream) != 0)
        return false;
    const int fd = ::fileno(stream);
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue; // a handler without SA_RESTART ran: go on
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

Interruption wait_unless_interrupted(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    catch_interrupts();
    if (const Interruption reason = reason_now(); reason != Interruption::None)
        return reason;
    if (on_main_thread_of_qt()) {
        // The event loop runs meanwhile, so that answers queued to this thread (a name lookup)
        // are taken; a signal's byte, a closed output and the time limit all end it.
        QEventLoop loop;
        std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
        notifiers.push_back(std::make_unique<QSocketNotifier>(wake_pipe[0], QSocketNotifier::Read));
        for (const int fd : watched_outputs)
            notifiers.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
        for (const auto& notifier : notifiers)
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        return reason_now();
    }
    const auto deadline = Clock::now() + duration;
    std::vector<pollfd> fds = watched_fds({wake_pipe[0], POLLIN, 0});
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left, 0)));
        if (ready >= 0 || errno != EINTR)
            return reason_now();
    }
}

#endif
