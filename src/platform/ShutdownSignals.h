#pragma once

// SIGTERM (a session logout, a service manager) and SIGINT (Ctrl+C) end the
// program the way closing its window does, so that the orderly shutdown runs
// and the language choice is written. A signal handler may do almost nothing
// safely: it only writes one byte to a socket pair, and a notifier on the
// other end calls back on the thread's event loop.
//
// That loop may be busy (long work on the window's thread, a call that
// blocks), and a signal must end the program all the same. So the handler
// also wakes a watcher thread of its own, which does not need the loop: when
// the loop has not taken the request within kTakeUp, or the orderly shutdown
// it started has not ended within kShutdown of the signal, the watcher ends
// the process at once with status 128 + the signal's number.
// Nothing is lost by that: files are replaced whole or not at all
// (AtomicFile.h, FolderSwap.h), and an unfinished one leaves only what the
// next run sweeps away.

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace brindlex {

class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTakeUp{500};
    static constexpr std::chrono::milliseconds kShutdown{3000};

    // Installs the handlers; `onSignal` runs on this thread's event loop once
    // for the signals that arrived since it last ran. One instance at a time;
    // a second one, or one without a socket pair, leaves the signals alone.
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // Puts the previous handlers back and stops the watcher.
    ~ShutdownSignals() override;

    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    [[nodiscard]] bool active() const { return m_notifier != nullptr; }

private:
    void drain();
    void watch();

    std::function<void()> m_onSignal;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    int m_watchRead = -1;
    int m_watchWrite = -1;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::atomic<int> m_taken{0};    // requests the event loop took
    std::atomic<bool> m_stopped{false};
    std::thread m_watcher;
    QSocketNotifier* m_notifier = nullptr;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
};

} // namespace brindlex
