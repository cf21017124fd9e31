#include "preview/PreviewPlugin.h"

#include "preview/PreviewProfile.h"
#include "preview/PreviewView.h"
#include "preview/ThumbnailPage.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QQuickWindow>
#include <cstdio>
#include <unistd.h>

// Qt's own setter of the context the engine shares, exported but not declared
// in a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QOpenGLContext* g_standInContext = nullptr;

// Registered before the engine's own clean-up, so it runs after it: the
// engine never sees the context gone.
void dropStandInContext()
{
    if (QOpenGLContext::globalShareContext() == g_standInContext)
        qt_gl_set_global_share_context(nullptr);
    delete g_standInContext;
    g_standInContext = nullptr;
}

} // namespace

// The page's files are built into the module.
static void initPreviewResources()
{
    Q_INIT_RESOURCE(Preview);
}

namespace brindlex {

namespace {

// The engine refuses to run its sandbox as root and ends the whole process
// when asked to; a live system, a container or a rescue shell runs us as root.
// The preview is cut off from the network and answers only the movie's files,
// so it starts without the sandbox then, and says so once. Read by the engine
// when its first view is made, which is after this module loads.
void allowRootWithoutSandbox()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fprintf(stderr, "%s: running as root, so the preview's web engine starts without its sandbox "
                         "(it reaches no network and only the movie's own files)\n",
                 qPrintable(QCoreApplication::applicationName()));
}

} // namespace

PreviewPlugin::PreviewPlugin()
{
    initPreviewResources();
    allowRootWithoutSandbox();
    // The view draws through Qt Quick's software renderer unless the user
    // chose another (QT_QUICK_BACKEND, read by FlashPlayer::prepareApplication
    // too): it needs no OpenGL in the window, so the window is not made again
    // when the view joins it, and nothing of OpenGL loads with the program.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The engine reads the format of the context it would share even when it
    // draws without OpenGL, and crashes when there is none (Qt 6.4). A context
    // never created stands in: no OpenGL is loaded for it.
    if (!QOpenGLContext::globalShareContext()) {
        g_standInContext = new QOpenGLContext;
        qt_gl_set_global_share_context(g_standInContext);
        qAddPostRoutine(dropStandInContext);
    }
    // The module is loaded once, before the first view asks for the engine,
    // which is early enough for the engine to learn the scheme.
    registerPreviewScheme();
}

std::unique_ptr<PreviewSurface> PreviewPlugin::createSurface(QWidget* parent, const QString& playerFolder,
                                                             PreviewListener& listener)
{
    return std::make_unique<PreviewView>(parent, playerFolder, listener);
}

void PreviewPlugin::prepareOpenGLWindow(QWidget* host)
{
    // A GL widget in the window, even hidden, makes the window GL-drawn.
    auto* mark = new QOpenGLWidget(host);
    mark->hide();
}

std::unique_ptr<ThumbnailRenderer> PreviewPlugin::createThumbnailRenderer(const QString& playerFolder)
{
    return std::make_unique<ThumbnailPage>(playerFolder);
}

} // namespace brindlex
