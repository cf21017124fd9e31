#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace brindlex {

// One row of a movie list: a title (empty when the row came from a dialog or a
// search) and the movie's full path.
struct MovieRow {
    QString title;
    QString path;

    friend bool operator==(const MovieRow&, const MovieRow&) = default;
};

using MovieRows = std::vector<MovieRow>;

// Takes each row as a search finds it.
using MovieRowSink = std::function<void(MovieRow&&)>;

} // namespace brindlex
