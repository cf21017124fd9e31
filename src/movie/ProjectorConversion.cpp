/*
 * Works out where a projector's movie is written and runs one conversion. SwfPathFor and
 * ConversionOutputPath build the output path, ExtractMovie writes the movie there, and the
 * projector is removed only after a file exists at that path.
 */
#include "movie/ProjectorConversion.h"

#include <QFile>
#include <QFileInfo>

namespace brindlex {

QString SwfPathFor(const QString& source)
{
    const qsizetype nameStart = source.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = source.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash fails this test, so the whole path keeps its name and gains
    // ".swf". For "/a.b/game", nameStart is 5 and dot is 2, giving "/a.b/game.swf".
    const QString stem = dot >= nameStart ? source.left(dot) : source;
    return stem + QStringLiteral(".swf");
}

QString ConversionOutputPath(const QString& source, const QString& destination)
{
    const QString beside = SwfPathFor(source);
    if (destination.isEmpty())
        return beside;
    QString folder = destination;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + beside.mid(beside.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> ConvertProjector(const QString& source, const ConversionOptions& options,
                                        const MessageLookup& messages, const CopyProgress& progress)
{
    if (!QFileInfo(source).isFile())
        return std::nullopt;
    const QString output = ConversionOutputPath(source, options.destination);
    ExtractMovie(source, output, messages, progress);
    // Deletion waits until a file exists at the output path, so a projector whose movie was not
    // written stays.
    if (options.deleteSource && QFileInfo(output).isFile())
        QFile::remove(source);
    return output;
}

} // namespace brindlex
