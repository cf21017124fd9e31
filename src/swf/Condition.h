#pragma once

// The condition of a movie file (swf/TagWalk.h: complete or not, its code),
// for a window that shows it beside the movie's name. Reading it costs a pass
// over the whole movie, so the window asks for it off its own thread and only
// for the rows and movies it shows.

#include "swf/TagWalk.h"

#include <QFile>
#include <QString>
#include <optional>
#include <stop_token>

namespace brindlex {

// A file whose reads fail once a stop is requested: a walk then ends at its
// next buffer, however long the movie.
class StoppableFile : public QFile {
public:
    explicit StoppableFile(std::stop_token stop) : m_stop(std::move(stop)) {}

protected:
    qint64 readData(char* data, qint64 max) override
    {
        return m_stop.stop_requested() ? -1 : QFile::readData(data, max);
    }

private:
    std::stop_token m_stop;
};

// Opens the movie at `path` for a reading of its condition: never a pipe or a
// device, whose read would wait for a writer. False when it is not opened.
[[nodiscard]] bool OpenForCondition(StoppableFile& file, const QString& path);

// The facts of the movie at `path`; none when it is not a regular file,
// cannot be read, is no movie, or `stop` was requested meanwhile.
[[nodiscard]] std::optional<SwfTagFacts> ReadMovieCondition(const QString& path, std::stop_token stop = {});

} // namespace brindlex
