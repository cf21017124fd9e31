#pragma once

// How long the window's thread stays away from its event loop, told apart
// from the time it only waited for a core (a loaded machine's share).

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace brindlex::bench {

// Watches the window's event loop: the longest time between two runs of a
// 1 ms timer.
class GapWatch {
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_since.nsecsElapsed();
            m_longest = std::max(m_longest, gap);
            const Sched now = sched();
            m_longestWork = std::max(m_longestWork, gap - (now.waited - m_sched.waited));
            if (s_trace && gap > 20'000'000)
                std::fprintf(stderr,
                             "gap %.1f ms ending at %.1f ms: the window's thread ran %.1f ms, waited for a core %.1f ms\n",
                             double(gap) / 1e6, double(m_started.nsecsElapsed()) / 1e6,
                             double(now.ran - m_sched.ran) / 1e6, double(now.waited - m_sched.waited) / 1e6);
            m_sched = now;
            m_since.restart();
        });
        m_since.start();
        m_started.start();
        m_timer.start();
    }
    // Time the window's thread spent running and waiting for a core (the
    // kernel's schedstat): a gap spent waiting for a core is the machine's
    // load, not the window's work; the rest is work, or a wait for a lock or a disk.
    struct Sched {
        qint64 ran = 0;
        qint64 waited = 0;
    };
    static Sched sched()
    {
        Sched out;
        if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            long long ran = 0, waited = 0;
            if (std::fscanf(file, "%lld %lld", &ran, &waited) == 2)
                out = {ran, waited};
            std::fclose(file);
        }
        return out;
    }
    // BENCH_GAPS=1 prints every stretch over 20 ms, to find where it comes from.
    static inline const bool s_trace = qEnvironmentVariableIsSet("BENCH_GAPS");
    // Counts the stretch still open at the end too.
    double longestMs()
    {
        m_longest = std::max(m_longest, m_since.nsecsElapsed());
        return double(m_longest) / 1e6;
    }
    // The longest stretch less the time the window's thread waited for a core
    // in it: what the window's own work (or its waits on locks and disks)
    // costs, whatever else the machine runs.
    double longestWorkMs()
    {
        const Sched now = sched();
        m_longestWork = std::max(m_longestWork, m_since.nsecsElapsed() - (now.waited - m_sched.waited));
        return double(m_longestWork) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_started;
    Sched m_sched = sched();
    qint64 m_longest = 0;
    qint64 m_longestWork = 0;
};

} // namespace brindlex::bench
