#pragma once
// A movie's header and tag walk, read from its file or recalled from the
// index: what `info` prints and the window's marks show.

#include "index/FactsCodec.h"
#include "index/MovieIndex.h"

#include <QFile>
#include <QString>
#include <optional>
#include <stop_token>

namespace brindlex {

struct MovieReading {
    MovieFacts facts;
    // The file's stamp, when it held still while it was read and nothing
    // failed: what the facts may be kept under.
    std::optional<FileStamp> settled;
};

// Reads the header and walks the tags of the open `file` from its start.
[[nodiscard]] MovieReading readMovieFacts(QFile& file);

// What the index learnt of the file at `path` while it had the stamp it has
// now. Only a regular file this user may read is answered, so a name that now
// leads to a pipe, or to a file the user lost access to, is read (and
// refused) as it would be without the index.
[[nodiscard]] std::optional<MovieFacts> recallMovieFacts(MovieIndex& index, const QString& path);
void keepMovieFacts(MovieIndex& index, const QString& path, const MovieReading& reading);

// ReadMovieCondition (swf/Condition.h) through `index` when there is one.
[[nodiscard]] std::optional<SwfTagFacts> readMovieCondition(MovieIndex* index, const QString& path,
                                                            std::stop_token stop = {});

} // namespace brindlex
