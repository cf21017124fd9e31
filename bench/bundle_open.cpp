// Opening a zipped player bundle, which unpacks it whole into a scratch
// folder: the time the window would wait if it did this on its own thread.
//   build/bin/bench_bundle_open [--benchmark_filter=...]

#include "package/GameExport.h"
#include "package/PlayerBundleOpen.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brindlex;

namespace {

// A game of one movie beside `megabytes` of data that does not pack (sounds,
// pictures), bundled with its whole folder.
QString makeBundle(const QTemporaryDir& dir, int megabytes)
{
    QDir().mkpath(dir.filePath("game"));
    // A 550 x 400 stage, one frame: the header is all the bundle needs of it.
    const QByteArray movie = QByteArray::fromHex("465753081700000078000055f000000fa000000c01004000000000");
    QFile swf(dir.filePath("game/game.swf"));
    swf.open(QIODevice::WriteOnly);
    swf.write(movie);
    swf.close();
    QFile data(dir.filePath("game/data.bin"));
    data.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < megabytes; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        data.write(chunk);
    }
    data.close();
    const QString bundle = dir.filePath(QStringLiteral("game-%1.ruf").arg(megabytes));
    ExportOptions options;
    options.wholeFolders = true;
    (void)exportGame(dir.filePath("game/game.swf"), bundle, options, {}, [](const QString& key) { return key; });
    return bundle;
}

void BM_OpenZippedBundle(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bundle = makeBundle(dir, int(state.range(0)));
    for (auto _ : state) {
        OpenedPlayerBundle opened = openPlayerBundle(bundle);
        benchmark::DoNotOptimize(opened.movie);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * (qint64(1) << 20));
}
BENCHMARK(BM_OpenZippedBundle)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
