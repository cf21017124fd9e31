// Movies found by content, and the same movie found saved more than once.
//
//   find tree: 100,000 entries, as bench_find_movies' tree: 1,000 folders and
//     99,000 files, of which 10,000 hold a few KiB and 1,000 of those are
//     movies (FWS, CWS, ZWS) named .bin, .dat, .tmp or nothing; a few of the
//     others begin with a movie signature and are not movies.
//   duplicates tree: 10,000 movies in 1,000 groups of 10 byte-identical files,
//     1 KiB to 256 KiB, ten groups to each declared length, in 100 folders.
//     With --recompressed, half of each group is stored in another form (FWS
//     as CWS, CWS and ZWS as FWS): still one movie, no longer the same bytes.
//     With --small, 100,000 movies of 300 bytes to 4 KiB in 10,000 groups of
//     10, in 1,000 folders.
//
//   bench_movie_content                                builds both in a scratch folder, then measures
//   bench_movie_content --make-find-tree DIR           only builds that tree, for the scripts beside this
//   bench_movie_content --make-duplicates-tree DIR [--recompressed | --small]
//
// The first run of each warms the file system's caches; the figures are warm.

#include "collection/ContentSearch.h"
#include "collection/Duplicates.h"
#include "platform/FileSystemName.h"

#include "support/SwfFixture.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace brindlex;
using namespace brindlex::test;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 99;
constexpr int kFilledPerFolder = 10; // of which the first is a movie

constexpr int kGroups = 1000;
constexpr int kCopies = 10;
constexpr int kDuplicateFolders = 100;

QByteArray folderPath(const QByteArray& root, int index)
{
    QByteArray path = "f" + QByteArray::number(index);
    while (index > 0) {
        index = (index - 1) / 10;
        path = "f" + QByteArray::number(index) + '/' + path;
    }
    return root + '/' + path;
}

bool writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// Words from a small generator: text that compresses as real movies' data does.
QByteArray filler(qsizetype size, quint32 seed)
{
    static const char* const words[] = {"frame ", "sprite ", "button ", "sound ", "shape ", "gotoAndPlay ",
                                        "stop ", "_root ", "onClipEvent ", "loadMovie "};
    QByteArray out;
    out.reserve(size + 16);
    quint32 state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        out += words[(state >> 16) % 10];
        if ((state >> 8) % 7 == 0)
            out += QByteArray::number(state % 1000);
    }
    out.truncate(size);
    return out;
}

