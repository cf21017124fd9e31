#include "platform/ShutdownSignals.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <optional>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brindlex {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT};

// The write ends, for the handler. -1 while no instance is alive.
volatile sig_atomic_t g_writeEnd = -1;
volatile sig_atomic_t g_watchEnd = -1;

extern "C" void onShutdownSignal(int signal)
{
    const int savedErrno = errno;
    const char request = 1;
    const char number = char(signal);
    // Non-blocking: with a buffer full a request is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &request, 1);
    [[maybe_unused]] const ssize_t told = ::write(g_watchEnd, &number, 1);
    errno = savedErrno;
}

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

using Clock = std::chrono::steady_clock;

// Waits for a signal's number on the watch pipe until `deadline` (forever
// without one), taking in any others that come meanwhile: true with the
// number of the first, false when asked to stop or at the deadline.
bool waitForSignal(int watchRead, int stopRead, std::optional<Clock::time_point> deadline, int& signal)
{
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            wait = int(std::max<qint64>(0, left.count()));
        }
        pollfd fds[2] = {{watchRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return false;
        char number = 0;
        while (::read(watchRead, &number, 1) == 1) {
            if (signal == 0)
                signal = number;
        }
        if (!deadline)
            return true;
    }
}

} // namespace

struct ShutdownSignals::Previous {
    std::array<struct sigaction, kSignals.size()> actions{};
};

ShutdownSignals::ShutdownSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)), m_previous(std::make_unique<Previous>())
{
    if (g_writeEnd != -1)
        return; // another instance has the signals
    int ends[2];
    int watchPipe[2];
    int stop[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    if (::pipe2(watchPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        for (const int fd : {ends[0], ends[1], watchPipe[0], watchPipe[1]})
            ::close(fd);
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_watchRead = watchPipe[0];
    m_watchWrite = watchPipe[1];
    m_stopRead = stop[0];
    m_stopWrite = stop[1];
    g_writeEnd = m_writeEnd;
    g_watchEnd = m_watchWrite;

    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::drain);
    m_watcher = std::thread([this] { watch(); });

    struct sigaction action {};
    action.sa_handler = &onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &m_previous->actions[i]);
}

ShutdownSignals::~ShutdownSignals()
{
    if (m_notifier == nullptr)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &m_previous->actions[i], nullptr);
    g_writeEnd = -1;
    g_watchEnd = -1;
    m_stopped = true;
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &stop, 1);
    m_watcher.join();
    delete m_notifier;
    for (const int fd : {m_writeEnd, m_readEnd, m_watchRead, m_watchWrite, m_stopRead, m_stopWrite})
        closeIfOpen(fd);
}

void ShutdownSignals::drain()
{
    char bytes[64];
    bool received = false;
    while (::read(m_readEnd, bytes, sizeof bytes) > 0)
        received = true;
    if (received) {
        ++m_taken;
        if (m_onSignal)
            m_onSignal();
    }
}

void ShutdownSignals::watch()
{
    int signal = 0;
    if (!waitForSignal(m_watchRead, m_stopRead, std::nullopt, signal))
        return;
    const Clock::time_point arrived = Clock::now();
    // The event loop takes the request soon, or it is busy and never will;
    // once taken, the orderly shutdown gets its time. (One round: after the
    // first signal the program ends.)
    int more = 0;
    (void)waitForSignal(m_watchRead, m_stopRead, arrived + kTakeUp, more);
    if (m_stopped)
        return;
    if (m_taken == 0)
        ::_exit(128 + signal); // only _exit is safe with the other threads where they are
    (void)waitForSignal(m_watchRead, m_stopRead, arrived + kShutdown, more);
    if (!m_stopped)
        ::_exit(128 + signal);
}

} // namespace brindlex
