#pragma once

#include "controls/PreviewEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <vector>

class QWebEngineView;

namespace brindlex {

// Draws pictures of movies in a web view of its own that is never put on the
// screen (the engine draws a page only while its view counts as shown), with
// the player page of the preview and the picture script, thumbnail.js.
class ThumbnailPage : public QObject, public ThumbnailRenderer {
public:
    explicit ThumbnailPage(const QString& playerFolder);
    ~ThumbnailPage() override;

    void draw(const ThumbnailRequest& request, Done done) override;
    void dropWaiting() override { m_waiting.clear(); }
    [[nodiscard]] int waiting() const override { return int(m_waiting.size()); }
    [[nodiscard]] int atOnce() const override;
    void setTimeLimit(int milliseconds) override { m_timeLimit = milliseconds; }

private:
    struct Job {
        ThumbnailRequest request;
        Done done;
        // Was on a page that stopped answering beside other movies: drawn
        // alone from now on, so that only the movie that holds a page fails.
        bool alone = false;
    };
    struct Running {
        Job job;
        int id = 0;
        QString token;
        qint64 deadline = 0; // on m_clock
    };

    void startPage();
    void dropPage();
    void pageEnded();
    void pageLoaded(bool ok);
    void scriptReady(bool ok);
    void next();
    void poll();
    void pollAnswer(const QVariant& answer);
    void finish(int id, ThumbnailOutcome outcome, const QImage& picture);
    void engineStopped();
    void timedOut();
    void pageLost();
    void armDeadline();

    QString m_playerFolder;
    std::deque<Job> m_waiting;
    std::vector<Running> m_running;
    QWebEngineView* m_view = nullptr;
    bool m_ready = false;
    bool m_pollPending = false;
    bool m_freshPage = false; // no movie drawn on this page yet: the player starts with the first
    int m_pageNumber = 0;     // tells answers from a dropped page apart
    int m_nextId = 0;
    int m_startedOnPage = 0;
    bool m_checking = false; // a movie is late: asked whether the page answers
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    QTimer m_deadline;
    int m_timeLimit = 8000;
};

} // namespace brindlex
