/*
 * Runs each piece of work on its own jthread and carries what it posts to this object's thread as
 * queued calls. Anything from a run whose generation is no longer current is dropped. start, stop
 * and the delivered calls share m_generation and m_running: stop bumps the generation so that the
 * old run's pending news fails its check, and start bumps it again for the new run. A finished
 * thread leaves m_threads through ended, which is queued after the work's last post.
 */
#include "app/BackgroundRun.h"

#include <QMetaObject>

namespace brindlex {

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent) {}

BackgroundRun::~BackgroundRun()
{
    for (Thread& thread : m_threads)
        thread.thread.request_stop();
    // Joined here, while this object can still take what they post (and drop it).
    m_threads.clear();
}

void BackgroundRun::start(Work work, std::function<void()> done)
{
    stop();
    // Stop bumps the number too, so runs never share one. For example, start gives 1, stop makes
    // it 2, and the next start gives 3.
    const quint64 generation = ++m_generation;
    m_running = true;
    const Post post = [this, generation](std::function<void()> news) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, news = std::move(news)] {
                // Checked on delivery, not when posting, so news already queued before a stop() is
                // still dropped.
                if (m_running && generation == m_generation)
                    news();
            },
            Qt::QueuedConnection);
    };
    m_threads.push_back({generation, std::jthread([this, generation, post, work = std::move(work),
                                                   done = std::move(done)](std::stop_token stop) {
                             work(stop, post);
                             // Queued after all the work posted, so it comes last.
                             QMetaObject::invokeMethod(
                                 this,
                                 [this, generation, done] {
                                     const bool current = m_running && generation == m_generation;
                                     // Runs whatever the run's state, so the threads of stopped
                                     // runs are removed as well.
                                     ended(generation);
                                     if (current) {
                                         // Cleared before `done`, so a `done` that calls start()
                                         // finds nothing running and its stop() changes nothing.
                                         m_running = false;
                                         if (done)
                                             done();
                                     }
                                 },
                                 Qt::QueuedConnection);
                         })});
}

void BackgroundRun::stop()
{
    // With nothing running, the generation is left alone, so repeated stops do not renumber.
    if (!m_running)
        return;
    m_running = false;
    ++m_generation;
    for (Thread& thread : m_threads)
        thread.thread.request_stop();
}

void BackgroundRun::wait()
{
    for (Thread& thread : m_threads) {
        if (thread.thread.joinable())
            thread.thread.join();
    }
}

void BackgroundRun::ended(quint64 generation)
{
    // Its work has returned: the join waits only for the thread to unwind.
    m_threads.remove_if([generation](const Thread& thread) { return thread.generation == generation; });
}

} // namespace brindlex
