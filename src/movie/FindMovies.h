#pragma once

// The one recursive movie search, shared by the search page and the
// playlist's add-folder command.

#include "movie/MovieRow.h"

#include <QString>

namespace brindlex {

// Appends a row with an empty title for every entry below `folder` whose name
// ends exactly in ".swf" (case counts; folders too), depth-first in the order
// the file system lists each folder: a sub-folder's movies stand where the
// sub-folder stands in its parent. Row paths are `folder`, a '/' unless it
// already ends in one, and the names below it as decodeFileName spells them.
// Hidden entries are included. Links to folders are followed, but a folder is
// never entered again below itself, so link cycles end. `rows` is not cleared.
// Raises nothing: a folder that cannot be listed (missing, no access, path too
// long) adds no rows and the search goes on.
void FindMovies(const QString& folder, MovieRows& rows);

} // namespace brindlex
