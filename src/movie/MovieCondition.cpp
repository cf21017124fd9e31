/*
 * Streams a movie's decoded body to its end, then reports the declared length, how many bytes were
 * present and how the stream stopped. The script field is not set here.
 */
#include "movie/MovieCondition.h"

#include "movie/SwfBodyStream.h"
#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QFile>

namespace brindlex {

std::optional<MovieCondition> ReadMovieCondition(const QString& path, std::stop_token stop)
{
    // A pipe or device is never opened: the read would wait for a writer.
    if (!fileStatus(path).isFile)
        return std::nullopt;
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    SwfBodyStream body(file);
    // Only a stream that starts out Reading or already at End is treated as a movie.
    if (body.state() != SwfBodyStream::State::Reading && body.state() != SwfBodyStream::State::End)
        return std::nullopt;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    // The 64 KiB buffer is overwritten on each pass, because only the final position and state
    // matter. The stop request is checked once per chunk.
    while (body.read(buffer.data(), buffer.size()) > 0) {
        if (stop.stop_requested())
            return std::nullopt;
    }
    MovieCondition condition;
    condition.bytesDeclared = body.declaredLength();
    // The stream's position counts body bytes only, so the 8 header bytes are added back. For
    // example, 1000 decoded body bytes give 1008.
    condition.bytesPresent = 8 + body.position();
    switch (body.state()) {
    case SwfBodyStream::State::End: condition.state = MovieCondition::State::Complete; break;
    case SwfBodyStream::State::Truncated: condition.state = MovieCondition::State::CutShort; break;
    case SwfBodyStream::State::Corrupt: condition.state = MovieCondition::State::Damaged; break;
    // Any other final state, such as a read error, gives no condition.
    default: return std::nullopt;
    }
    return condition;
}

} // namespace brindlex
