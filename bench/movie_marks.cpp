// The search page's marks (a movie's condition from a walk of its tags) for
// 10,000 rows: read afresh, through an empty index that fills, and through
// the filled index the second time. The movies are 4 to 40 KiB of pictures
// (bytes that do not compress) in zlib movies, in 100 folders.

#include "index/IndexedFacts.h"
#include "swf/Condition.h"

#include "support/SwfFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

using namespace brindlex;
using namespace brindlex::test;

constexpr int kMovies = 10000;

struct Tree {
    QTemporaryDir dir;
    QStringList paths;
    Tree()
    {
        for (int i = 0; i < kMovies; ++i) {
            SwfMovie movie;
            movie.tags.insert(movie.tags.begin(), SwfTag{21, noiseBytes(4096 * (1 + i % 10), quint32(i)), true});
            const QString folder = dir.path() + QStringLiteral("/f%1").arg(i % 100);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/m%1.swf").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(compressCws(makeSwf(movie)));
            paths << file.fileName();
        }
        // The index keeps nothing of files written in the last two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
};

Tree& tree()
{
    static Tree made;
    return made;
}

void markAll(benchmark::State& state, MovieIndex* index)
{
    int marked = 0;
    for (const QString& path : tree().paths)
        marked += readMovieCondition(index, path).has_value();
    if (index)
        index->flush();
    if (marked != kMovies)
        state.SkipWithError("a movie was not read");
}

void BM_MarksAfresh(benchmark::State& state)
{
    tree(); // made before the clock runs
    for (auto _ : state)
        markAll(state, nullptr);
}

void BM_MarksFirstTime(benchmark::State& state)
{
    const QString folder = tree().dir.path() + QStringLiteral("/first");
    const QByteArray file = QFile::encodeName(folder) + "/index.sqlite";
    for (auto _ : state) {
        // The whole folder: a write-ahead log left beside a new file would be read back into it.
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
        const auto index = MovieIndex::open(file, {});
        markAll(state, index.get());
    }
}

void BM_MarksSecondTime(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(tree().dir.path()) + "/second/index.sqlite";
    {
        const auto index = MovieIndex::open(file, {});
        markAll(state, index.get());
    }
    for (auto _ : state) {
        const auto index = MovieIndex::open(file, {});
        markAll(state, index.get());
    }
}

} // namespace

BENCHMARK(BM_MarksAfresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarksFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarksSecondTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
