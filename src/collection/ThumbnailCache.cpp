#include "collection/ThumbnailCache.h"

#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace brindlex {

namespace {

QString digestName(const QByteArray& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
           + QStringLiteral(".png");
}

} // namespace

ThumbnailCache::ThumbnailCache(QString root) : m_root(std::move(root)) {}

ThumbnailCache ThumbnailCache::user()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return ThumbnailCache(QDir::cleanPath(cache + QStringLiteral("/thumbnails")));
}

QString ThumbnailCache::picturePath(const QByteArray& uri, int size) const
{
    const QString folder = folderSize(size) == kNormalSize ? QStringLiteral("/normal/") : QStringLiteral("/large/");
    return m_root + folder + digestName(uri);
}

QString ThumbnailCache::failurePath(const QByteArray& uri) const
{
    return m_root + QStringLiteral("/fail/brindlex/") + digestName(uri);
}

bool ThumbnailCache::makeFolders(const QString& folder) const
{
    // Only the cache's own folders are made; the folder that holds it must be there.
    if (folder != m_root && !folder.startsWith(m_root + QLatin1Char('/')))
        return fileStatus(folder).isFolder;
    const QByteArray bytes = encodeFileName(folder);
    if (::mkdir(bytes.constData(), 0700) == 0)
        return true;
    if (errno == EEXIST) {
        // The user's own cache folder made wider by some tool: pictures of
        // private files are kept there, so it becomes the user's alone again.
        struct stat info {};
        if (::lstat(bytes.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
            (void)::chmod(bytes.constData(), 0700);
        return true;
    }
    if (errno != ENOENT)
        return false;
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || !makeFolders(folder.left(slash)))
        return false;
    return ::mkdir(bytes.constData(), 0700) == 0 || (errno == EEXIST && fileStatus(folder).isFolder);
}

bool ThumbnailCache::store(const QString& path, const QByteArray& png) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || !makeFolders(path.left(slash)))
        return false;
    // The cache's pictures are the user's alone, as its folders are.
    return writePictureFile(path, png, 0600);
}

bool writePictureFile(const QString& path, const QByteArray& png, std::optional<mode_t> mode)
{
    AtomicFile out(path);
    if (!out.open())
        return false;
    if (mode)
        out.setMode(*mode);
    QFile device;
    if (!device.open(out.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    const bool written = device.write(png) == png.size() && device.flush();
    device.close();
    // A picture can always be drawn again: it need not survive a power cut.
    return written && out.commit(Durability::WholeOrNothing);
}

PictureShape pictureShape(const MovieProperties& movie, int size)
{
    PictureShape shape;
    // A stage of no size (some generated movies) is drawn square.
    const double width = movie.width > 0 ? movie.width : 1;
    const double height = movie.height > 0 ? movie.height : 1;
    const double scale = size / std::max(width, height);
    shape.width = std::max(1, int(std::lround(width * scale)));
    shape.height = std::max(1, int(std::lround(height * scale)));
    if (movie.backgroundColour) {
        const quint32 c = *movie.backgroundColour;
        shape.colour = QStringLiteral("#%1%2%3")
                           .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
    }
    return shape;
}

std::optional<qint64> modificationSeconds(const QString& path)
{
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp)
        return std::nullopt;
    return modificationSeconds(*stamp);
}

qint64 modificationSeconds(const FileStamp& stamp)
{
    // Whole seconds towards the past, as st_mtime reads.
    qint64 seconds = stamp.modifiedNs / 1000000000;
    if (stamp.modifiedNs % 1000000000 < 0)
        --seconds;
    return seconds;
}

} // namespace brindlex
