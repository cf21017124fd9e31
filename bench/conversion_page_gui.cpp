// The EXE2SWF page's batch on the real window: a queue of 1,000 small
// projectors converted through btnEXE2SWFClick, repaints included. The same
// batch without the page is BM_ConvertSmallProjectors in bench_extract_movie.

#include "BenchWindow.h"
#include "app/ConversionPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brindlex;

namespace {

// The window is shown, so the batch pays for its repaints too.
struct Fixture : bench::BenchWindow {
    Fixture() { window->show(); }
};

// Filled by runWindowBenchmarks only after the QApplication exists, and reset before that
// application goes away.
std::unique_ptr<Fixture> g_fixture;

QByteArray smallProjector()
{
    // Same layout writeProjector in bench_extract_movie writes: 28,000 body bytes, then a trailer
    // whose second word is the movie size, 8,000, leaving 20,000 bytes of player.
    QByteArray bytes(28000, 'p');
    char trailer[8];
    qToLittleEndian<quint32>(0xFA123456, trailer);
    qToLittleEndian<quint32>(8000, trailer + 4);
    return bytes + QByteArray(trailer, 8);
}

void BM_PageBatchOfSmallProjectors(benchmark::State& state)
{
    Fixture& f = *g_fixture;
    const int count = int(state.range(0));
    const QString in = f.dir.filePath(QStringLiteral("in"));
    const QString out = f.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    const QByteArray bytes = smallProjector();
    QStringList sources;
    for (int i = 0; i < count; ++i) {
        sources.append(in + QStringLiteral("/p%1.exe").arg(i));
        QFile file(sources.back());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("cannot write the projectors");
    }
    // The destination is set once through the line edit found by object name, as a user would type
    // it.
    f.window->findChild<QLineEdit*>(QStringLiteral("ledConvDest"))->setText(out);
    for (auto _ : state) {
        f.window->conversionPage().appendToQueue(sources);
        f.window->conversionPage().btnEXE2SWFClick();
    }
    // Counting count items per iteration makes the rate one per projector, e.g. 1,000 per click.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PageBatchOfSmallProjectors)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runWindowBenchmarks(argc, argv, g_fixture);
}
