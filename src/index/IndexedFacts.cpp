/*
 * Reads a movie's header and tag walk from its open file, or recalls them from a MovieIndex under
 * the file's stamp, and keeps a fresh reading only when the file held still. readMovieFacts stamps
 * the file before and after reading, keepMovieFacts stores the facts under that stamp, and
 * recallMovieFacts looks them up with the stamp the file has now, so a changed file misses.
 * readMovieCondition joins the three and goes straight to ReadMovieCondition when there is no
 * index.
 */
#include "index/IndexedFacts.h"

#include "platform/FileSystemName.h"
#include "swf/Condition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

MovieReading readMovieFacts(QFile& file)
{
    MovieReading reading;
    // Taken before reading: only if the stamp afterwards is equal (same size, times, inode) do the
    // facts belong to one set of bytes.
    const std::optional<FileStamp> before = fileStamp(file);
    reading.facts.summary = ReadSwfSummary(file);
    reading.facts.walk = WalkSwfTags(file);
    // A read error says nothing of the bytes: never kept.
    if (reading.facts.walk.outcome != SwfWalkOutcome::ReadError && file.error() == QFileDevice::NoError && before
        && fileStamp(file) == before)
        reading.settled = before;
    return reading;
}

std::optional<MovieFacts> recallMovieFacts(MovieIndex& index, const QString& path)
{
    const QByteArray name = encodeFileName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return std::nullopt;
    // The lookup uses the stamp just taken by stat, so a file rewritten since it was kept finds
    // nothing.
    const std::optional<QByteArray> value = index.recall(name, fileStamp(info), MovieIndex::Part::Facts);
    return value ? decodeMovieFacts(*value) : std::nullopt;
}

void keepMovieFacts(MovieIndex& index, const QString& path, const MovieReading& reading)
{
    if (reading.settled)
        index.remember(encodeFileName(path), *reading.settled, MovieIndex::Part::Facts,
                       encodeMovieFacts(reading.facts));
}

std::optional<SwfTagFacts> readMovieCondition(MovieIndex* index, const QString& path, std::stop_token stop)
{
    if (!index)
        return ReadMovieCondition(path, stop);
    std::optional<SwfTagFacts> walk;
    if (std::optional<MovieFacts> known = recallMovieFacts(*index, path)) {
        walk = known->walk;
    } else {
        StoppableFile file(stop);
        if (!OpenForCondition(file, path))
            return std::nullopt;
        const MovieReading reading = readMovieFacts(file);
        // A stopped read may be partial, so it is neither kept nor returned.
        if (stop.stop_requested())
            return std::nullopt;
        keepMovieFacts(*index, path, reading);
        walk = reading.facts.walk;
    }
    // Recalled and fresh walks alike answer only when the walk finished.
    if (walk->outcome != SwfWalkOutcome::Walked)
        return std::nullopt;
    return walk;
}

} // namespace brindlex
