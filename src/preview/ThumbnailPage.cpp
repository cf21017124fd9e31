#include "preview/ThumbnailPage.h"

#include "preview/PreviewProfile.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brindlex {

namespace {

// Starting the player (its wasm) takes a second or two on top of the first movie.
constexpr int kStartAllowance = 10000;
constexpr int kPollInterval = 100;
// A page that does not answer within this is held by a movie.
constexpr int kStillAnswering = 1000;
// A movie that draws nothing waits out its blank allowance (3 s): a dozen
// share the page (and its player) so that the page is rarely idle. Each adds
// about 7 MiB to the page while it plays.
constexpr std::size_t kAtOnce = 12;
// A page's memory grows with every movie it has drawn (about 0.3 MiB each, and
// none of it comes back while the page lives): after this many it is made anew.
constexpr int kMoviesPerPage = 200;

QString pictureScript()
{
    QFile script(QStringLiteral(":/player/thumbnail.js"));
    return script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
}

QString jsonArguments(const QJsonArray& arguments)
{
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

QImage pictureFromDataUrl(const QString& url)
{
    static const QLatin1String prefix("data:image/png;base64,");
    if (!url.startsWith(prefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
}

} // namespace

ThumbnailPage::ThumbnailPage(const QString& playerFolder) : m_playerFolder(playerFolder)
{
    m_clock.start();
    m_pollTimer.setInterval(kPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &ThumbnailPage::poll);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ThumbnailPage::timedOut);
}

ThumbnailPage::~ThumbnailPage()
{
    m_waiting.clear();
    m_running.clear();
    dropPage();
}

int ThumbnailPage::atOnce() const
{
    return int(kAtOnce);
}

void ThumbnailPage::draw(const ThumbnailRequest& request, Done done)
{
    m_waiting.push_back({request, std::move(done)});
    if (!m_view)
        startPage();
    else
        next();
}

void ThumbnailPage::startPage()
{
    m_ready = false;
    m_freshPage = true;
    m_startedOnPage = 0;
    ++m_pageNumber;
    m_view = new QWebEngineView;
    // Shown as far as the engine can tell, so that it draws; never on the screen.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setWindowFlag(Qt::Tool);
    m_view->resize(320, 320);
    auto* page = new QWebEnginePage(PreviewProfile::acquire(m_playerFolder), m_view);
    page->setAudioMuted(true);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &ThumbnailPage::pageLoaded);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, number = m_pageNumber] {
        // Not from inside the page's own signal: the page goes with it.
        QTimer::singleShot(0, this, [this, number] {
            if (number == m_pageNumber && m_view)
                pageEnded();
        });
    });
    m_view->show();
    m_deadline.start(kStartAllowance);
    page->load(QUrl(QStringLiteral("brindlex-preview://player/preview.html")));
}

void ThumbnailPage::pageEnded()
{
    if (!m_ready) {
        engineStopped(); // the page never came up
        return;
    }
    // A movie that brings the page down fails; the next one gets a new page.
    pageLost();
}

void ThumbnailPage::dropPage()
{
    m_checking = false;
    m_pollTimer.stop();
    m_deadline.stop();
    m_ready = false;
    m_pollPending = false;
    if (!m_view)
        return;
    for (const Running& running : m_running) {
        if (PreviewProfile::handler())
            PreviewProfile::handler()->forgetMovie(running.token);
    }
    m_view->page()->disconnect(this);
    // The page goes before the profile it was made with.
    delete m_view;
    m_view = nullptr;
    PreviewProfile::release();
}

void ThumbnailPage::pageLoaded(bool ok)
{
    if (m_ready)
        return;
    if (!ok) {
        engineStopped();
        return;
    }
    m_view->page()->runJavaScript(pictureScript() + QStringLiteral(
                                      ";!!(window.RufflePlayer && window.RufflePlayer.newest"
                                      " && window.RufflePlayer.newest() && window.brindlexThumbnail)"),
                                  [this, number = m_pageNumber](const QVariant& fine) {
                                      if (number == m_pageNumber && m_view)
                                          scriptReady(fine.toBool());
                                  });
}

void ThumbnailPage::scriptReady(bool ok)
{
    if (!ok) {
        engineStopped(); // no player: nothing can be drawn
        return;
    }
    m_deadline.stop();
    m_ready = true;
    next();
}

void ThumbnailPage::next()
{
    if (!m_ready)
        return;
    while (!m_waiting.empty() && m_running.size() < kAtOnce && m_startedOnPage < kMoviesPerPage) {
        // A movie under suspicion has the page to itself.
        const bool alone = m_waiting.front().alone;
        if (alone && !m_running.empty())
            break;
        if (!m_running.empty() && m_running.front().job.alone)
            break;
        Running running;
        running.job = std::move(m_waiting.front());
        m_waiting.pop_front();
        running.id = ++m_nextId;
        const ThumbnailRequest& r = running.job.request;
        // A thumbnail lists nothing: what the movie asks for is answered by the same rules, unheard.
        const QString url = PreviewProfile::handler()->serveMovie(r.path, {}, &running.token);
        running.deadline = m_clock.elapsed() + m_timeLimit + (m_freshPage ? kStartAllowance : 0);
        m_view->page()->runJavaScript(QStringLiteral("brindlexThumbnail.draw(%1)")
                                          .arg(jsonArguments({running.id, url, r.width, r.height, r.colour})));
        m_running.push_back(std::move(running));
        ++m_startedOnPage;
        if (alone)
            break;
    }
    armDeadline();
    if (!m_running.empty())
        m_pollTimer.start();
}

