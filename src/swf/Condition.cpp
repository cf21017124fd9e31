#include "swf/Condition.h"

#include "platform/FileSystemName.h"

#include <QFile>

namespace brindlex {

namespace {

// A file whose reads fail once a stop is requested: the walk then ends at
// its next buffer, however long the movie.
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

} // namespace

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
