#include "platform/ShutdownSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace brindlex {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT};

// The write end, for the handler. -1 while no instance is alive.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void onShutdownSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: with the buffer full a request is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    g_writeEnd = m_writeEnd;

    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::drain);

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
    delete m_notifier;
    ::close(m_writeEnd);
    ::close(m_readEnd);
}

void ShutdownSignals::drain()
{
    char bytes[64];
    bool received = false;
    while (::read(m_readEnd, bytes, sizeof bytes) > 0)
        received = true;
    if (received && m_onSignal)
        m_onSignal();
}

} // namespace brindlex
