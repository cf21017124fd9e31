/*
 * Reads and writes movie pictures as PNG files in the shared thumbnail cache, each stamped with
 * the movie's URI and modification time as image texts. Writing goes through pictureFile, which
 * adds the stamp, then keep, which stores the bytes; reading goes through readCurrent, which
 * treats a file whose stamp differs from the key as missing. A failure note is a one-pixel
 * transparent picture at the cache's failure path with the same stamp, so a changed movie outdates
 * its note too.
 */
#include "controls/ThumbnailStore.h"

#include <QBuffer>
#include <QImageReader>

namespace brindlex {

namespace {

const QString kUriKey = QStringLiteral("Thumb::URI");
const QString kModifiedKey = QStringLiteral("Thumb::MTime");

// The image's own texts: QImageReader::text() cuts a key at its first ':'.
bool isCurrent(const QImage& image, const ThumbnailKey& key)
{
    // The URI is compared as Latin-1 bytes, as pictureFile wrote it, and the time as decimal text,
    // so a movie modified at another second reads as having no picture.
    return !image.isNull() && image.text(kUriKey).toLatin1() == key.uri
           && image.text(kModifiedKey) == QString::number(key.modified);
}

QImage readCurrent(const QString& path, const ThumbnailKey& key)
{
    QImageReader reader(path, "png");
    QImage image = reader.read();
    return isCurrent(image, key) ? image : QImage();
}

bool keep(const ThumbnailCache& cache, const QString& path, const ThumbnailKey& key, const QImage& picture)
{
    // An empty result means encoding failed; nothing is stored then and false is returned.
    const QByteArray png = pictureFile(picture, key);
    return !png.isEmpty() && cache.store(path, png);
}

} // namespace

QByteArray pictureFile(QImage picture, const ThumbnailKey& key)
{
    picture.setText(kUriKey, QString::fromLatin1(key.uri));
    picture.setText(kModifiedKey, QString::number(key.modified));
    picture.setText(QStringLiteral("Software"), QStringLiteral("Brindlex"));
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return {};
    return png;
}

QImage readPicture(const ThumbnailCache& cache, const ThumbnailKey& key, int size)
{
    return readCurrent(cache.picturePath(key.uri, size), key);
}

bool hasFailureNote(const ThumbnailCache& cache, const ThumbnailKey& key)
{
    return !readCurrent(cache.failurePath(key.uri), key).isNull();
}

bool keepPicture(const ThumbnailCache& cache, const ThumbnailKey& key, const QImage& picture, int size)
{
    const int most = ThumbnailCache::folderSize(size);
    QImage fitted = picture;
    // Only shrinks, keeping the aspect: 512×256 into a limit of 256 becomes 256×128, while a
    // picture already within the limit keeps its size.
    if (fitted.width() > most || fitted.height() > most)
        fitted = fitted.scaled(most, most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return keep(cache, cache.picturePath(key.uri, size), key, fitted);
}

bool keepFailureNote(const ThumbnailCache& cache, const ThumbnailKey& key)
{
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    return keep(cache, cache.failurePath(key.uri), key, mark);
}

} // namespace brindlex
