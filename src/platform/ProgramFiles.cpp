#include "platform/ProgramFiles.h"

#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brindlex {

namespace {

QString besideOrInstalled(const QString& name, const QString& programFolder, const char* installedFromBin, bool folder)
{
    const QString beside = QDir(programFolder).filePath(name);
    const QFileInfo info(beside);
    if (info.exists() && info.isDir() == folder)
        return beside;
    return QDir::cleanPath(QDir(programFolder).filePath(QLatin1String(installedFromBin)) + QLatin1Char('/') + name);
}

} // namespace

QString ProgramDataFolder(const QString& name, const QString& programFolder)
{
    return besideOrInstalled(name, programFolder, BRINDLEX_DATA_FROM_BIN, true);
}

QString ProgramDataFolder(const QString& name)
{
    return ProgramDataFolder(name, QCoreApplication::applicationDirPath());
}

QString ProgramModuleFile(const QString& fileName, const QString& programFolder)
{
    return besideOrInstalled(fileName, programFolder, BRINDLEX_MODULES_FROM_BIN, false);
}

QString ProgramModuleFile(const QString& fileName)
{
    return ProgramModuleFile(fileName, QCoreApplication::applicationDirPath());
}

} // namespace brindlex
