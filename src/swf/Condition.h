#pragma once

// The condition of a movie file (swf/TagWalk.h: complete or not, its code),
// for a window that shows it beside the movie's name. Reading it costs a pass
// over the whole movie, so the window asks for it off its own thread and only
// for the rows and movies it shows.

#include "swf/TagWalk.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace brindlex {

// The facts of the movie at `path`; none when it is not a regular file,
// cannot be read, is no movie, or `stop` was requested meanwhile.
[[nodiscard]] std::optional<SwfTagFacts> ReadMovieCondition(const QString& path, std::stop_token stop = {});

} // namespace brindlex
