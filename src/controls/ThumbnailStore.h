#pragma once

// Pictures of movies in the shared thumbnail cache, as images: a picture is
// current when its Thumb::URI names the movie and its Thumb::MTime is the
// movie's modification time now; anything else is as good as missing. Safe
// to call from any thread.

#include "collection/ThumbnailCache.h"

#include <QImage>

namespace brindlex {

// The movie whose picture is looked for or kept.
struct ThumbnailKey {
    QByteArray uri;
    qint64 modified = 0; // seconds
};

// `picture` as a PNG file that names the movie.
[[nodiscard]] QByteArray pictureFile(QImage picture, const ThumbnailKey& key);

// The current picture for pictures of at most `size` pixels; null when there is none.
[[nodiscard]] QImage readPicture(const ThumbnailCache& cache, const ThumbnailKey& key, int size);
// Whether this program noted that it could not draw the movie as it is now.
[[nodiscard]] bool hasFailureNote(const ThumbnailCache& cache, const ThumbnailKey& key);

// Keeps `picture` (made no larger than the cache's folder allows); false when
// the cache cannot be written.
bool keepPicture(const ThumbnailCache& cache, const ThumbnailKey& key, const QImage& picture, int size);
// Notes that the movie could not be drawn; false when the cache cannot be written.
bool keepFailureNote(const ThumbnailCache& cache, const ThumbnailKey& key);

} // namespace brindlex
