#include "controls/FlashPlayer.h"

#include "controls/EngineFlags.h"
#include "controls/PreviewModule.h"
#include "platform/MessageFormat.h"
#include "swf/Reader.h"
#include "platform/FileSystemName.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace brindlex {

namespace {

// Set by prepareApplication, until the platform has read it.
bool g_noGlIntegrationSet = false;

// Programs the window starts (a file manager, a browser) must see the user's
// own setting: it is dropped once the X11 platform has decided on OpenGL,
// which asking it whether it has any makes it do.
void dropNoGlIntegration()
{
    if (!g_noGlIntegrationSet)
        return;
    g_noGlIntegrationSet = false;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        (void)QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv("QT_XCB_GL_INTEGRATION");
}

QString colourText(quint32 rgb)
{
    return QStringLiteral("%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const QString FlashPlayer::kNoMovie = QStringLiteral("http://");

void FlashPlayer::prepareApplication()
{
    // The preview module draws in software unless the user asks Qt Quick for
    // another renderer. Only then does the engine draw through OpenGL, which
    // needs a context shared from before the application exists; making it
    // costs a start-up the software preview does not pay.
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (!backend.isEmpty() && backend != "software")
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Drawing in software, nothing here uses OpenGL, yet the engine asks the
    // X11 platform whether it has any when it starts, which loads the
    // system's whole GL stack (Mesa's driver and its LLVM): a tenth of a
    // second of the window's thread and 34 MiB. Told there is none, the
    // engine draws as before.
    if ((backend.isEmpty() || backend == "software") && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        g_noGlIntegrationSet = true;
    }
    // The player's wasm (14 MB) is compiled a function at a time as each is
    // first called: a movie uses a part of it, so a page starts sooner and
    // holds less code; the functions that run hot are still optimised.
    addJavaScriptFlags({"--wasm-lazy-compilation"});
}

FlashPlayer::FlashPlayer(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A movie dropped on the preview is the page's to open.
    setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fileRequestsTold.setSingleShot(true);
    m_fileRequestsTold.setInterval(250);
    connect(&m_fileRequestsTold, &QTimer::timeout, this, &FlashPlayer::fileRequestsChanged);
    dropNoGlIntegration();
    // A web view that draws through OpenGL (a renderer the user chose) needs
    // a window GL-drawn from its first show, which the module gives; that
    // path alone loads the module with the window. Only where OpenGL works
    // (the context the engine shares is valid): a window asked to draw
    // through GL without it crashes.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (shared && shared->isValid()) {
        if (PreviewEngine* engine = PreviewModule::program().engine())
            engine->prepareOpenGLWindow(this);
    }
}

// The view goes before this widget's children; it holds no pointer back but
// through the listener, which is this widget.
FlashPlayer::~FlashPlayer() = default;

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
    m_movieShown = !movie.isEmpty() && movie != kNoMovie;
    m_totalFrames = 0;
    if (!m_fileRequests.isEmpty()) {
        m_fileRequests.clear();
        m_fileRequestsTold.stop();
        emit fileRequestsChanged();
    }
    const FileStatus status = m_movieShown ? fileStatus(movie) : FileStatus();
    const bool notAFile = status.exists && !status.isFile;
    if (notAFile != m_notAFile) {
        m_notAFile = notAFile;
        if (m_surface)
            m_surface->widget()->setVisible(!notAFile);
        update();
    }
    if (notAFile) {
        // Reading it could wait for good (a pipe's writer) or never end (a device).
        if (m_surface)
            m_surface->clear(QString());
        return;
    }
    if (m_movieShown) {
        if (const auto summary = ReadSwfSummary(movie))
            m_totalFrames = summary->frameCount;
        if (!m_surface) {
            loadPlayer(); // shows the movie once its page is there
            return;
        }
    }
    showCurrentMovie();
}

void FlashPlayer::setMessageLookup(MessageLookup lookup)
{
    m_lookup = std::move(lookup);
    update();
}

void FlashPlayer::wordsChanged()
{
    update();
    tellPlayerLanguage();
    if (m_movieFailed)
        showCurrentMovie();
}

void FlashPlayer::tellPlayerLanguage()
{
    // A language file names the player's locale; with none, the built-in
    // captions are Chinese. Only a locale's letters reach the page script.
    static const QRegularExpression localeName(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    const QString named = m_lookup ? m_lookup(QStringLiteral("PlayerLocale")) : QString();
    const QString locale = localeName.match(named).hasMatch() ? named : QStringLiteral("zh-CN");
    if (m_surface && m_surface->isPageLoaded())
        m_surface->runScript(QStringLiteral("brindlexPreview.setLanguage(\"%1\")").arg(locale), [](const QVariant&) {});
}

void FlashPlayer::setModule(PreviewModule& module)
{
    m_module = &module;
    m_moduleLoaded = false;
}

void FlashPlayer::loadPlayer()
{
    if (m_surface)
        return;
    PreviewModule& module = m_module ? *m_module : PreviewModule::program();
    // The player's files are looked for anew each time: a folder restored
    // since the last try is used.
    const QString folder = module.playerFolder();
    if (!QFileInfo(folder + QStringLiteral("/ruffle.js")).isFile()) {
        showMessage(QStringLiteral("PreviewNoPlayer"), folder);
        return;
    }
    // The engine's libraries load off the window's thread first.
    if (!m_moduleLoaded) {
        if (!m_waitingForModule) {
            m_waitingForModule = true;
            module.loadInBackground(this, [this] {
                m_waitingForModule = false;
                m_moduleLoaded = true;
                // Wanted still: a movie to show, or the page on screen.
                if (m_movieShown || isVisible())
                    loadPlayer();
            });
        }
        return;
    }
    PreviewEngine* engine = module.engine();
    if (engine == nullptr && !module.missingHelper().isEmpty()) {
        showMessage(QStringLiteral("PreviewNoEngineHelper"), module.missingHelper());
        return;
    }
    if (engine == nullptr) {
        showMessage(QStringLiteral("PreviewNoModule"), module.errorString());
        return;
    }
    m_messageKey.clear();
    m_messageArgument.clear();
    m_surface = engine->createSurface(this, folder, *this);
    QWidget* view = m_surface->widget();
    view->setAcceptDrops(false);
    if (m_notAFile)
        view->hide();
    layout()->addWidget(view);
    setFocusProxy(view);
    update();
    showCurrentMovie();
}

void FlashPlayer::showCurrentMovie()
{
    if (!m_surface)
        return;
    m_movieFailed = false;
    const QString colour = m_forcedColour ? QLatin1Char('#') + colourText(*m_forcedColour) : QString();
    if (m_movieShown && !m_notAFile)
        m_surface->showMovie(m_movie, colour);
    else
        m_surface->clear(colour);
}

void FlashPlayer::previewReady()
{
    // A first movie refused before the page heard the language had its error
    // screen said in the engine's: it is shown again in the chosen one.
    wordsChanged();
    emit playerLoaded();
}

void FlashPlayer::previewMovieLoaded()
{
    emit movieLoaded();
}

void FlashPlayer::previewMovieFailed()
{
    m_movieFailed = true;
    emit movieFailed();
}

void FlashPlayer::previewFileRequested(const QString& name, const MovieFileAnswer& answer)
{
    m_fileRequests.record(name, answer);
    recordAskedFor(movie(), encodeFileName(name));
    if (!m_fileRequestsTold.isActive())
        m_fileRequestsTold.start();
}

void FlashPlayer::previewStopped()
{
    // Called from the view's own signal: it goes once that has returned. The
    // next movie gets a new view, and with it a new render process.
    if (m_surface) {
        QWidget* view = m_surface.release()->widget();
        view->hide();
        view->deleteLater();
        setFocusProxy(nullptr);
    }
    showMessage(QStringLiteral("PreviewStopped"), QString());
}

void FlashPlayer::showMessage(const QString& key, const QString& argument)
{
    m_messageKey = key;
    m_messageArgument = argument;
    update();
    emit playerUnavailable();
}

QString FlashPlayer::shownMessage() const
{
    if (m_notAFile) {
        const QString pattern = m_lookup ? m_lookup(QStringLiteral("PreviewNotFile")) : QString();
        return formatMessage(patternOr(pattern, u"%s 不是普通文件（是管道、设备或文件夹），无法预览"), m_movie);
    }
    if (m_messageKey.isEmpty())
        return {};
    const QString pattern = m_lookup ? m_lookup(m_messageKey) : m_messageKey;
    return formatMessage(pattern, m_messageArgument);
}

void FlashPlayer::paintEvent(QPaintEvent*)
{
    if (m_notAFile || !m_messageKey.isEmpty()) {
        // Looked up at each paint: a language chosen since shows at once.
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, shownMessage());
        return;
    }
    // The preview's page is being shown: start the engine once this paint
    // is on screen, so that it never delays the window.
    if (!m_surface && !m_startScheduled) {
        m_startScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_startScheduled = false;
            if (m_messageKey.isEmpty() && isVisible())
                loadPlayer();
        });
    }
}

void FlashPlayer::readPlayerState(std::function<void(const QVariantMap&)> done)
{
    runPlayerScript(QStringLiteral("brindlexPreview.state()"),
                    [done = std::move(done)](const QVariant& result) { done(result.toMap()); });
}

void FlashPlayer::runPlayerScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_surface) {
        done({});
        return;
    }
    // The page answers later; by then this preview may be gone.
    QPointer<FlashPlayer> self(this);
    m_surface->runScript(script, [self, done = std::move(done)](const QVariant& result) {
        if (self)
            done(result);
    });
}

} // namespace brindlex
