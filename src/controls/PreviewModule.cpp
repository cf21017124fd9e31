#include "controls/PreviewModule.h"

#include "controls/PreviewEngine.h"
#include "platform/ProgramFiles.h"

#include <QFileInfo>

namespace brindlex {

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
    QObject* root = m_loader.instance();
    m_engine = qobject_cast<PreviewEngine*>(root);
    if (root == nullptr)
        m_error = m_loader.errorString();
    else if (m_engine == nullptr)
        m_error = m_file + QStringLiteral(" is not the preview module of this program");
    return m_engine;
}

} // namespace brindlex
