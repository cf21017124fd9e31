#pragma once

// One projector of a conversion batch: where its movie goes, the extraction,
// and the source's deletion. The window's queue and the command line share it.

#include "projector/ExtractMovie.h"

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

// What a path chosen in the open dialog or dropped onto the queue stands for:
// the bundle folder for its player (X.app/Contents/MacOS/<name>) or its movie
// (X.app/Contents/Resources/movie.swf) when that bundle holds a movie, as a
// file dialog cannot pick a folder; any other path as it is. Other files
// inside a bundle (a Windows projector kept there, say) are left alone.
[[nodiscard]] QString ProjectorSourceFor(const QString& chosen);

// Converts one projector. std::nullopt when `source` is neither an existing
// file nor a folder: nothing is written or deleted. Otherwise the path of the
// movie written; errors of ExtractMovie go on to the caller with the source
// untouched. A folder (a Mac OS X bundle, "Game.app" or "Game.app/") gives
// "Game.swf" and is never deleted: removing a whole tree of the user's is not
// worth the one file it saves. A file that cannot be deleted stays, silently.
std::optional<QString> ConvertProjector(const QString& source, const ConversionOptions& options,
                                        const MessageLookup& messages, const CopyProgress& progress = {});

} // namespace brindlex
