#pragma once

// The same movie saved more than once. Two movies are the same when a player
// would get the same bytes from them: same version, same declared length and
// the same body once decoded, whether the files hold it as FWS, CWS or ZWS,
// alone or inside a projector. Trailing bytes after an uncompressed movie's
// declared length are not part of it.
//
// The cheapest test goes first and only what can still match is read. Files
// are sorted by version and declared length (from the header, already read),
// then by file size; files of one size are read once in large blocks and
// hashed as stored (XXH3), and a matching hash is confirmed byte for byte, so
// copies are found without decoding anything. Only where one version and
// declared length holds files with other bytes (the same movie in another
// form) is one file of each byte-identical set decoded: its first few KiB,
// then, for sets that still share them, the whole body, hashed with BLAKE2b. A decoded body streams through one fixed buffer, so
// memory does not grow with a movie's size; a decompression bomb stops at its
// declared length. Identical bytes are one movie even when they could not be
// decoded: a damaged file's copies are listed together, and a damaged file is
// only left out as damaged when it is compared with a file in another form.
// Every group is then walked (one file of each byte-identical set: the same
// bytes walk the same way) for the state of its movie, and split by it; the
// walks run on helper threads while the next files are read.

#include "collection/ContentSearch.h"
#include "swf/TagWalk.h"

#include <QByteArray>
#include <map>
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

// Whether a grouped movie is all there, from a walk of its tags.
struct MovieStanding {
    MovieState state = MovieState::Complete;
    qint64 bytesPresent = 0; // of the uncompressed movie, header included
};

struct DuplicateGroups {
    // Indexes into the files: groups of two or more in the order of their
    // first member, members in the order given.
    std::vector<std::vector<qsizetype>> groups;
    // Movies that could not be compared, in the order given.
    std::vector<SkippedMovie> skipped;
    // The standing of every grouped movie, by index. The members of a group
    // share it: a copy cut short is never grouped with a complete one.
    std::map<qsizetype, MovieStanding> standings;
};

// How many decoded body bytes are read and hashed at a time.
inline constexpr qint64 kFirstBlockBytes = 64 * 1024;

// Groups `files` (in walk order). A file reached by several paths (links)
// counts once, under its first path: it is one copy, not two.
[[nodiscard]] DuplicateGroups GroupDuplicateMovies(const std::vector<MovieFile>& files);

} // namespace brindlex
