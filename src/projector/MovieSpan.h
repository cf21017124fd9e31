#pragma once

#include <QtGlobal>

namespace brindlex {

// Where a movie sits inside a larger file (a projector): its first byte and its length.
struct MovieSpan {
    qint64 offset = 0;
    qint64 length = 0;

    friend bool operator==(const MovieSpan&, const MovieSpan&) = default;
};

} // namespace brindlex
