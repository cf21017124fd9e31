#include "controls/FlashPlayer.h"

#include "movie/SwfReader.h"
#include "platform/FileSystemName.h"
#include "platform/ProgramFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>

// The page's files are built into the program; a static library must ask for them.
static void initPreviewResources()
{
    Q_INIT_RESOURCE(FlashPlayer);
}

namespace brindlex {

namespace {

// brindlex-preview://player/ serves:
//   preview.html, preview.js   the page around the player (built into the program)
//   ruffle/<file>              the player, installed beside the program
//   movie/<token>              the file the current `Movie` of one preview names
const QByteArray kScheme = QByteArrayLiteral("brindlex-preview");
const QString kHost = QStringLiteral("player");
const QString kPlayerFolder = QStringLiteral("ruffle");
const QString kPageScript = QStringLiteral("brindlex-preview://player/preview.js");
const QString kMessagePrefix = QStringLiteral("brindlex:");

QString folderOfPlayer()
{
    return ProgramDataFolder(kPlayerFolder);
}

QByteArray mimeTypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (name.endsWith(QLatin1String(".wasm")))
        return "application/wasm";
    return "application/octet-stream";
}

class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Each load of a movie gets its own unguessable name, so a page can only
    // ever reach the file its preview was last given.
    QString serveMovie(const QString& path)
    {
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_movies.insert(token, path);
        return token;
    }
    void forgetMovie(const QString& token) { m_movies.remove(token); }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET" || url.host() != kHost) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path();
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
        QString file;
        bool userFile = false; // a movie: any name the file system holds
        QByteArray type;
        if (path == QLatin1String("/preview.html") || path == QLatin1String("/preview.js")) {
            file = QStringLiteral(":/player") + path;
            type = mimeTypeOf(path);
        } else if (path.startsWith(QLatin1String("/ruffle/"))) {
            const QString name = path.mid(8);
            if (plainName.match(name).hasMatch()) {
                file = folderOfPlayer() + QLatin1Char('/') + name;
                type = mimeTypeOf(name);
            }
        } else if (path.startsWith(QLatin1String("/movie/"))) {
            file = m_movies.value(path.mid(7));
            userFile = true;
            type = "application/x-shockwave-flash";
        }
        if (file.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Read at the moment of the request: a movie patched since the last
        // load is shown as it is now.
        QFile source(userFile ? QString() : file);
        if (!(userFile ? openForReading(source, file) : source.open(QIODevice::ReadOnly))) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(source.readAll());
        job->reply(type, body);
    }

private:
    QHash<QString, QString> m_movies;
};

// A movie from a browser's cache is untrusted code: the view may load nothing
// but what the scheme above serves.
class OwnFilesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme().toLatin1() != kScheme || url.host() != kHost)
            info.block(true);
    }
};

// One profile for every preview of the program (the engine's processes are
// large), kept while any preview exists and dropped after the last one so
// that it never outlives the application.
struct PreviewEngine {
    QWebEngineProfile* profile = nullptr;
    PreviewSchemeHandler* handler = nullptr;
    int users = 0;
    // Pages start one at a time: two starting together (the two previews of
    // the window) share the CPU and each takes twice as long.
    int starting = 0;
    QList<QPointer<FlashPlayer>> waiting;
};

PreviewEngine& engine()
{
    static PreviewEngine shared;
    return shared;
}

QWebEngineProfile* acquireEngine()
{
    PreviewEngine& e = engine();
    if (e.users++ == 0) {
        e.profile = new QWebEngineProfile(); // no storage name: nothing is written to disk
        e.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        e.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        e.profile->setSpellCheckEnabled(false);
        e.handler = new PreviewSchemeHandler(e.profile);
        e.profile->installUrlSchemeHandler(kScheme, e.handler);
        e.profile->setUrlRequestInterceptor(new OwnFilesOnly(e.profile));
        QWebEngineSettings* settings = e.profile->settings();
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    }
    return e.profile;
}

