// Extracting movies from projectors: throughput for small, medium and large
// movies, and a batch of small projectors through the same call the page and
// brindlex-cli make. bench/extract_figures.sh sets the large case beside cp and
// measures peak memory.

#include "projector/ExtractMovie.h"
#include "projector/Conversion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace brindlex;

namespace {

QString noMessages(const QString& key)
{
    return key;
}

// player, movie and trailer, written in 1 MiB blocks.
void writeProjector(const QString& path, qint64 playerSize, qint64 movieSize)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create a projector");
    QByteArray block(1 << 20, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + i / 253);
    for (qint64 left = playerSize + movieSize; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
    char trailer[8];
    qToLittleEndian<quint32>(0xFA123456, trailer);
    qToLittleEndian<quint32>(quint32(movieSize), trailer + 4);
    if (file.write(trailer, 8) != 8 || !file.flush())
        throw std::runtime_error("cannot write a projector");
}

void BM_ExtractMovie(benchmark::State& state)
{
    const qint64 movieSize = state.range(0);
    QTemporaryDir dir(QStringLiteral("bench-extract-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("p.exe"));
    writeProjector(source, movieSize / 3 + 4096, movieSize);
    const QString output = dir.filePath(QStringLiteral("p.swf"));
    // Each run writes a new movie, as a first conversion does.
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
        ExtractMovie(source, output, noMessages);
    }
    state.SetBytesProcessed(state.iterations() * movieSize);
}
BENCHMARK(BM_ExtractMovie)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Arg(150 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertSmallProjectors(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir(QStringLiteral("bench-extract-XXXXXX"));
    QStringList sources;
    for (int i = 0; i < count; ++i) {
        sources.append(dir.filePath(QStringLiteral("p%1.exe").arg(i)));
        writeProjector(sources.back(), 20000, 8000);
    }
    const ConversionOptions options{dir.filePath(QStringLiteral("out")), false};
    QDir().mkpath(options.destination);
    for (auto _ : state) {
        state.PauseTiming();
        QDir(options.destination).removeRecursively();
        QDir().mkpath(options.destination);
        state.ResumeTiming();
        for (const QString& source : sources)
            benchmark::DoNotOptimize(ConvertProjector(source, options, noMessages));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ConvertSmallProjectors)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
