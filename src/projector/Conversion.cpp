#include "projector/Conversion.h"

#include "projector/Layouts.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"

#include <QStringList>

namespace brindlex {

QString SwfPathFor(const QString& source)
{
    const qsizetype nameStart = source.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = source.lastIndexOf(QLatin1Char('.'));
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

QString ProjectorSourceFor(const QString& chosen)
{
    QStringList parts = chosen.split(QLatin1Char('/'));
    const qsizetype n = parts.size();
    const bool player = n >= 4 && parts[n - 2] == QLatin1String("MacOS") && !parts[n - 1].isEmpty();
    const bool movie = n >= 4 && parts[n - 2] == QLatin1String("Resources") && parts[n - 1] == QLatin1String("movie.swf");
    if (!(player || movie) || parts[n - 3] != QLatin1String("Contents") ||
        !parts[n - 4].endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return chosen;
    parts.resize(n - 3);
    const QString bundle = parts.join(QLatin1Char('/'));
    return FindMacAppMovie(bundle) ? bundle : chosen;
}

std::optional<QString> ConvertProjector(const QString& source, const ConversionOptions& options,
                                        const MessageLookup& messages, const CopyProgress& progress)
{
    const FileStatus status = fileStatus(source);
    if (status.isFolder) {
        // "Game.app/" as a shell completes it names the same bundle as "Game.app".
        QString bundle = source;
        while (bundle.size() > 1 && bundle.endsWith(QLatin1Char('/')))
            bundle.chop(1);
        const QString output = ConversionOutputPath(bundle, options.destination);
        ExtractMovie(bundle, output, messages, progress);
        return output;
    }
    if (!status.isFile)
        return std::nullopt;
    const QString output = ConversionOutputPath(source, options.destination);
    // Once the source is gone the movie is the only copy: it must be on the
    // disk, name and all, before the source goes. A kept source needs no
    // flush; a power cut costs at most a conversion to run again.
    ExtractMovie(source, output, messages, progress,
                 options.deleteSource ? Durability::OnDisk : Durability::WholeOrNothing);
    if (options.deleteSource && fileStatus(output).isFile)
        (void)diskCalls().removeFile(encodeFileName(source).constData());
    return output;
}

} // namespace brindlex