void ThumbnailPage::armDeadline()
{
    if (m_checking)
        return; // the page's answer, or the lack of one, comes first
    if (m_running.empty()) {
        m_deadline.stop();
        return;
    }
    qint64 first = m_running.front().deadline;
    for (const Running& running : m_running)
        first = std::min(first, running.deadline);
    m_deadline.start(int(std::max<qint64>(0, first - m_clock.elapsed())));
}

void ThumbnailPage::poll()
{
    // A page busy in a movie's script answers late or never: ask once at a time.
    if (m_pollPending || !m_view)
        return;
    m_pollPending = true;
    m_view->page()->runJavaScript(QStringLiteral("brindlexThumbnail.poll()"),
                                  [this, number = m_pageNumber](const QVariant& answer) {
                                      if (number != m_pageNumber || !m_view)
                                          return;
                                      m_pollPending = false;
                                      pollAnswer(answer);
                                  });
}

void ThumbnailPage::pollAnswer(const QVariant& answer)
{
    // The movies that have ended since the last look, drawn or not.
    for (const QVariant& item : answer.toList()) {
        const QVariantMap state = item.toMap();
        const int id = state.value(QStringLiteral("id")).toInt();
        const QString what = state.value(QStringLiteral("state")).toString();
        if (what == QLatin1String("done")) {
            const QImage picture = pictureFromDataUrl(state.value(QStringLiteral("picture")).toString());
            finish(id, picture.isNull() ? ThumbnailOutcome::MovieFailed : ThumbnailOutcome::Drawn, picture);
        } else {
            finish(id, ThumbnailOutcome::MovieFailed, {});
        }
    }
}

void ThumbnailPage::finish(int id, ThumbnailOutcome outcome, const QImage& picture)
{
    const auto at = std::find_if(m_running.begin(), m_running.end(), [id](const Running& r) { return r.id == id; });
    if (at == m_running.end())
        return;
    Running running = std::move(*at);
    m_running.erase(at);
    if (PreviewProfile::handler())
        PreviewProfile::handler()->forgetMovie(running.token);
    m_freshPage = false;
    if (m_running.empty())
        m_pollTimer.stop();
    armDeadline();
    if (running.job.done)
        running.job.done(outcome, picture);
    // `done` may have dropped the page or queued more.
    if (m_view && m_ready)
        QTimer::singleShot(0, this, [this, number = m_pageNumber] {
            if (number != m_pageNumber || !m_view)
                return;
            if (m_running.empty() && m_startedOnPage >= kMoviesPerPage) {
                dropPage();
                if (!m_waiting.empty())
                    startPage();
                return;
            }
            next();
        });
}

void ThumbnailPage::timedOut()
{
    if (!m_ready) {
        engineStopped(); // the page did not come up in time
        return;
    }
    if (m_checking) {
        // A movie holds the page (a script that runs on, a stage never drawn).
        pageLost();
        return;
    }
    // A movie is late. The page tells whether it is held: one that answers
    // gives up the late movies, which fail alone while the others play on.
    const qint64 now = m_clock.elapsed();
    QJsonArray late;
    for (const Running& running : m_running) {
        if (running.deadline <= now)
            late.append(running.id);
    }
    m_checking = true;
    m_deadline.start(kStillAnswering);
    m_view->page()->runJavaScript(QStringLiteral("brindlexThumbnail.cancel(%1)").arg(jsonArguments({late})),
                                  [this, number = m_pageNumber, late](const QVariant&) {
                                      if (number != m_pageNumber || !m_view)
                                          return;
                                      m_checking = false;
                                      for (const QJsonValue id : late) {
                                          if (m_view)
                                              finish(id.toInt(), ThumbnailOutcome::MovieFailed, {});
                                      }
                                      armDeadline();
                                  });
}

void ThumbnailPage::pageLost()
{
    // Alone on the page, the movie was the cause: it fails. Beside others,
    // any of them may have been: each is drawn again alone on a new page.
    std::vector<Running> running = std::move(m_running);
    m_running.clear();
    const bool alone = running.size() == 1;
    for (auto r = running.rbegin(); r != running.rend(); ++r) {
        if (PreviewProfile::handler())
            PreviewProfile::handler()->forgetMovie(r->token);
        r->token.clear();
        if (!alone) {
            r->job.alone = true;
            m_waiting.push_front(std::move(r->job));
        }
    }
    dropPage();
    if (alone && running.front().job.done)
        running.front().job.done(ThumbnailOutcome::MovieFailed, {});
    if (!m_view && !m_waiting.empty())
        startPage();
}

void ThumbnailPage::engineStopped()
{
    dropPage();
    std::deque<Job> all = std::move(m_waiting);
    m_waiting.clear();
    for (auto r = m_running.rbegin(); r != m_running.rend(); ++r)
        all.push_front(std::move(r->job));
    m_running.clear();
    for (Job& job : all) {
        if (job.done)
            job.done(ThumbnailOutcome::EngineStopped, {});
    }
}

} // namespace brindlex
