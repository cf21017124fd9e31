#include "projector/Trailer.h"

#include "projector/Layouts.h"

#include <QIODevice>
#include <QtEndian>

namespace brindlex {

LocatedMovie ParseWindowsTrailer(QByteArrayView last8, qint64 fileSize)
{
    if (last8.size() < kProjectorTrailerSize || fileSize < kProjectorTrailerSize)
        return LocatedMovie::notFound(LocateFailure::NotProjector);
    const quint32 signature = qFromLittleEndian<quint32>(last8.data());
    const quint32 length = qFromLittleEndian<quint32>(last8.data() + 4);
    if (signature != kProjectorSignature)
        return LocatedMovie::notFound(LocateFailure::NotProjector);
    // A trailer without a movie would give an empty output and could cost the
    // user the source when deleting after conversion: treat it as no projector.
    if (length == 0)
        return LocatedMovie::notFound(LocateFailure::NotProjector);
    const qint64 movieEnd = fileSize - kProjectorTrailerSize;
    if (qint64(length) > movieEnd)
        return LocatedMovie::notFound(LocateFailure::StreamRead);
    return LocatedMovie::found({movieEnd - qint64(length), qint64(length)});
}

LocatedMovie LocateWindowsTrailer(QIODevice& source, qint64 size)
{
    if (size < kProjectorTrailerSize)
        return LocatedMovie::notFound(LocateFailure::NotProjector);
    char last8[kProjectorTrailerSize];
    if (!source.seek(size - kProjectorTrailerSize) || source.read(last8, kProjectorTrailerSize) != kProjectorTrailerSize)
        return LocatedMovie::notFound(LocateFailure::StreamRead);
    return ParseWindowsTrailer(QByteArrayView(last8, kProjectorTrailerSize), size);
}

LocatedMovie LocateProjectorMovie(QIODevice& source, qint64 size)
{
    // The Windows trailer first: other tools write it on Linux and Mac players
    // too. The other layouts either find a movie that passes all their checks
    // or say nothing, so each of them can only turn "no projector" into a find.
    const LocatedMovie windows = LocateWindowsTrailer(source, size);
    if (windows.span || windows.failure != LocateFailure::NotProjector)
        return windows;
    for (const auto find : {FindLinuxProjectorMovie, FindMacPefProjectorMovie}) {
        if (const std::optional<MovieSpan> span = find(source, size))
            return LocatedMovie::found(*span);
    }
    return windows;
}

} // namespace brindlex
