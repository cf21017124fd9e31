// Movies found by content come from anywhere: any file below the folders a
// user names, a projector, a garbled stream, a bomb. The input is the file's
// bytes, written twice under two names. Beyond "no crash": what the content
// test calls a movie, the preview's reader reads the same header from, and
// two copies of one file are either one group or both left out.

#include "movie/MovieContent.h"
#include "movie/MovieDuplicates.h"
#include "platform/FileSystemName.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QString writeInput(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir::tempPath() + QStringLiteral("/movie_content_fuzz_%1_%2").arg(getpid()).arg(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
    return path;
}

// Bodies beyond this are not decoded twice per input: a bomb would time out.
constexpr quint32 kMostCompared = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString first = writeInput(QStringLiteral("a"), bytes);
    const QString second = writeInput(QStringLiteral("b"), bytes);

    const ContentProbe probe = ProbeMovieContent(encodeFileName(first), ProbeHint::RegularFile, true);
    require(probe.verdict != ContentVerdict::Unreadable);
    if (probe.verdict != ContentVerdict::Movie)
        return 0;
    const ContentMovie& movie = probe.movie;
    require(movie.version >= kMinMovieVersion && movie.version <= kMaxMovieVersion);
    require(movie.offset >= 0 && movie.offset + 8 <= bytes.size());
    require(bytes.mid(movie.offset + 3, 1)[0] == char(movie.version));
    if (!movie.inProjector) {
        const std::optional<SwfSummary> header = ParseSwfHeader(ReadUncompressedPrefix(first, kSwfHeaderMaxBytes));
        require(header.has_value());
        require(header->version == movie.version && header->fileLength == movie.declaredLength);
    }

    if (movie.declaredLength > kMostCompared)
        return 0;
    const ContentProbe again = ProbeMovieContent(encodeFileName(second), ProbeHint::RegularFile, true);
    require(again.verdict == ContentVerdict::Movie);
    const DuplicateGroups groups =
        GroupDuplicateMovies({{encodeFileName(first), movie}, {encodeFileName(second), again.movie}});
    const bool grouped = groups.groups.size() == 1 && groups.skipped.empty();
    const bool bothLeftOut = groups.groups.empty() && groups.skipped.size() == 2
                             && groups.skipped[0].problem == CompareProblem::Damaged
                             && groups.skipped[1].problem == CompareProblem::Damaged;
    require(grouped || bothLeftOut);
    return 0;
}
