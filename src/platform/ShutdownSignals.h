#pragma once

// SIGTERM (a session logout, a service manager) and SIGINT (Ctrl+C) end the
// program the way closing its window does, so that the orderly shutdown runs
// and the language choice is written. A signal handler may do almost nothing
// safely: it only writes one byte to a socket pair, and a notifier on the
// other end calls back on the thread's event loop.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace brindlex {

class ShutdownSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; `onSignal` runs on this thread's event loop once
    // for the signals that arrived since it last ran. One instance at a time;
    // a second one, or one without a socket pair, leaves the signals alone.
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // Puts the previous handlers back.
    ~ShutdownSignals() override;

    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

    [[nodiscard]] bool active() const { return m_notifier != nullptr; }

private:
    void drain();

    std::function<void()> m_onSignal;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
};

} // namespace brindlex
