#pragma once

// Rows that a search finds off the window's thread, handed to the window as
// they come: in the order found, in batches at most every kTakeInterval (the
// first row at once), so that a view lays out many rows at a time and the
// window's thread is never flooded however fast the rows come. One per list
// that a search fills.

#include "collection/MovieRow.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

class QTimer;

namespace brindlex {

class BackgroundRun;
class FoundRows;

class RowStream : public QObject {
    Q_OBJECT

public:
    // The search: hands each row to the sink, ends soon once `stop` is asked.
    using Find = std::function<void(const MovieRowSink&, std::stop_token)>;
    // A batch of rows, on the window's thread.
    using Take = std::function<void(MovieRows&& rows)>;

    static constexpr std::chrono::milliseconds kTakeInterval{40};

    explicit RowStream(QObject* parent);
    ~RowStream() override;

    // Stops an earlier search (its rows not yet taken are dropped) and runs
    // `find` on a thread of its own. `take` gets its rows; `done` runs after
    // the last batch when the search ran to its end.
    void start(Find find, Take take, std::function<void()> done);
    // Ends the search: the rows found before are taken now, none later.
    void stop();
    // Stops the search and waits for its thread: for a window that closes.
    void finish();
    // Whether a search runs.
    [[nodiscard]] bool running() const;
    // Rows taken from the current (or last) search.
    [[nodiscard]] qsizetype taken() const { return m_taken; }

private:
    void rowsWaiting();
    void takeFound();

    BackgroundRun* m_run;
    QTimer* m_takeTimer;
    std::shared_ptr<FoundRows> m_found; // of the running search
    Take m_take;
    std::chrono::steady_clock::time_point m_lastTake;
    qsizetype m_taken = 0;
};

} // namespace brindlex
