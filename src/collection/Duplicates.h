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
#include <optional>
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

// What comparing one file found, for a later run to skip its reading. A
// digest is of the movie at `offset`; an empty one says its body does not
// decode (damaged or cut short). Only what the bytes alone decide is kept,
// never that a file could not be opened or read.
struct LearntComparison {
    qint64 offset = 0;
    QByteArray raw;                  // BLAKE2b-256 of the stored bytes; empty: not learnt
    std::optional<QByteArray> start; // of the first bytes of the decoded body
    std::optional<QByteArray> whole; // of the whole decoded body
    std::optional<MovieStanding> standing;
};

// Where a comparison keeps what it learns and looks first. Called from
// helper threads too.
class ComparisonMemory {
public:
    virtual ~ComparisonMemory() = default;
    // What was learnt of `file` while it had its stamp (empty when nothing).
    [[nodiscard]] virtual LearntComparison recall(const MovieFile& file) = 0;
    // Adds what is set in `learnt` to what is known of `file`.
    virtual void learn(const MovieFile& file, const LearntComparison& learnt) = 0;
};

// How many decoded body bytes are read and hashed at a time.
inline constexpr qint64 kFirstBlockBytes = 64 * 1024;

// Groups `files` (in walk order). A file reached by several paths (links)
// counts once, under its first path: it is one copy, not two. With `memory`,
// what it holds stands for reading a file (the same groups come out), and
// stored bytes are told apart by a cryptographic hash, so that a remembered
// hash can stand for the bytes.
[[nodiscard]] DuplicateGroups GroupDuplicateMovies(const std::vector<MovieFile>& files,
                                                   ComparisonMemory* memory = nullptr);

} // namespace brindlex
