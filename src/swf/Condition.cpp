#include "swf/Condition.h"

#include "platform/FileSystemName.h"

#include <QFile>

namespace brindlex {

std::optional<SwfTagFacts> ReadMovieCondition(const QString& path, std::stop_token stop)
{
    // A pipe or device is never opened: the read would wait for a writer.
    if (!fileStatus(path).isFile)
        return std::nullopt;
    StoppableFile file(stop);
    if (!openForReading(file, path))
        return std::nullopt;
    const SwfTagFacts facts = WalkSwfTags(file);
    if (facts.outcome != SwfWalkOutcome::Walked || stop.stop_requested())
        return std::nullopt;
    return facts;
}

} // namespace brindlex
