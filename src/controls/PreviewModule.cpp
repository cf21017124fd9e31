#include "controls/PreviewModule.h"

#include "controls/PreviewEngine.h"
#include "platform/ProgramFiles.h"

#include <QFileInfo>

namespace brindlex {

namespace {

QtMessageHandler g_nextHandler = nullptr;

// The engine's notes on drawing without OpenGL, which the preview does by
// choice: that it was loaded after the application was made, its set-up
// report, and that it found no GL configuration. Said on every start, they
// would read as faults to a user who started the program from a terminal.
bool isNoteOnSoftwareDrawing(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    return (type == QtInfoMsg && qstrcmp(context.category, "qt.webenginecontext") == 0)
           || message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))
           || message.startsWith(QLatin1String("No suitable graphics backend found"));
}

void passOnAllButSoftwareNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg && isNoteOnSoftwareDrawing(type, context, message))
        return;
    if (g_nextHandler)
        g_nextHandler(type, context, message);
}

} // namespace

PreviewModule::PreviewModule(const QString& file, const QString& playerFolder)
    : m_file(file), m_playerFolder(playerFolder)
{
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
    // The loader forgets a name that does not exist and says only that a
    // library was not found: name the file ourselves.
    if (!QFileInfo(m_file).isFile()) {
        m_error = m_file + QStringLiteral(": no such file");
        return nullptr;
    }
    m_loader.setFileName(m_file);
    if (g_nextHandler == nullptr)
        g_nextHandler = qInstallMessageHandler(passOnAllButSoftwareNotes);
    QObject* root = m_loader.instance();
    m_engine = qobject_cast<PreviewEngine*>(root);
    if (root == nullptr)
        m_error = m_loader.errorString();
    else if (m_engine == nullptr)
        m_error = m_file + QStringLiteral(" is not the preview module of this program");
    return m_engine;
}

} // namespace brindlex
