#include "controls/PreviewModule.h"

#include "controls/PreviewEngine.h"
#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <thread>
#include <utility>
#include <vector>

namespace brindlex {

namespace {

QtMessageHandler g_nextHandler = nullptr;

// The engine's notes on what the preview does by choice: drawing without
// OpenGL (that it was loaded after the application was made, its set-up
// report, that it found no GL configuration) and, as root, running without
// its sandbox (the module says that in its own words). Said on every start,
// they would read as faults to a user who started the program from a terminal.
bool isNoteOnOurChoice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    return (type == QtInfoMsg && qstrcmp(context.category, "qt.webenginecontext") == 0)
           || message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))
           || message.startsWith(QLatin1String("No suitable graphics backend found"))
           || message == QLatin1String("Sandboxing disabled by user.");
}

void passOnAllButNotesOnOurChoice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg && isNoteOnOurChoice(type, context, message))
        return;
    if (g_nextHandler)
        g_nextHandler(type, context, message);
}

// Threads loading a module's libraries. They end before the application
// does: nothing may load into a program that is being taken down.
std::vector<std::thread>& loadingThreads()
{
    static std::vector<std::thread> threads;
    return threads;
}

void joinLoadingThreads()
{
    for (std::thread& thread : loadingThreads())
        thread.join();
    loadingThreads().clear();
}

void keepNotesOnOurChoiceQuiet()
{
    if (g_nextHandler == nullptr)
        g_nextHandler = qInstallMessageHandler(passOnAllButNotesOnOurChoice);
}

// The engine's helper program, looked for as the engine looks for it: only
// where QTWEBENGINEPROCESS_PATH says when it is set, else among Qt's
// programs or beside ours. Without it the engine ends the whole process the
// moment its first view is made; asked first, the preview says why instead.
QString missingEngineHelper()
{
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    const QString helper = QStringLiteral("QtWebEngineProcess");
    const QStringList candidates = !named.isEmpty()
                                       ? QStringList{named}
                                       : QStringList{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u'/' + helper,
                                                     QCoreApplication::applicationDirPath() + u'/' + helper};
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return QString();
    }
    return candidates.first();
}

} // namespace

struct PreviewModule::Loading {
    bool done = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

PreviewModule::PreviewModule(const QString& file, const QString& playerFolder)
    : m_file(file), m_playerFolder(playerFolder)
{
}

PreviewModule::~PreviewModule() = default;

bool PreviewModule::refusedBeforeLoading()
{
    // The loader forgets a name that does not exist and says only that a
    // library was not found: name the file ourselves.
    if (!QFileInfo(m_file).isFile()) {
        m_error = m_file + QStringLiteral(": no such file");
        return true;
    }
    m_missingHelper = missingEngineHelper();
    if (!m_missingHelper.isEmpty()) {
        m_error = m_missingHelper + QStringLiteral(": the web engine's helper program is missing");
        return true;
    }
    return false;
}

void PreviewModule::loadInBackground(QObject* context, std::function<void()> done)
{
    if (m_tried || (m_loading && m_loading->done)) {
        done();
        return;
    }
    if (!m_loading) {
        if (refusedBeforeLoading()) {
            m_tried = true;
            done();
            return;
        }
        // The engine's libraries speak as they load.
        keepNotesOnOurChoiceQuiet();
        m_loading = std::make_shared<Loading>();
        if (loadingThreads().empty())
            qAddPostRoutine(joinLoadingThreads);
        loadingThreads().emplace_back([file = m_file, loading = m_loading] {
            // Loaded once, a library stays for the life of the program: the
            // module's loader then finds it there. A failure is engine()'s to say.
            QLibrary library(file);
            (void)library.load();
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(app, [loading] {
                    loading->done = true;
                    for (const auto& [waiter, then] : std::exchange(loading->waiting, {}))
                        if (waiter)
                            then();
                }, Qt::QueuedConnection);
            }
        });
    }
    m_loading->waiting.append({QPointer<QObject>(context), std::move(done)});
}

PreviewModule& PreviewModule::program()
{
    static PreviewModule module(ProgramModuleFile(QStringLiteral("brindlex-preview.so")),
                                ProgramDataFolder(QStringLiteral("ruffle")));
    return module;
}

PreviewEngine* PreviewModule::engine()
{
    if (m_tried)
        return m_engine;
    m_tried = true;
    if (refusedBeforeLoading())
        return nullptr;
    m_loader.setFileName(m_file);
    keepNotesOnOurChoiceQuiet();
    QObject* root = m_loader.instance();
    m_engine = qobject_cast<PreviewEngine*>(root);
    if (root == nullptr)
        m_error = m_loader.errorString();
    else if (m_engine == nullptr)
        m_error = m_file + QStringLiteral(" is not the preview module of this program");
    return m_engine;
}

} // namespace brindlex
