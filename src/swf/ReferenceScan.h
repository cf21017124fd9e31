#pragma once

// A movie file's references (swf/References.h), read from its tags without
// playing it: the tag walk (swf/TagWalk.h) hands every tag that can hold code,
// in sprites too, to a ReferenceCollector.

#include "swf/References.h"
#include "swf/TagWalk.h"

#include <QString>
#include <optional>

namespace brindlex {

struct MovieReferenceScan {
    std::vector<MovieReference> references;
    qsizetype strings = 0; // strings in the code, kept or not
    qsizetype leftOut = 0; // names past ReferenceCollector::kMaxReferences, not listed
    // A movie cut short or damaged still gives what its code before that names.
    MovieState state = MovieState::Complete;
};

// nullopt when the file cannot be opened or read, or holds no movie.
[[nodiscard]] std::optional<MovieReferenceScan> ScanMovieReferences(const QString& path);
// The same for a movie open from its start.
[[nodiscard]] std::optional<MovieReferenceScan> ScanMovieReferences(QIODevice& movie);

} // namespace brindlex
