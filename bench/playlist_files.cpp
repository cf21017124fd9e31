// The playlist's files at 10,000 rows: saving and loading a .kvl file (one
// parse, 30,000 key writes in memory, one save), and writing the HTML page.
// The saved bytes are checked against the layout that key-by-key writes give
// a new file before anything is timed.

#include "playlist/HtmlPlaylist.h"
#include "playlist/PlaylistFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace brindlex;

namespace {

constexpr int kRows = 10000;

// Titles and paths are long and distinct, with 500 rows to a folder: row 1234 is "Collected movie
// 1234 (intro)" at Collection 2/movie_01234_loop.swf.
MovieRows rows()
{
    MovieRows out;
    for (int i = 0; i < kRows; ++i)
        out.push_back({QStringLiteral("Collected movie %1 (intro)").arg(i),
                       QStringLiteral("/home/owner/Flash/Collection %1/movie_%2_loop.swf").arg(i / 500).arg(i, 5, 10, QLatin1Char('0'))});
    return out;
}

// The layout expected of a file written key by key from empty: a [playlist] section, then each
// row's title and file keys, with NumberOfEntries placed right after the first row's pair. Every
// line ends in CRLF and the text is UTF-8. An empty list gives the section line alone.
QByteArray keyByKeyLayout(const MovieRows& list)
{
    QByteArray out = "[playlist]\r\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QByteArray n = QByteArray::number(qsizetype(i));
        out += "SWFTitle" + n + "=" + list[i].title.toUtf8() + "\r\n";
        out += "SWFFile" + n + "=" + list[i].path.toUtf8() + "\r\n";
        if (i == 0)
            out += "NumberOfEntries=" + QByteArray::number(qsizetype(list.size())) + "\r\n";
    }
    return out;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_SaveNewFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const MovieRows list = rows();
    const QString path = dir.filePath("list.kvl");
    SavePlaylistFile(path, list);
    // Checked once before timing; a mismatch aborts the whole run rather than timing wrong output.
    if (read(path) != keyByKeyLayout(list)) {
        std::fprintf(stderr, "saved bytes differ from the key-by-key layout\n");
        std::abort();
    }
    for (auto _ : state) {
        // Removing the file keeps each timed save on the new-file path, and the removal itself is
        // not timed.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        SavePlaylistFile(path, list);
    }
}

void BM_SaveOverExistingFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const MovieRows list = rows();
    const QString path = dir.filePath("list.kvl");
    // Saved once first so every timed save meets an existing file.
    SavePlaylistFile(path, list);
    for (auto _ : state)
        SavePlaylistFile(path, list);
}

void BM_Load(benchmark::State& state)
{
    QTemporaryDir dir;
    const MovieRows list = rows();
    const QString path = dir.filePath("list.kvl");
    SavePlaylistFile(path, list);
    // Loading must give back exactly the rows saved, or the run aborts.
    if (LoadPlaylistFile(path) != list)
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPlaylistFile(path));
}

void BM_LoadHugeCount(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.kvl");
    SavePlaylistFile(path, rows());
    QByteArray bytes = read(path);
    // Only the count is raised, to the largest signed 32-bit value; the keys stay at 10,000 rows,
    // so this measures loading when the count claims far more rows than the file holds.
    bytes.replace("NumberOfEntries=10000", "NumberOfEntries=2147483647");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPlaylistFile(path));
}

void BM_WriteHtmlPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const MovieRows list = rows();
    const QString path = dir.filePath(kHtmlPlaylistName);
    for (auto _ : state)
        WriteHTMLPlaylist(list, path);
    // The size of the last page written is reported as a counter.
    state.counters["bytes"] = double(read(path).size());
}

} // namespace

BENCHMARK(BM_SaveNewFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOverExistingFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHugeCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHtmlPage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
