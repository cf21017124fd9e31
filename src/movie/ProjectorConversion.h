#pragma once

// One projector of a conversion batch: where its movie goes, the extraction,
// and the source's deletion. The window's queue and the command line share it.

#include "movie/ExtractMovie.h"

#include <QString>
#include <optional>

namespace brindlex {

struct ConversionOptions {
    // The folder every movie goes to; empty: beside its projector. A missing
    // trailing '/' is supplied.
    QString destination;
    // Delete the projector once its movie is complete under its final name.
    bool deleteSource = false;
};

// The projector's path with the extension of its last component (from its
// last "." on, whatever its letters) changed to ".swf", or ".swf" appended
// when that component has no ".". A "." in a folder name does not count.
[[nodiscard]] QString SwfPathFor(const QString& source);

// Where the movie of `source` is written: SwfPathFor(source), moved into
// `destination` when that is not empty.
[[nodiscard]] QString ConversionOutputPath(const QString& source, const QString& destination);

// Converts one projector. std::nullopt when `source` is not an existing file:
// nothing is written or deleted. Otherwise the path of the movie written;
// errors of ExtractMovie go on to the caller with the source untouched. A
// source that cannot be deleted stays, silently.
std::optional<QString> ConvertProjector(const QString& source, const ConversionOptions& options,
                                        const MessageLookup& messages, const CopyProgress& progress = {});

} // namespace brindlex
