#pragma once

// Jobs run on a few helper threads, their results handed back on the thread
// that added them, in the order they were added. A command that walks many
// files this way prints exactly what one thread would, while the cores share
// the decoding.
//
// Only a bounded window of jobs is out at a time: add() takes finished
// results (in order) while the window is full, so memory does not grow with
// the number of jobs, and a slow job holds back only the window behind it.
// An exception thrown by a job comes out of the add() or finish() that
// would have handed its result back.

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace brindlex {

template <typename Result>
class OrderedWork {
public:
    using Job = std::function<Result()>;
    using Take = std::function<void(Result&&)>;

    // `threads` 0: QThread::idealThreadCount(). With a single thread the jobs
    // run at once on the caller's thread, inside add(). `window` 0: eight
    // jobs for each thread.
    explicit OrderedWork(Take take, int threads = 0, int window = 0) : m_take(std::move(take))
    {
        if (threads <= 0)
            threads = std::max(1, QThread::idealThreadCount());
        if (threads == 1)
            return;
        m_slots.resize(std::size_t(window > 0 ? window : 8 * threads));
        for (int t = 0; t < threads; ++t)
            m_helpers.emplace_back([this] { help(); });
    }

    ~OrderedWork()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void add(Job job)
    {
        if (m_helpers.empty()) {
            m_take(job());
            return;
        }
        while (m_added - m_taken >= m_slots.size())
            takeNext();
        {
            const std::lock_guard lock(m_mutex);
            Slot& slot = m_slots[m_added % m_slots.size()];
            slot.job = std::move(job);
            slot.state = Slot::Waiting;
            ++m_added;
        }
        m_changed.notify_all();
    }

    // Waits for every job added and takes the results still out.
    void finish()
    {
        while (m_taken < m_added)
            takeNext();
    }

private:
    struct Slot {
        enum State { Empty, Waiting, Running, Done } state = Empty;
        Job job;
        std::optional<Result> result;
        std::exception_ptr error;
    };

    void help()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_started < m_added; });
            if (m_stop)
                return;
            Slot& slot = m_slots[m_started++ % m_slots.size()];
            slot.state = Slot::Running;
            Job job = std::move(slot.job);
            lock.unlock();
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(job());
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            slot.result = std::move(result);
            slot.error = error;
            slot.state = Slot::Done;
            m_changed.notify_all();
        }
    }

    void takeNext()
    {
        std::optional<Result> result;
        std::exception_ptr error;
        {
            std::unique_lock lock(m_mutex);
            Slot& slot = m_slots[m_taken % m_slots.size()];
            m_changed.wait(lock, [&slot] { return slot.state == Slot::Done; });
            result = std::move(slot.result);
            error = slot.error;
            slot = Slot{};
            ++m_taken;
        }
        if (error)
            std::rethrow_exception(error);
        m_take(std::move(*result));
    }

    Take m_take;
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::size_t m_added = 0;   // jobs added (caller's thread; read by helpers under the lock)
    std::size_t m_started = 0; // jobs a helper took up
    std::size_t m_taken = 0;   // results handed back (caller's thread only)
};

} // namespace brindlex
