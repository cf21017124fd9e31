// Filling the search page's result list with 100,000 rows, and painting it.

#include "controls/MovieListView.h"
#include "controls/MovieRowModel.h"
#include "collection/MovieRow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace brindlex;

// Builds count rows with an empty first field and a distinct path, grouped one hundred to a
// folder. For example, row 12345 gets folder123/movie12345.swf.
brindlex::MovieRows makeRows(int count)
{
    MovieRows rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QString(), QStringLiteral("/home/archive/collection/folder%1/movie%2.swf").arg(i / 100).arg(i)});
    return rows;
}

void BM_FillResultList(benchmark::State& state)
{
    // The rows are built once, outside the timed loop, so only clearing, appending and painting
    // are measured.
    const MovieRows rows = makeRows(int(state.range(0)));
    TMovieListView list;
    list.setHeaderHidden(true);
    list.setColumnWidth(0, 0);
    list.setColumnWidth(1, 210);
    list.resize(237, 219);
    // Showing the list lets repaint() draw its viewport; the offscreen platform set in main means
    // no display is needed.
    list.show();
    for (auto _ : state) {
        // Clearing first makes every pass fill an empty list with the full set of rows instead of
        // growing it.
        list.clear();
        list.rows()->appendRows(rows);
        // What the user waits for: the first screen of rows drawn.
        list.viewport()->repaint();
    }
    state.counters["rows"] = double(list.rowCount());
}
BENCHMARK(BM_FillResultList)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display, but keeps any
    // platform already named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
