#pragma once

// A movie file's references (MovieReferences.h), read from its tags without
// playing it: a walk over the decoded body that hands every tag that can
// hold code to a ReferenceCollector, the tags of sprites included.

#include "movie/MovieReferences.h"
#include "movie/SwfBodyStream.h"

#include <QString>
#include <optional>

namespace brindlex {

struct MovieReferenceScan {
    std::vector<MovieReference> references;
    qsizetype strings = 0; // strings in the code, kept or not
    // End: the tags reached their End tag or the body's end; otherwise how the
    // body stopped (what came before it was still read).
    SwfBodyStream::State end = SwfBodyStream::State::End;
};

// A code tag larger than this is skipped, not read: no real movie's code
// comes near it, and the scan's memory stays bounded.
inline constexpr qint64 kMaxCodeTagBytes = 64 << 20;

// nullopt when the file cannot be opened or holds no movie.
[[nodiscard]] std::optional<MovieReferenceScan> ScanMovieReferences(const QString& path);

} // namespace brindlex
