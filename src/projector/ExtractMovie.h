#pragma once

// ExtractMovie: copies the movie appended to a projector into a file of its own.

#include "platform/MessageLookup.h"
#include "platform/AtomicFile.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace brindlex {

// Told now and then during a copy how far it is, so that a window can repaint.
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;

// The largest block that goes through the program's own buffer when the kernel
// cannot copy between the two files itself.
inline constexpr qint64 kCopyChunkSize = 61440;

// Copies the movie of the projector `source` into `output`, replacing a file of
// that name. `source` is a projector file of any layout LocateProjectorMovie
// knows, or a Mac OS X bundle folder, whose Contents/Resources/movie.swf is
// copied whole. Raises AppError with the finished text:
//   "Cannot open file <source>"   the source is missing, not a file or folder,
//                                 unreadable, or another Brindlex holds it
//                                 (advisory lock); for a bundle, its movie's path
//   NotFlashProjector <source>    no layout finds a movie, a trailer names an
//                                 empty one, or a folder holds no bundle movie
//   "Stream read error"           the trailer's length runs past the file's start,
//                                 or the source cannot be read in full
//   "Cannot create file <output>" the folder is missing or refuses, the target is a
//                                 folder, read-only (no owner write bit), or the source itself
//   "Stream write error"          a block could not be written (disk full), or
//                                 the movie could not be put in place or flushed
// The source is only read. The movie is written to a temporary file beside the
// output and renamed over it when complete (AtomicFile), so on any failure no
// partial output exists and an older file of that name is left as it was.
// `durability` OnDisk puts the movie on the disk before returning, for a
// caller that deletes the source next. Paths are spelled as decodeFileName
// gives them.
void ExtractMovie(const QString& source, const QString& output, const MessageLookup& messages,
                  const CopyProgress& progress = {}, Durability durability = Durability::WholeOrNothing);

} // namespace brindlex
