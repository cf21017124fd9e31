#pragma once

// Long work of a page on a thread of its own, so that the window never waits
// for it. The work hands its news to the window's thread through `post`; news
// of a run that was stopped or replaced since are dropped, so a page only ever
// hears from its latest run.

#include <QObject>
#include <functional>
#include <list>
#include <stop_token>
#include <thread>

namespace brindlex {

class BackgroundRun : public QObject {
    Q_OBJECT

public:
    // Runs a function on the window's thread, later, unless the run that
    // posts it was stopped or replaced by then. Safe to call from the work.
    using Post = std::function<void(std::function<void()>)>;
    using Work = std::function<void(std::stop_token, const Post&)>;

    explicit BackgroundRun(QObject* parent = nullptr);
    // Asks every run to stop and waits for it.
    ~BackgroundRun() override;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Stops any earlier run (without waiting for it) and starts `work` on a
    // new thread. `done` runs on the window's thread after `work` returns and
    // after everything it posted, unless the run was stopped or replaced.
    void start(Work work, std::function<void()> done);
    // Asks the current run to stop; from now on nothing of it reaches the
    // window. Returns at once.
    void stop();
    // Waits until every thread has ended, stopped ones included: for a
    // program that is closing.
    void wait();
    // Whether a run was started and has neither finished nor been stopped.
    [[nodiscard]] bool running() const { return m_running; }

private:
    struct Thread {
        quint64 generation;
        std::jthread thread;
    };
    void ended(quint64 generation);

    quint64 m_generation = 0;
    bool m_running = false;
    // Threads not yet joined: the current one, and stopped ones still ending.
    std::list<Thread> m_threads;
};

} // namespace brindlex
