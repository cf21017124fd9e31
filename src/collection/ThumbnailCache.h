#pragma once

// The thumbnail cache that desktops share ($XDG_CACHE_HOME/thumbnails): a
// picture of a file is a PNG named by the MD5 digest of the file's URI, in
// "normal" (128 pixels) or "large" (256 pixels), and carries the URI and the
// file's modification time (Thumb::URI, Thumb::MTime) so that a reader can
// tell that it still shows the file as it is. A file this program could not
// draw gets an entry under fail/brindlex/, so that it is not tried again until
// it changes. Drawing and PNG coding are the caller's: this part has no images.

#include "swf/MovieHeader.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace brindlex {

class ThumbnailCache {
public:
    static constexpr int kNormalSize = 128;
    static constexpr int kLargeSize = 256;

    // `root` is the "thumbnails" folder.
    explicit ThumbnailCache(QString root);
    // The user's: $XDG_CACHE_HOME/thumbnails, by default ~/.cache/thumbnails.
    [[nodiscard]] static ThumbnailCache user();

    [[nodiscard]] QString root() const { return m_root; }
    // The size of the folder a picture of at most `size` pixels is kept in.
    [[nodiscard]] static int folderSize(int size) { return size <= kNormalSize ? kNormalSize : kLargeSize; }
    // Where the picture of the file with URI `uri` is kept, for pictures of at most `size` pixels.
    [[nodiscard]] QString picturePath(const QByteArray& uri, int size) const;
    // Where this program notes that it could not draw that file.
    [[nodiscard]] QString failurePath(const QByteArray& uri) const;

    // Puts `png` at `path` (one of the paths above) whole or not at all,
    // making the cache's folders, readable by the user alone, as they are
    // needed. False when the cache cannot be written.
    [[nodiscard]] bool store(const QString& path, const QByteArray& png) const;

private:
    [[nodiscard]] bool makeFolders(const QString& folder) const;

    QString m_root;
};

// Writes `png` at `path` whole or not at all (a file there is replaced only
// by the complete new one). False when it cannot.
[[nodiscard]] bool writePictureFile(const QString& path, const QByteArray& png,
                                    std::optional<mode_t> mode = std::nullopt);

// How a picture of a movie is drawn: the stage's proportions within a square
// of `size` pixels, on the movie's own colour ("#RRGGBB", empty when it names none).
struct PictureShape {
    int width = 0;
    int height = 0;
    QString colour;
};
[[nodiscard]] PictureShape pictureShape(const MovieProperties& movie, int size);

// The most a movie may claim to hold unpacked to be drawn: the player unpacks
// a compressed movie whole, so a small file that claims gigabytes (a
// decompression bomb) would take that much memory. As much as the player is
// given of any file.
inline constexpr quint32 kLargestDrawnMovie = quint32(256) << 20;
[[nodiscard]] inline bool tooLargeToDraw(const MovieProperties& movie)
{
    return movie.fileLength > kLargestDrawnMovie;
}

// The file's modification time in whole seconds, as Thumb::MTime holds it;
// nullopt when the file cannot be stat'ed.
[[nodiscard]] std::optional<qint64> modificationSeconds(const QString& path);
// The same from a stamp taken of an open file.
[[nodiscard]] qint64 modificationSeconds(const FileStamp& stamp);

} // namespace brindlex
