#include "app/RowStream.h"

#include "app/BackgroundRun.h"

#include <QTimer>
#include <mutex>
#include <utility>

namespace brindlex {

// Rows found and not yet taken, between the search's thread and the window's.
class FoundRows {
public:
    // True when the rows were all taken before: the window must be told.
    bool add(MovieRow&& row)
    {
        const std::lock_guard lock(m_mutex);
        m_rows.push_back(std::move(row));
        return m_rows.size() == 1;
    }
    MovieRows take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_rows, MovieRows());
    }

private:
    std::mutex m_mutex;
    MovieRows m_rows;
};

RowStream::RowStream(QObject* parent) : QObject(parent), m_run(new BackgroundRun(this)), m_takeTimer(new QTimer(this))
{
    m_takeTimer->setSingleShot(true);
    connect(m_takeTimer, &QTimer::timeout, this, [this] { takeFound(); });
}

RowStream::~RowStream()
{
    finish();
}

void RowStream::start(Find find, Take take, std::function<void()> done)
{
    m_run->stop();
    m_takeTimer->stop();
    m_taken = 0;
    // The first row of a search shows at once, however soon after the last.
    m_lastTake = {};
    m_take = std::move(take);
    m_found = std::make_shared<FoundRows>();
    m_run->start(
        [this, found = m_found, find = std::move(find)](std::stop_token stop, const BackgroundRun::Post& post) {
            find(
                [&](MovieRow&& row) {
                    if (found->add(std::move(row)))
                        post([this] { rowsWaiting(); });
                },
                stop);
        },
        [this, done = std::move(done)] {
            m_takeTimer->stop();
            takeFound();
            m_found.reset();
            if (done)
                done();
        });
}

void RowStream::stop()
{
    m_run->stop();
    m_takeTimer->stop();
    // What was found before the stop is taken; nothing after it.
    takeFound();
    m_found.reset();
}

void RowStream::finish()
{
    m_run->stop();
    m_takeTimer->stop();
    m_run->wait();
    m_found.reset();
}

bool RowStream::running() const
{
    return m_run->running();
}

void RowStream::rowsWaiting()
{
    if (m_takeTimer->isActive())
        return;
    const auto since = std::chrono::steady_clock::now() - m_lastTake;
    if (since >= kTakeInterval)
        takeFound();
    else
        m_takeTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kTakeInterval - since));
}

void RowStream::takeFound()
{
    m_lastTake = std::chrono::steady_clock::now();
    if (!m_found)
        return;
    MovieRows rows = m_found->take();
    if (rows.empty())
        return;
    m_taken += qsizetype(rows.size());
    m_take(std::move(rows));
}

} // namespace brindlex
