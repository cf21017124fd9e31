#pragma once

// What a collector wants to know of a movie before playing it: whether it is
// all there, and what code it runs. Reading it costs a pass over the whole
// movie, so the window asks for it off its own thread and only for the rows
// and movies it shows.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <stop_token>

namespace brindlex {

struct MovieCondition {
    enum class State { Complete, CutShort, Damaged };
    enum class Script { AS3, AS12, None };

    State state = State::Complete;
    // Of the uncompressed movie, the 8 header bytes included: what the file
    // (or its decoded stream) holds, and what its header declares.
    qint64 bytesPresent = 0;
    qint64 bytesDeclared = 0;
    // Unknown when the reader could not tell.
    std::optional<Script> script;

    friend bool operator==(const MovieCondition&, const MovieCondition&) = default;
};

// The condition of the movie at `path`; none when it is not a regular file,
// cannot be read, is no movie, or `stop` was requested meanwhile.
[[nodiscard]] std::optional<MovieCondition> ReadMovieCondition(const QString& path, std::stop_token stop = {});

} // namespace brindlex
