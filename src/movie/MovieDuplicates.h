#pragma once

// The same movie saved more than once. Two movies are the same when a player
// would get the same bytes from them: same version, same declared length and
// the same body once decoded, whether the files hold it as FWS, CWS or ZWS,
// alone or inside a projector. Trailing bytes after an uncompressed movie's
// declared length are not part of it.
//
// Only what can still match is read: files are first sorted by version and
// declared length (from the header, already read), then the first block of
// each body is decoded and hashed, and only files that still share a hash are
// decoded in full. Bodies stream through one fixed buffer, so memory does not
// grow with a movie's size; a decompression bomb stops at its declared length.

#include "movie/MovieContent.h"

#include <QByteArray>
#include <vector>

namespace brindlex {

// A movie found by content, by its path as file-system bytes.
struct MovieFile {
    QByteArray path;
    ContentMovie movie;
};

enum class CompareProblem {
    CannotOpen,
    ReadError,
    Changed, // written, replaced or removed since it was found
    Damaged, // its compressed data is broken or ends before the declared length
};

struct SkippedMovie {
    qsizetype index = 0;
    CompareProblem problem = CompareProblem::Damaged;
};

struct DuplicateGroups {
    // Indexes into the files: groups of two or more in the order of their
    // first member, members in the order given.
    std::vector<std::vector<qsizetype>> groups;
    // Movies that could not be compared, in the order given.
    std::vector<SkippedMovie> skipped;
};

// How many decoded body bytes the first comparison hashes.
inline constexpr qint64 kFirstBlockBytes = 64 * 1024;

// Groups `files` (in walk order). A file reached by several paths (links)
// counts once, under its first path: it is one copy, not two.
[[nodiscard]] DuplicateGroups GroupDuplicateMovies(const std::vector<MovieFile>& files);

} // namespace brindlex
