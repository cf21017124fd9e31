/*
 * Opens only regular files, and turns an unfinished or stopped walk into no result.
 */
#include "swf/Condition.h"

#include "platform/FileSystemName.h"

#include <QFile>

namespace brindlex {

bool OpenForCondition(StoppableFile& file, const QString& path)
{
    return fileStatus(path).isFile && openForReading(file, path);
}

std::optional<SwfTagFacts> ReadMovieCondition(const QString& path, std::stop_token stop)
{
    StoppableFile file(stop);
    if (!OpenForCondition(file, path))
        return std::nullopt;
    const SwfTagFacts facts = WalkSwfTags(file);
    // A stop fails reads mid-walk; checking the token also drops a result finished as the stop
    // came.
    if (facts.outcome != SwfWalkOutcome::Walked || stop.stop_requested())
        return std::nullopt;
    return facts;
}

} // namespace brindlex
