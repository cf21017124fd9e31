/*
 * Turns command-line bytes into absolute file names without losing bytes that are not UTF-8: each
 * argument goes through decodeFileName and, when relative, gets the working folder in front,
 * fetched once by workingFolder.
 */
#include "platform/FileArguments.h"

#include "platform/FileSystemName.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace brindlex {

namespace {

QString workingFolder()
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles (PATH_MAX, then
    // twice that, and so on); any other failure gives an empty folder.
    while (::getcwd(buffer.data(), size_t(buffer.size())) == nullptr) {
        if (errno != ERANGE)
            return QString();
        buffer.resize(buffer.size() * 2);
    }
    return decodeFileName(buffer.constData(), qsizetype(qstrlen(buffer.constData())));
}

} // namespace

QString absoluteFileName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    const QString folder = workingFolder();
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

QStringList FileArguments(int argc, const char* const* argv)
{
    QStringList files;
    QString folder;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        QString name = decodeFileName(QByteArray(argv[i]));
        // Only the first "--" is skipped; a later one is kept as a relative name.
        if (name == QLatin1String("--") && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (name.isEmpty())
            continue;
        if (!name.startsWith(QLatin1Char('/'))) {
            if (folder.isNull())
                folder = workingFolder();
            name = folder + QLatin1Char('/') + name;
        }
        // Not cleaned: ".." after a link to a folder is not the folder the text shows.
        files.append(name);
    }
    return files;
}

} // namespace brindlex
