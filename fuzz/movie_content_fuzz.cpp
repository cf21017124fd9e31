// Movies found by content come from anywhere: any file below the folders a
// user names, a projector, a garbled stream, a bomb. The input is the file's
// bytes, written twice under two names, and once more with a byte after it.
// Beyond "no crash": what the content test calls a movie, the preview's
// reader reads the same header from, two copies of one file are one group,
// and a third file in another form that is still a movie of that header is
// decoded beside them: the copies are then either grouped with it, grouped
// without it, or both left out as damaged.

#include "collection/ContentSearch.h"
#include "collection/Duplicates.h"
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
    std::vector<MovieFile> files{{encodeFileName(first), movie}, {encodeFileName(second), again.movie}};
    // Copies alone are one group without a decode.
    const DuplicateGroups copies = GroupDuplicateMovies(files);
    require(copies.groups == std::vector<std::vector<qsizetype>>{{0, 1}} && copies.skipped.empty());

    const QString third = writeInput(QStringLiteral("c"), bytes + '\0');
    const ContentProbe longer = ProbeMovieContent(encodeFileName(third), ProbeHint::RegularFile, true);
    if (longer.verdict != ContentVerdict::Movie || longer.movie.version != movie.version
        || longer.movie.declaredLength != movie.declaredLength)
        return 0;
    files.push_back({encodeFileName(third), longer.movie});
    const DuplicateGroups groups = GroupDuplicateMovies(files);
    const auto copiesIn = [&](const std::vector<qsizetype>& group) {
        return group.size() >= 2 && group[0] == 0 && group[1] == 1;
    };
    const bool grouped = !groups.groups.empty() && copiesIn(groups.groups.front());
    const bool bothLeftOut = groups.groups.empty() && groups.skipped.size() >= 2
                             && groups.skipped[0].index == 0 && groups.skipped[1].index == 1
                             && groups.skipped[0].problem == CompareProblem::Damaged
                             && groups.skipped[1].problem == CompareProblem::Damaged;
    require(grouped || bothLeftOut);
    // An uncompressed movie ignores what follows it.
    if (movie.compression == SwfCompression::None && !movie.inProjector)
        require(groups.groups == std::vector<std::vector<qsizetype>>{{0, 1, 2}});
    return 0;
}
