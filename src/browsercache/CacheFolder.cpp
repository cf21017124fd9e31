#include "browsercache/CacheFolder.h"

#include "platform/FileSystemName.h"

#include <QDir>
#include <sys/stat.h>

namespace brindlex {

QString GetCacheFolder()
{
    // The XDG rule: $XDG_CACHE_HOME when it is an absolute path, else
    // $HOME/.cache. Read as bytes, so a folder whose name is not UTF-8 works.
    QByteArray folder = qgetenv("XDG_CACHE_HOME");
    if (!folder.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        folder = (home.isEmpty() ? encodeFileName(QDir::homePath()) : home);
        if (!folder.endsWith('/'))
            folder += '/';
        folder += ".cache";
    }
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return decodeFileName(folder);
}

} // namespace brindlex