QByteArray movieOfSize(qsizetype size, quint32 seed, quint8 version = 8)
{
    SwfMovie movie;
    movie.version = version;
    movie.tags = {SwfTag::setBackgroundColor(quint8(seed), 0x20, 0x40), SwfTag::metadata(filler(size, seed)),
                  SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

QByteArray inForm(const QByteArray& fws, int form)
{
    return form == 0 ? fws : form == 1 ? compressCws(fws) : compressZws(fws);
}

bool makeFindTree(const QByteArray& root)
{
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    const char* const movieNames[] = {".bin", ".dat", ".tmp", ""};
    const char* const otherNames[] = {".txt", ".SWF", ".swf.bak", ".html", ".jpg"};
    for (int i = 0; i < kFolders; ++i) {
        const QByteArray folder = folderPath(root, i);
        if (::mkdir(folder.constData(), 0755) != 0)
            return false;
        for (int j = 0; j < kFilesPerFolder; ++j) {
            const quint32 seed = quint32(i * kFilesPerFolder + j);
            QByteArray bytes;
            QByteArray name = folder + "/file" + QByteArray::number(j);
            if (j == 0) {
                bytes = inForm(movieOfSize(2048 + (i % 5) * 1024, seed), i % 3);
                name += movieNames[i % 4];
            } else {
                name += otherNames[j % 5];
                if (j < kFilledPerFolder) {
                    bytes = filler(2048 + (j % 4) * 1024, seed);
                    // Now and then a file that only begins like a movie.
                    if (j == 1 && i % 10 == 0)
                        bytes.replace(0, 3, i % 20 == 0 ? "FWS" : "CWS");
                }
            }
            if (!writeFile(name, bytes))
                return false;
        }
    }
    return true;
}

enum class DuplicatesTree { Identical, Recompressed, Small };

bool makeDuplicatesTree(const QByteArray& root, DuplicatesTree kind)
{
    const bool recompressed = kind == DuplicatesTree::Recompressed;
    const bool small = kind == DuplicatesTree::Small;
    const int groups = small ? kGroups * 10 : kGroups;
    const int folders = small ? kDuplicateFolders * 10 : kDuplicateFolders;
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    for (int f = 0; f < folders; ++f) {
        if (::mkdir((root + "/d" + QByteArray::number(f)).constData(), 0755) != 0)
            return false;
    }
    for (int g = 0; g < groups; ++g) {
        // A hundred sizes, ten groups to each; every tenth size beyond the first block.
        const int k = g % 100;
        const qsizetype size = small ? 300 + qsizetype(k * 37) % 3800
                                     : 1024 * qsizetype(1 + (k * 37) % 64) * (k % 10 == 0 ? 4 : 1);
        const QByteArray fws = movieOfSize(size, quint32(g));
        const int form = g % 3;
        const QByteArray stored = inForm(fws, form);
        const QByteArray other = inForm(fws, form == 0 ? 1 : 0);
        for (int c = 0; c < kCopies; ++c) {
            const QByteArray name = root + "/d" + QByteArray::number((g * kCopies + c) % folders) + "/m"
                                    + QByteArray::number(g) + '-' + QByteArray::number(c) + ".bin";
            if (!writeFile(name, recompressed && c >= kCopies / 2 ? other : stored))
                return false;
        }
    }
    return true;
}

QByteArray g_findTree;
QByteArray g_duplicatesTree;

std::vector<MovieFile> moviesBelow(const QByteArray& root)
{
    std::vector<MovieFile> files;
    FindMoviesByContent(
        decodeFileName(root), false, [&](const FoundByContent& f) { files.push_back({f.entry.path(), f.movie}); },
        [](const WalkEntry&) {});
    return files;
}

void BM_FindMoviesByContent(benchmark::State& state)
{
    size_t found = 0;
    for (auto _ : state)
        found = moviesBelow(g_findTree).size();
    state.counters["movies"] = double(found);
    state.counters["entries/s"] = benchmark::Counter(double(kFolders + kFolders * kFilesPerFolder),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GroupDuplicateMovies(benchmark::State& state)
{
    const std::vector<MovieFile> files = moviesBelow(g_duplicatesTree);
    size_t groups = 0;
    for (auto _ : state)
        groups = GroupDuplicateMovies(files).groups.size();
    state.counters["movies"] = double(files.size());
    state.counters["groups"] = double(groups);
}

} // namespace

BENCHMARK(BM_FindMoviesByContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDuplicateMovies)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--make-find-tree") == 0)
        return makeFindTree(argv[2]) ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[1], "--make-duplicates-tree") == 0) {
        const DuplicatesTree kind = argc < 4                                  ? DuplicatesTree::Identical
                                    : std::strcmp(argv[3], "--recompressed") == 0 ? DuplicatesTree::Recompressed
                                    : std::strcmp(argv[3], "--small") == 0        ? DuplicatesTree::Small
                                                                                  : DuplicatesTree::Identical;
        return makeDuplicatesTree(argv[2], kind) ? 0 : 1;
    }

    QTemporaryDir scratch;
    g_findTree = QFile::encodeName(scratch.filePath(QStringLiteral("find")));
    g_duplicatesTree = QFile::encodeName(scratch.filePath(QStringLiteral("duplicates")));
    if (!makeFindTree(g_findTree) || !makeDuplicatesTree(g_duplicatesTree, DuplicatesTree::Recompressed)) {
        std::fprintf(stderr, "cannot build the trees in %s\n", qPrintable(scratch.path()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
