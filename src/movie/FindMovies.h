#pragma once

// The one recursive movie search, shared by the search page and the
// playlist's add-folder command.

#include "movie/MovieRow.h"

#include <QString>

namespace brindlex {

// Appends a row with an empty title for every entry below `folder` whose name
// ends exactly in ".swf", depth-first in the file system's order. `rows` is not
// cleared. Raises nothing: folders that cannot be read are skipped.
void FindMovies(const QString& folder, MovieRows& rows);

} // namespace brindlex
