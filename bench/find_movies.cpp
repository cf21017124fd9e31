// The movie search over a tree of 100,000 entries: 1,000 folders, 10,000
// movies and 89,000 other files (".SWF", ".swf.bak", ".txt" among them).
//
//   bench_find_movies                 builds the tree in a scratch folder, then measures
//   bench_find_movies --tree DIR      measures on DIR (built there first if it is missing)
//   bench_find_movies --make-tree DIR only builds it, for bench/find_vs_find.sh
//
// The first search warms the file system's caches; the figures are warm.

#include "collection/FindMovies.h"
#include "platform/FileSystemName.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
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

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 99;   // 1,000 folders + 99,000 files
constexpr int kMoviesPerFolder = 10;

// Folder i > 0 lives in folder (i - 1) / 10: a ten-way tree four levels deep.
QByteArray folderPath(const QByteArray& root, int index)
{
    QByteArray path = "f" + QByteArray::number(index);
    while (index > 0) {
        index = (index - 1) / 10;
        path = "f" + QByteArray::number(index) + '/' + path;
    }
    return root + '/' + path;
}

bool makeTree(const QByteArray& root)
{
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    const char* const others[] = {".txt", ".SWF", ".swf.bak", ".html", ".jpg"};
    for (int i = 0; i < kFolders; ++i) {
        const QByteArray folder = folderPath(root, i);
        if (::mkdir(folder.constData(), 0755) != 0)
            return false;
        for (int j = 0; j < kFilesPerFolder; ++j) {
            const QByteArray name = folder + "/file" + QByteArray::number(j)
                                    + (j < kMoviesPerFolder ? ".swf" : others[j % 5]);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
    }
    return true;
}

QByteArray g_tree;

void BM_FindMovies(benchmark::State& state)
{
    const QString root = decodeFileName(g_tree);
    size_t found = 0;
    for (auto _ : state) {
        MovieRows rows;
        FindMovies(root, rows);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(found);
    state.counters["entries/s"] = benchmark::Counter(double(kFolders + kFolders * kFilesPerFolder),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindMovies)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QTemporaryDir> scratch;
    if (argc >= 3 && (std::strcmp(argv[1], "--make-tree") == 0 || std::strcmp(argv[1], "--tree") == 0)) {
        g_tree = QByteArray(argv[2]);
        struct stat info {};
        if (::stat(g_tree.constData(), &info) != 0 && !makeTree(g_tree)) {
            std::fprintf(stderr, "cannot build the tree in %s\n", argv[2]);
            return 1;
        }
        if (std::strcmp(argv[1], "--make-tree") == 0)
            return 0;
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    } else {
        scratch = std::make_unique<QTemporaryDir>();
        g_tree = QFile::encodeName(scratch->filePath(QStringLiteral("tree")));
        if (!makeTree(g_tree)) {
            std::fprintf(stderr, "cannot build the tree\n");
            return 1;
        }
    }
    MovieRows warm;
    FindMovies(decodeFileName(g_tree), warm);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
