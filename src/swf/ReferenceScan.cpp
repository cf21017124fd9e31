/*
 * Opens a movie by path or takes an open device, reads its version byte, then walks its tags from
 * offset 0 and hands the body of each tag TagMayHoldCode accepts to a ReferenceCollector.
 */
#include "swf/ReferenceScan.h"

#include "platform/FileSystemName.h"

#include <QFile>

namespace brindlex {

std::optional<MovieReferenceScan> ScanMovieReferences(const QString& path)
{
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    return ScanMovieReferences(file);
}

std::optional<MovieReferenceScan> ScanMovieReferences(QIODevice& file)
{
    // The version decides how clip actions are laid out; it is the fourth
    // byte in all three forms.
    char head[4];
    // The seek back to 0 lets the walk start at the signature; fewer than four bytes gives
    // nullopt.
    if (file.read(head, 4) != 4 || !file.seek(0))
        return std::nullopt;
    ReferenceCollector collector{quint8(head[3])};
    SwfWalkOptions options;
    options.visitor.wants = [](const SwfTagHeader& tag) -> qint64 { return TagMayHoldCode(tag.code) ? kMaxHandedBody : 0; };
    options.visitor.body = [&](const SwfTagHeader& tag, QByteArrayView body, bool) { collector.addTag(tag.code, body); };
    // Any walk outcome other than Walked gives nullopt and drops what the collector gathered.
    const SwfTagFacts facts = WalkSwfTags(file, 0, options);
    if (facts.outcome != SwfWalkOutcome::Walked)
        return std::nullopt;
    return MovieReferenceScan{collector.references(), collector.stringsSeen(), collector.leftOut(), facts.state};
}

} // namespace brindlex
