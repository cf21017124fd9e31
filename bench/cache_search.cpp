// The cache button over a big cache: 50,000 entries (half Firefox, half
// Chromium) of which 1% are movies, the file cache warm. Against it, the least
// any search by content must do: open every entry and read its first 4 KiB
// (what `head -c 4096` does over the same files in one process).

#include "browsercache/Search.h"

#include "support/CacheFixture.h"
#include "support/SwfFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// With one entry in every 100 a movie, 500 of the 50,000 are movies. Movies fall on multiples of
// 100, which are even, so every movie lands among the Firefox entries and the Chromium half holds
// only non-movie bodies.
constexpr int kEntries = 50000;

struct Fixture {
    QTemporaryDir dir;
    QString home;
    QStringList files;

    // BRINDLEX_BENCH_KEEP=1 keeps the cache for a side-by-side run of `head -c 4096`.
    Fixture()
    {
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so the
        // cache is removed on exit unless BRINDLEX_BENCH_KEEP holds a nonzero integer.
        dir.setAutoRemove(qEnvironmentVariableIntValue("BRINDLEX_BENCH_KEEP") == 0);
        home = dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(home + QLatin1Char('/') + kFirefoxEntries);
        QDir().mkpath(home + QLatin1Char('/') + kChromiumEntries);
        for (int i = 0; i < kEntries; ++i) {
            const bool movie = i % 100 == 0;
            QByteArray body;
            if (movie) {
                SwfMovie m;
                // The tag list is emptied first, so the movie holds only the tags pushed below.
                m.tags.clear();
                // Frame counts vary by entry, e.g. i = 1000 gives 1000 + 1000 % 977 = 1023 frames
                // of two tags each, and the colours vary with i and f, so no two movie bodies are
                // the same.
                for (int f = 0; f < 1000 + i % 977; ++f) {
                    m.tags.push_back(SwfTag::setBackgroundColor(quint8(i), quint8(i >> 8), quint8(f)));
                    m.tags.push_back(SwfTag::showFrame());
                }
                m.tags.push_back(SwfTag::end());
                body = makeSwf(m); // 7 to 14 KiB
            } else {
                // Sizes run from 512 to 8191 bytes, e.g. i = 1 gives 512 + 7919 % 7680 = 751 bytes
                // of 'b'.
                body = QByteArray(512 + (i * 7919) % 7680, char('a' + i % 26)); // 0.5 to 8 KiB
            }
            const QByteArray url = "http://127.0.0.1:8765/assets/" + QByteArray::number(i) + (movie ? ".swf" : ".js");
            QString path;
            QByteArray file;
            if (i % 2 == 0) {
                FirefoxEntry e;
                e.url = url;
                // Every fourth movie (i % 400 == 0, 125 of the 500) is stored gzipped with a
                // matching contentEncoding, so the search also meets compressed bodies.
                e.body = movie && i % 400 == 0 ? gzipBytes(body) : body;
                e.contentEncoding = movie && i % 400 == 0 ? "gzip" : "";
                file = makeFirefoxEntry(e);
                path = home + QLatin1Char('/') + kFirefoxEntries + QLatin1Char('/') + firefoxEntryName(firefoxKey(e));
            } else {
                ChromiumEntry e;
                e.url = url;
                e.body = body;
                file = makeChromiumEntry(e);
                path = home + QLatin1Char('/') + kChromiumEntries + QLatin1Char('/') + chromiumEntryName(e.keyPrefix + e.url);
            }
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(file);
            files.append(path);
        }
    }
};

Fixture& fixture()
{
    // A function-local static is built on first use and shared by all three benchmarks, so the
    // 50,000 files are written once per process, before any timed loop starts.
    static Fixture f;
    return f;
}

void BM_FindCachedMovies(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString rescue = f.dir.filePath(QStringLiteral("rescued"));
    MovieRows first;
    // Because the copies already exist, the timed loop measures a repeated press; found keeps the
    // last run's count for the movies counter.
    FindCachedMovies(f.home, rescue, first); // the copies exist from here on
    std::size_t found = 0;
    for (auto _ : state) {
        MovieRows rows;
        FindCachedMovies(f.home, rescue, rows);
        found = rows.size();
    }
    state.counters["movies"] = double(found);
}
BENCHMARK(BM_FindCachedMovies)->Unit(benchmark::kMillisecond);

// The first press: every movie is decoded and written out.
void BM_FindCachedMoviesFirstTime(benchmark::State& state)
{
    Fixture& f = fixture();
    int run = 0;
    for (auto _ : state) {
        MovieRows rows;
        // Each iteration rescues into a new folder (first0, first1, first2), so no copies exist
        // yet; Iterations(3) caps the run at three such folders.
        FindCachedMovies(f.home, f.dir.filePath(QStringLiteral("first%1").arg(run++)), rows);
    }
}
BENCHMARK(BM_FindCachedMoviesFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadFirst4KiBOfEveryEntry(benchmark::State& state)
{
    Fixture& f = fixture();
    // One buffer is reused for every file, and Unbuffered skips QFile's own buffering, so each
    // entry costs an open and one read of at most 4096 bytes.
    QByteArray buffer(4096, Qt::Uninitialized);
    for (auto _ : state) {
        QDirIterator firefox(f.home + QLatin1Char('/') + kFirefoxEntries, QDir::Files);
        QDirIterator chromium(f.home + QLatin1Char('/') + kChromiumEntries, QDir::Files);
        for (QDirIterator* it : {&firefox, &chromium}) {
            while (it->hasNext()) {
                QFile file(it->next());
                if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                    benchmark::DoNotOptimize(file.read(buffer.data(), buffer.size()));
            }
        }
    }
}
BENCHMARK(BM_ReadFirst4KiBOfEveryEntry)->Unit(benchmark::kMillisecond);

} // namespace

// A hand-written main stands in for BENCHMARK_MAIN so it can print the kept folder after the runs.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If the filter ran no benchmark, calling fixture() here builds the whole cache just to print
    // its path.
    if (qEnvironmentVariableIntValue("BRINDLEX_BENCH_KEEP") != 0)
        std::printf("cache kept in %s\n", qPrintable(fixture().home));
    benchmark::Shutdown();
}
