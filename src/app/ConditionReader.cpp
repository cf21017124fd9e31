#include "app/ConditionReader.h"

#include "app/BackgroundRun.h"
#include "index/IndexedFacts.h"

#include <QDebug>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace brindlex {

struct ConditionReader::Shared {
    struct Asked {
        quint64 round;
        int key;
        QString path;
    };
    struct Answered {
        quint64 round;
        int key;
        std::optional<SwfTagFacts> condition;
    };

    std::mutex mutex;
    std::condition_variable_any wake;
    quint64 round = 0; // moves on with each forget()
    std::deque<Asked> asked;
    std::vector<Answered> answered;
    // What earlier looks learnt: named when the reader is made, opened on the
    // reading thread at its first question, since opening may create the file.
    QByteArray indexFile = MovieIndex::userFile();
    std::unique_ptr<MovieIndex> index;
};

ConditionReader::ConditionReader(Answer answer, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)), m_shared(std::make_shared<Shared>()), m_run(new BackgroundRun(this))
{
}

ConditionReader::~ConditionReader()
{
    // The thread waits on `wake` with the run's stop token: the stop wakes it.
    m_run->stop();
    m_run->wait();
}

void ConditionReader::ask(int key, const QString& path)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->asked.push_back({m_shared->round, key, path});
    }
    m_shared->wake.notify_one();
    if (m_run->running())
        return;
    m_run->start(
        [this, shared = m_shared](std::stop_token stop, const BackgroundRun::Post& post) {
            std::unique_lock lock(shared->mutex);
            while (shared->wake.wait(lock, stop, [&] { return !shared->asked.empty(); })) {
                Shared::Asked next = std::move(shared->asked.front());
                shared->asked.pop_front();
                lock.unlock();
                if (!shared->index)
                    shared->index = MovieIndex::open(shared->indexFile,
                                                     [](const QString& why) { qWarning().noquote() << why; });
                std::optional<SwfTagFacts> condition = readMovieCondition(shared->index.get(), next.path, stop);
                lock.lock();
                if (next.round == shared->round) {
                    shared->answered.push_back({next.round, next.key, std::move(condition)});
                    if (shared->answered.size() == 1)
                        post([this] { answersWaiting(); });
                }
                // What was learnt is kept a batch at a time, and when the
                // questions run out (outside the lock: the window asks under it).
                if (shared->asked.empty()) {
                    lock.unlock();
                    shared->index->flush();
                    lock.lock();
                }
            }
        },
        {});
}

void ConditionReader::forget()
{
    const std::lock_guard lock(m_shared->mutex);
    ++m_shared->round;
    m_shared->asked.clear();
    m_shared->answered.clear();
}

void ConditionReader::answersWaiting()
{
    std::vector<Shared::Answered> answered;
    quint64 round = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        answered = std::exchange(m_shared->answered, {});
        round = m_shared->round;
    }
    for (const Shared::Answered& answer : answered) {
        if (answer.round == round)
            m_answer(answer.key, answer.condition);
    }
}

} // namespace brindlex
