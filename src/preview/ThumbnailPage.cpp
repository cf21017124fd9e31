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
    m_pollTimer.setInterval(kPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &ThumbnailPage::poll);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ThumbnailPage::timedOut);
}

ThumbnailPage::~ThumbnailPage()
{
    m_waiting.clear();
    m_current.reset();
    dropPage();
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
    if (m_current)
        finish(ThumbnailOutcome::MovieFailed, {});
    dropPage();
    if (!m_waiting.empty())
        startPage();
}

void ThumbnailPage::dropPage()
{
    m_pollTimer.stop();
    m_deadline.stop();
    m_ready = false;
    m_pollPending = false;
    if (!m_view)
        return;
    if (!m_token.isEmpty() && PreviewProfile::handler())
        PreviewProfile::handler()->forgetMovie(m_token);
    m_token.clear();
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
    if (!m_ready || m_current || m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    const ThumbnailRequest& r = m_current->request;
    // A thumbnail lists nothing: what the movie asks for is answered by the same rules, unheard.
    const QString url = PreviewProfile::handler()->serveMovie(r.path, {}, &m_token);
    m_view->page()->runJavaScript(QStringLiteral("brindlexThumbnail.draw(%1)")
                                      .arg(jsonArguments({url, r.width, r.height, r.colour})));
    m_deadline.start(m_timeLimit + (m_freshPage ? kStartAllowance : 0));
    m_pollTimer.start();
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
    if (!m_current)
        return;
    const QVariantMap state = answer.toMap();
    const QString what = state.value(QStringLiteral("state")).toString();
    if (what == QLatin1String("done")) {
        const QImage picture = pictureFromDataUrl(state.value(QStringLiteral("picture")).toString());
        finish(picture.isNull() ? ThumbnailOutcome::MovieFailed : ThumbnailOutcome::Drawn, picture);
    } else if (what != QLatin1String("drawing")) {
        finish(ThumbnailOutcome::MovieFailed, {});
    }
}

void ThumbnailPage::finish(ThumbnailOutcome outcome, const QImage& picture)
{
    m_pollTimer.stop();
    m_deadline.stop();
    if (!m_token.isEmpty() && PreviewProfile::handler())
        PreviewProfile::handler()->forgetMovie(m_token);
    m_token.clear();
    m_freshPage = false;
    std::optional<Job> job = std::move(m_current);
    m_current.reset();
    if (job && job->done)
        job->done(outcome, picture);
    // `done` may have dropped the page or queued more.
    if (m_view && m_ready)
        QTimer::singleShot(0, this, &ThumbnailPage::next);
}

void ThumbnailPage::timedOut()
{
    if (!m_ready) {
        engineStopped(); // the page did not come up in time
        return;
    }
    // The movie holds the page (a script that runs on, a stage never drawn):
    // it fails, and the next movie gets a new page rather than waiting on it.
    finish(ThumbnailOutcome::MovieFailed, {});
    dropPage();
    if (!m_waiting.empty())
        startPage();
}

void ThumbnailPage::engineStopped()
{
    dropPage();
    std::deque<Job> all = std::move(m_waiting);
    m_waiting.clear();
    if (m_current)
        all.push_front(std::move(*m_current));
    m_current.reset();
    for (Job& job : all) {
        if (job.done)
            job.done(ThumbnailOutcome::EngineStopped, {});
    }
}

} // namespace brindlex
