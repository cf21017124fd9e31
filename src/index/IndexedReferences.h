#pragma once
// The names a movie's code holds (swf/ReferenceScan.h), recalled from the
// index while the movie's file is unchanged, and kept there once scanned.
// Only the scan is kept: whether each name is found on disk is asked anew
// every time, since the files beside a movie come and go on their own.

#include "index/MovieIndex.h"
#include "swf/ReferenceScan.h"

#include <QFile>
#include <QString>
#include <optional>

namespace brindlex {

// ScanMovieReferences of the open `file` (at its start), which is `path`.
[[nodiscard]] std::optional<MovieReferenceScan> scanMovieReferences(MovieIndex* index, QFile& file,
                                                                    const QString& path);

[[nodiscard]] QByteArray encodeReferenceScan(const MovieReferenceScan& scan);
[[nodiscard]] std::optional<MovieReferenceScan> decodeReferenceScan(const QByteArray& bytes);

} // namespace brindlex
