#include "preview/PreviewView.h"

#include "preview/PreviewProfile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

namespace brindlex {

namespace {

const QString kPageScript = QStringLiteral("brindlex-preview://player/preview.js");
const QString kMessagePrefix = QStringLiteral("brindlex:");

QString toJson(const QJsonArray& arguments)
{
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2)); // drop the brackets
}

struct StartQueue {
    int starting = 0;
    QList<QPointer<PreviewView>> waiting;
};

StartQueue& queue()
{
    static StartQueue q;
    return q;
}

// The page the view holds: it passes the page script's messages to its
// preview and keeps the view on the player page.
class PlayerPage : public QWebEnginePage {
public:
    PlayerPage(QWebEngineProfile* profile, PreviewView* preview) : QWebEnginePage(profile), m_preview(preview) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString& sourceId) override
    {
        if (sourceId == kPageScript && message.startsWith(kMessagePrefix) && m_preview)
            m_preview->playerMessage(message.mid(kMessagePrefix.size()));
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame
               || (url.scheme().toLatin1() == kPreviewScheme && url.path() == QLatin1String("/preview.html"));
    }

private:
    QPointer<PreviewView> m_preview;
};

} // namespace

PreviewView::PreviewView(QWidget* parent, const QString& playerFolder, PreviewListener& listener)
    : QWidget(parent), m_listener(listener), m_playerFolder(playerFolder)
{
    setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    queue().waiting.append(this);
    // Let every preview made now sign up before one is picked.
    QTimer::singleShot(0, this, &PreviewView::startNext);
}

PreviewView::~PreviewView()
{
    m_stopped = true;
    finishStarting();
    queue().waiting.removeAll(this);
    if (!m_view) {
        if (m_profile)
            PreviewProfile::release();
        return;
    }
    forgetMovie();
    m_view->page()->disconnect(this);
    // The page must go before the profile it was made with.
    delete m_view;
    PreviewProfile::release();
}

void PreviewView::startNext()
{
    StartQueue& q = queue();
    q.waiting.removeAll(nullptr);
    if (q.starting > 0 || q.waiting.isEmpty())
        return;
    // A preview that has a movie to show goes first, then one the user sees.
    auto pick = std::find_if(q.waiting.begin(), q.waiting.end(), [](const auto& p) { return p->m_wantsMovie; });
    if (pick == q.waiting.end())
        pick = std::find_if(q.waiting.begin(), q.waiting.end(), [](const auto& p) { return p->isVisible(); });
    if (pick == q.waiting.end())
        pick = q.waiting.begin();
    PreviewView* next = *pick;
    q.waiting.erase(pick);
    next->start();
}

void PreviewView::start()
{
    m_starting = true;
    ++queue().starting;
    // The first profile starts the engine, a long step of its own: the view
    // and its page follow in the next turn, so that the window's events are
    // not held for both.
    m_profile = PreviewProfile::acquire(m_playerFolder);
    QTimer::singleShot(0, this, &PreviewView::makePage);
}

void PreviewView::makePage()
{
    m_view = new QWebEngineView(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    auto* page = new PlayerPage(m_profile, this);
    page->setParent(m_view);
    page->setBackgroundColor(Qt::transparent);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &PreviewView::pageLoadFinished);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { stop(); });
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    page->load(QUrl(QStringLiteral("brindlex-preview://player/preview.html")));
}

void PreviewView::finishStarting()
{
    if (!m_starting)
        return;
    m_starting = false;
    --queue().starting;
    // Not from inside the caller: it may be this view's destructor.
    QTimer::singleShot(0, qApp, &PreviewView::startNext);
}

void PreviewView::pageLoadFinished(bool ok)
{
    if (!ok) {
        stop();
        return;
    }
    if (m_pageLoaded)
        return;
    m_pageLoaded = true;
    showRequested();
}

void PreviewView::stop()
{
    finishStarting();
    if (m_stopped)
        return;
    m_stopped = true;
    m_pageLoaded = false;
    m_listener.previewStopped();
}

void PreviewView::playerMessage(const QString& message)
{
    if (m_stopped)
        return;
    const qsizetype space = message.indexOf(QLatin1Char(' '));
    const QString what = message.left(space);
    const QString token = message.mid(space + 1);
    if (what == QLatin1String("ready")) {
        finishStarting();
        m_listener.previewReady();
    } else if (token != m_token || m_token.isEmpty()) {
        return; // about a movie shown before the current one
    } else if (what == QLatin1String("loaded")) {
        m_listener.previewMovieLoaded();
    } else if (what == QLatin1String("failed")) {
        m_listener.previewMovieFailed();
    }
}

void PreviewView::showMovie(const QString& path, const QString& colour)
{
    m_wantsMovie = true;
    m_path = path;
    m_colour = colour;
    if (!m_view && queue().waiting.removeAll(this) > 0) {
        start(); // a movie is waiting: go before the other previews
        return;
    }
    showRequested();
}

void PreviewView::clear(const QString& colour)
{
    m_wantsMovie = false;
    m_path.clear();
    m_colour = colour;
    showRequested();
}

void PreviewView::forgetMovie()
{
    if (!m_token.isEmpty() && PreviewProfile::handler())
        PreviewProfile::handler()->forgetMovie(m_token);
    m_token.clear();
}

void PreviewView::showRequested()
{
    forgetMovie();
    if (!m_pageLoaded)
        return; // the page shows what is wanted once it is there
    if (!m_wantsMovie) {
        m_view->page()->runJavaScript(QStringLiteral("brindlexPreview.clear(%1)").arg(toJson({m_colour})));
        return;
    }
    QPointer<PreviewView> self(this);
    const QString url = PreviewProfile::handler()->serveMovie(
        m_path,
        [self](const QString& name, const MovieFileAnswer& answer) {
            if (self && !self->m_stopped)
                self->m_listener.previewFileRequested(name, answer);
        },
        &m_token);
    // The movie's folder is the address its relative names resolve against.
    const QString base = url.left(url.lastIndexOf(QLatin1Char('/')) + 1);
    m_view->page()->runJavaScript(
        QStringLiteral("brindlexPreview.show(%1)").arg(toJson({url, m_token, m_colour, base})));
}

void PreviewView::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_pageLoaded) {
        done({});
        return;
    }
    QPointer<PreviewView> self(this);
    m_view->page()->runJavaScript(script, [self, done = std::move(done)](const QVariant& result) {
        if (self)
            done(result);
    });
}

qint64 PreviewView::renderProcessId() const
{
    return m_view ? m_view->page()->renderProcessPid() : 0;
}

} // namespace brindlex
