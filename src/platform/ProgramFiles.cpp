/*
 * Finds the program's data folders, its modules and the user's data folder. Each lookup tries the
 * name beside the program first and otherwise builds the installed path from a compiled-in path
 * relative to bin. The one-argument forms use the running program's folder.
 */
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
    // The entry beside the program counts only when it is of the wanted kind: a file named like a
    // data folder, or a folder named like a module, falls back to the installed path.
    if (info.exists() && info.isDir() == folder)
        return beside;
    // cleanPath folds the "..": /opt/x/bin with ../share/brindlex and "language" gives
    // /opt/x/share/brindlex/language.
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

bool RunsFromOwnFolder(const QString& programFolder)
{
    // The language files are the one part of the program's data every build places.
    return QFileInfo(QDir(programFolder).filePath(QStringLiteral("language"))).isDir();
}

QString UserDataFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // cleanPath drops any trailing slash the variable had, so exactly one '/' ends the result.
    return QDir::cleanPath(data + QStringLiteral("/Brindlex")) + QLatin1Char('/');
}

} // namespace brindlex
