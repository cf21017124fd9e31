#include "collection/FileKind.h"

#include "swf/Signature.h"
#include "platform/UserFile.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>

namespace brindlex {

namespace {

bool startsLikeMovie(const QString& path)
{
    QFile file;
    if (!openForReading(file, path))
        return false;
    return HasSwfSignature(file.read(3));
}

} // namespace

FileKind KindOfFile(const QString& path)
{
    return KindOfFile(path, fileStatus(path));
}

FileKind KindOfFile(const QString& path, const FileStatus& status)
{
    // A player bundle, zip or folder, opens to play its movie.
    if (path.endsWith(QLatin1String(".ruf"), Qt::CaseInsensitive))
        return FileKind::Movie;
    if (status.isFolder)
        return FileKind::Other;
    if (path.endsWith(QLatin1String(".kvl"), Qt::CaseInsensitive))
        return FileKind::Playlist;
    if (path.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        return FileKind::Movie;
    // A pipe or a device is not read: it could block or never end.
    if (status.isFile && startsLikeMovie(path))
        return FileKind::Movie;
    return FileKind::Other;
}

FolderCheck CheckFolder(const QString& path)
{
    // opendir() opens with O_DIRECTORY: anything but a folder fails at once.
    DIR* folder = ::opendir(encodeFileName(path).constData());
    if (folder == nullptr) {
        switch (errno) {
        case ENOENT: return FolderCheck::Missing;
        case ENOTDIR: return FolderCheck::NotAFolder;
        default: return FolderCheck::Unreadable;
        }
    }
    ::closedir(folder);
    return FolderCheck::Listable;
}

bool IsListableFolder(const QString& path)
{
    return CheckFolder(path) == FolderCheck::Listable;
}

} // namespace brindlex
