#pragma once

// Whether a file holds a movie, judged by its bytes rather than its name, and
// what a later comparison of that movie needs to know.
//
// A file is a movie when
//   - bytes 0-2 are "FWS", "CWS" or "ZWS";
//   - byte 3, the version, is 1 to 63: no player ever wrote 0, and the highest
//     any has written is in the low fifties, so the range leaves room without
//     taking a text's letters ("FWSx") for versions;
//   - bytes 4-7, the declared length of the uncompressed movie, cover at least
//     the header itself (8 bytes, the frame rectangle, rate and count);
//   - the header up to the frame count parses from the body as it is stored
//     (for CWS and ZWS only those first bytes are decoded);
//   - an uncompressed movie is all there: the file holds at least its declared
//     length. A longer file is a movie with trailing bytes, which players
//     ignore and so does the comparison; a shorter one is a cut-off copy (a
//     text that begins with "FWS" always lands here) and is not listed.
//     A compressed movie's length is only known once it is decoded in full:
//     the comparison finds one that ends early.
// A file that is not a movie costs one read of a few dozen bytes. Only regular
// files are opened, without blocking: pipes, sockets and devices never are.
// With projectors, a file that is no movie is also looked at as a projector of
// every layout that extraction knows, and the movie inside is tested the same way.

#include "collection/FindMovies.h"
#include "swf/Reader.h"
#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace brindlex {

inline constexpr quint8 kMinMovieVersion = 1;
inline constexpr quint8 kMaxMovieVersion = 63;

// What says that a file is still the one that was looked at.
using ContentStamp = FileStamp;

[[nodiscard]] inline ContentStamp StampOf(const struct stat& info)
{
    return fileStamp(info);
}

// A movie found by content: its header, and where it lies in its file.
struct ContentMovie {
    SwfCompression compression = SwfCompression::None;
    quint8 version = 0;
    quint32 declaredLength = 0; // the header's field, 8 header bytes included
    qint64 offset = 0;          // where the movie begins: 0, or after a projector's player
    bool inProjector = false;
    ContentStamp stamp;
};

enum class ContentVerdict {
    Movie,
    NotMovie,   // also: not a regular file, a link to nothing
    Unreadable, // exists but cannot be opened or read
};

struct ContentProbe {
    ContentVerdict verdict = ContentVerdict::NotMovie;
    ContentMovie movie; // meaningful for Movie only
};

// How the walk typed the entry: a regular file is opened at once, anything
// else is stat'ed first and opened only when it is a regular file.
enum class ProbeHint { RegularFile, Untyped };

// Tests the file at `path` (file-system bytes). Reads nothing but the
// movie's first bytes (and, with `projectors`, a projector's tables).
[[nodiscard]] ContentProbe ProbeMovieContent(const QByteArray& path, ProbeHint hint, bool projectors);

// What earlier probes found, for a walk to take instead of opening a file
// that has not changed since. Only Movie and NotMovie verdicts are kept.
class ProbeMemory {
public:
    virtual ~ProbeMemory() = default;
    // The probe of the file at `path` while it has `stamp`, when known.
    [[nodiscard]] virtual std::optional<ContentProbe> recall(const QByteArray& path, const FileStamp& stamp,
                                                             bool projectors) = 0;
    // `probe` was made of the file at `path` after it was seen with `stamp`.
    virtual void learn(const QByteArray& path, const FileStamp& stamp, bool projectors, const ContentProbe& probe) = 0;
};

// ProbeMovieContent through `memory`: a regular file this user may read is
// stat'ed, and answered from the memory while its stamp is unchanged.
[[nodiscard]] ContentProbe ProbeMovieContent(const QByteArray& path, ProbeHint hint, bool projectors,
                                             ProbeMemory* memory);

// A movie found below a folder: a file, or with projectors also a Mac
// application folder (whose movie file the walk meets again on its own).
struct FoundByContent {
    const WalkEntry& entry;
    bool isBundle = false;
    ContentMovie movie; // not for a bundle
};

// Walks `folder` as FindMovies does and calls `found` for every movie by
// content, `unreadable` for every file that could not be opened or read, in
// walk order. False when `folder` itself cannot be listed. A stop request
// ends the walk before the next entry.
bool FindMoviesByContent(const QString& folder, bool projectors,
                         const std::function<void(const FoundByContent&)>& found,
                         const std::function<void(const WalkEntry&)>& unreadable, std::stop_token stop = {},
                         ProbeMemory* memory = nullptr);

} // namespace brindlex
