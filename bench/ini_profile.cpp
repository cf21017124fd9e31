// The INI layer at playlist scale: a 10,000-entry playlist is about 1 MB, and
// saving one is 30,000 key writes into one document followed by one save.

#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using brindlex::IniDocument;

namespace {

// 10,000 entries give 20,001 key lines plus the section header, about 1 MB.
constexpr int kEntries = 10000;

// For example, i = 7 gives "Collected movie number 7 (intro)".
QByteArray title(int i)
{
    return "Collected movie number " + QByteArray::number(i) + " (intro)";
}

QByteArray moviePath(int i)
{
    // Entries go 500 to a folder, so folders 0 to 19, and the number is padded to five digits: i =
    // 1234 gives "Collection 2\movie_01234_loop.swf".
    return "C:\\Documents and Settings\\Owner\\My Documents\\Flash\\Collection "
        + QByteArray::number(i / 500) + "\\movie_" + QByteArray::number(i).rightJustified(5, '0') + "_loop.swf";
}

QByteArray playlistFile()
{
    // Lines end in CRLF; the count comes first, then a title and a file key per entry.
    QByteArray file = "[playlist]\r\nNumberOfEntries=" + QByteArray::number(kEntries) + "\r\n";
    for (int i = 0; i < kEntries; ++i) {
        file += "SWFTitle" + QByteArray::number(i) + "=" + title(i) + "\r\n";
        file += "SWFFile" + QByteArray::number(i) + "=" + moviePath(i) + "\r\n";
    }
    return file;
}

// Keys are built before the timed loops, so those loops measure lookups rather than string
// building.
QList<QByteArray> keysOfKind(const char* kind)
{
    QList<QByteArray> keys;
    for (int i = 0; i < kEntries; ++i)
        keys.append(kind + QByteArray::number(i));
    return keys;
}

void BM_ParsePlaylist(benchmark::State& state)
{
    const QByteArray file = playlistFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(IniDocument::fromBytes(file));
    state.SetBytesProcessed(state.iterations() * file.size());
    // Reports the actual document size, so the "about 1 MB" can be checked in the output.
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_ParsePlaylist)->Unit(benchmark::kMillisecond);

void BM_ReadAllPlaylistKeys(benchmark::State& state)
{
    const IniDocument document = IniDocument::fromBytes(playlistFile());
    const QList<QByteArray> titles = keysOfKind("SWFTitle");
    const QList<QByteArray> files = keysOfKind("SWFFile");
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i) {
            benchmark::DoNotOptimize(document.readString("playlist", titles[i], {}));
            benchmark::DoNotOptimize(document.readString("playlist", files[i], {}));
        }
    }
    // Two reads per entry, 20,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kEntries);
}
BENCHMARK(BM_ReadAllPlaylistKeys)->Unit(benchmark::kMillisecond);

// What loading a playlist costs: one parse, then every key.
void BM_LoadPlaylist(benchmark::State& state)
{
    const QByteArray file = playlistFile();
    const QList<QByteArray> titles = keysOfKind("SWFTitle");
    const QList<QByteArray> files = keysOfKind("SWFFile");
    for (auto _ : state) {
        // Parsing inside the loop, unlike BM_ReadAllPlaylistKeys, makes this the sum of one parse
        // and every read.
        const IniDocument document = IniDocument::fromBytes(file);
        benchmark::DoNotOptimize(document.readString("playlist", "NumberOfEntries", {}));
        for (int i = 0; i < kEntries; ++i) {
            benchmark::DoNotOptimize(document.readString("playlist", titles[i], {}));
            benchmark::DoNotOptimize(document.readString("playlist", files[i], {}));
        }
    }
}
BENCHMARK(BM_LoadPlaylist)->Unit(benchmark::kMillisecond);

// One key from a 1 MB file, the file read and parsed for that one key.
void BM_OneShotReadFrom1MBFile(benchmark::State& state)
{
    // The file is written once before the loop; each iteration then goes through the path, reading
    // and parsing the whole file for one key.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.kvl");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(playlistFile()) < 0) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    out.close();
    // SWFFile9999 is the last key written, the one furthest into the file.
    for (auto _ : state)
        benchmark::DoNotOptimize(brindlex::IniFile::readString(path, "playlist", "SWFFile9999", {}));
}
BENCHMARK(BM_OneShotReadFrom1MBFile)->Unit(benchmark::kMillisecond);

// Saving a playlist: per row title, path and count, into a new file or over
// an old list of the same length (every write then replaces a line).
void BM_SavePlaylist(benchmark::State& state)
{
    // Arg 0 starts from empty bytes, a new file; Arg 1 starts from a parsed list with the same
    // keys.
    const bool overOldList = state.range(0) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.kvl");
    const QByteArray old = overOldList ? playlistFile() : QByteArray();
    const QList<QByteArray> titleKeys = keysOfKind("SWFTitle");
    const QList<QByteArray> fileKeys = keysOfKind("SWFFile");
    QList<QByteArray> titles, paths, counts;
    for (int i = 0; i < kEntries; ++i) {
        // Values run in reverse, so key i gets title(10000 - i) while the old list holds title(i)
        // there; only i = 5000 writes a value equal to the old one.
        titles.append(title(kEntries - i));
        paths.append(moviePath(kEntries - i));
        counts.append(QByteArray::number(i + 1));
    }
    for (auto _ : state) {
        IniDocument document = IniDocument::fromBytes(old);
        for (int i = 0; i < kEntries; ++i) {
            document.writeString("playlist", titleKeys[i], titles[i]);
            document.writeString("playlist", fileKeys[i], paths[i]);
            // The count is rewritten on every row, ending at 10000, which makes 30,000 writes per
            // save.
            document.writeString("playlist", "NumberOfEntries", counts[i]);
        }
        // A refused save stops the benchmark and reports the error rather than timing a partial
        // run.
        if (!document.save(path)) {
            state.SkipWithError("save refused");
            return;
        }
    }
    // Three writes per entry, 30,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * 3 * kEntries);
}
BENCHMARK(BM_SavePlaylist)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