void releaseEngine()
{
    PreviewEngine& e = engine();
    if (--e.users == 0) {
        delete e.profile;
        e.profile = nullptr;
        e.handler = nullptr;
    }
}

QString colourText(quint32 rgb)
{
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

QString toJson(const QJsonArray& arguments)
{
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2)); // drop the brackets
}

} // namespace

// The page the view holds: it passes the page script's messages to its
// preview and keeps the view on the player page.
class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, FlashPlayer* player) : QWebEnginePage(profile, player), m_player(player) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString& sourceId) override
    {
        if (sourceId == kPageScript && message.startsWith(kMessagePrefix) && m_player)
            m_player->playerMessage(message.mid(kMessagePrefix.size()));
    }

    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return !isMainFrame || (url.scheme().toLatin1() == kScheme && url.path() == QLatin1String("/preview.html"));
    }

private:
    QPointer<FlashPlayer> m_player;
};

const QString FlashPlayer::kNoMovie = QStringLiteral("http://");

void FlashPlayer::prepareApplication()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure, so that the player runs in a secure context; CORS-enabled, so
    // that the page may read its own files with XMLHttpRequest.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

FlashPlayer::FlashPlayer(QWidget* parent) : QWidget(parent)
{
    initPreviewResources();
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

FlashPlayer::~FlashPlayer()
{
    finishStarting();
    if (!m_view)
        return;
    if (!m_movieToken.isEmpty() && engine().handler)
        engine().handler->forgetMovie(m_movieToken);
    // The page must go before the profile it was made with.
    delete m_view;
    m_view = nullptr;
    releaseEngine();
}

QString FlashPlayer::bgColor() const
{
    return m_forcedColour ? colourText(*m_forcedColour) : QString();
}

void FlashPlayer::setBGColor(const QString& colour)
{
    // "RRGGBB" or "#RRGGBB"; anything else, the empty text included, forces no colour.
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = hex.match(colour);
    if (match.hasMatch())
        m_forcedColour = match.captured(1).toUInt(nullptr, 16);
    else
        m_forcedColour.reset();
}

int FlashPlayer::backgroundColor() const
{
    return m_forcedColour ? int(*m_forcedColour) : -1;
}

void FlashPlayer::setBackgroundColor(int colour)
{
    if (colour < 0)
        m_forcedColour.reset();
    else
        m_forcedColour = quint32(colour) & 0xFFFFFF;
    if (!m_movieShown)
        showCurrentMovie(); // the empty preview takes the colour at once
}

void FlashPlayer::setMovie(const QString& movie)
{
    m_movie = movie;
    PreviewSchemeHandler* handler = engine().handler;
    if (!m_movieToken.isEmpty() && handler)
        handler->forgetMovie(m_movieToken);
    m_movieToken.clear();
    m_movieShown = !movie.isEmpty() && movie != kNoMovie;
    m_totalFrames = 0;
    if (m_movieShown) {
        if (const auto summary = ReadSwfSummary(movie))
            m_totalFrames = summary->frameCount;
        if (m_queued)
            loadPlayer(); // a movie is waiting: go before the other previews
    }
    showCurrentMovie();
}

void FlashPlayer::loadPlayerInTurn()
{
    if (m_view || m_queued)
        return;
    m_queued = true;
    engine().waiting.append(this);
    // Let every preview painted now sign up before one is picked.
    QTimer::singleShot(0, qApp, &FlashPlayer::startNextPlayer);
}

void FlashPlayer::startNextPlayer()
{
    PreviewEngine& e = engine();
    e.waiting.removeAll(nullptr);
    if (e.starting > 0 || e.waiting.isEmpty())
        return;
    // A preview that has a movie to show goes first, then one the user sees.
    auto pick = std::find_if(e.waiting.begin(), e.waiting.end(), [](const auto& p) { return p->m_movieShown; });
    if (pick == e.waiting.end())
        pick = std::find_if(e.waiting.begin(), e.waiting.end(), [](const auto& p) { return p->isVisible(); });
    if (pick == e.waiting.end())
        pick = e.waiting.begin();
    const QPointer<FlashPlayer> next = *pick;
    next->loadPlayer();
}

void FlashPlayer::finishStarting()
{
    if (!m_starting)
        return;
    m_starting = false;
    --engine().starting;
    startNextPlayer();
}

void FlashPlayer::loadPlayer()
{
    if (m_view)
        return;
    m_waitingForPaint = false;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    if (m_queued) {
        m_queued = false;
        engine().waiting.removeAll(this);
    }
    m_starting = true;
    ++engine().starting;
    m_view = new QWebEngineView(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    auto* page = new PreviewPage(acquireEngine(), this);
    page->setParent(m_view);
    page->setBackgroundColor(Qt::transparent);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &FlashPlayer::pageLoadFinished);
    layout()->addWidget(m_view);
    setFocusProxy(m_view);
    page->load(QUrl(QStringLiteral("brindlex-preview://player/preview.html")));
}

void FlashPlayer::pageLoadFinished(bool ok)
{
    if (!ok)
        finishStarting(); // nothing more will come from this page
    if (!ok || m_pageLoaded)
        return;
    m_pageLoaded = true;
    showCurrentMovie();
}

void FlashPlayer::playerMessage(const QString& message)
{
    const qsizetype space = message.indexOf(QLatin1Char(' '));
    const QString what = message.left(space);
    const QString token = message.mid(space + 1);
    if (what == QLatin1String("ready")) {
        finishStarting();
        emit playerLoaded();
    }
    else if (token != m_movieToken || m_movieToken.isEmpty())
        return; // about a movie shown before the current one
    else if (what == QLatin1String("loaded"))
        emit movieLoaded();
    else if (what == QLatin1String("failed"))
        emit movieFailed();
}

void FlashPlayer::showCurrentMovie()
{
    if (!m_pageLoaded)
        return; // the page shows the current movie once it is there
    const QString colour = m_forcedColour ? QLatin1Char('#') + colourText(*m_forcedColour) : QString();
    if (!m_movieShown) {
        m_view->page()->runJavaScript(QStringLiteral("brindlexPreview.clear(%1)").arg(toJson({colour})));
        return;
    }
    m_movieToken = engine().handler->serveMovie(m_movie);
    const QString url = QStringLiteral("brindlex-preview://player/movie/") + m_movieToken;
    m_view->page()->runJavaScript(
        QStringLiteral("brindlexPreview.show(%1)").arg(toJson({url, m_movieToken, colour})));
}

void FlashPlayer::readPlayerState(std::function<void(const QVariantMap&)> done)
{
    runPlayerScript(QStringLiteral("brindlexPreview.state()"),
                    [done = std::move(done)](const QVariant& result) { done(result.toMap()); });
}

void FlashPlayer::runPlayerScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_pageLoaded) {
        done({});
        return;
    }
    // The page answers later; by then this preview may be gone.
    QPointer<FlashPlayer> self(this);
    m_view->page()->runJavaScript(script, [self, done = std::move(done)](const QVariant& result) {
        if (self)
            done(result);
    });
}

bool FlashPlayer::event(QEvent* event)
{
    // Polish reaches every widget of a window as it is first shown, hidden
    // pages included: from here, wait for the window's first paint.
    if (event->type() == QEvent::Polish && !m_view && !m_waitingForPaint) {
        m_waitingForPaint = true;
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool FlashPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Paint && m_waitingForPaint) {
        m_waitingForPaint = false;
        m_watchedWindow->removeEventFilter(this);
        // Start the engine once this paint is on screen, not before.
        QTimer::singleShot(0, this, &FlashPlayer::loadPlayerInTurn);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brindlex
