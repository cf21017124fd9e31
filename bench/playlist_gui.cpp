// The playlist's operations on 100,000 rows, half of them selected (every
// other row: the worst case for selection ranges), each with the view's
// update: the one notice to the view and a repaint of the visible rows.
// CPU time is the whole process's, helper threads included.

#include "controls/MovieListView.h"
#include "platform/RandomSource.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brindlex;
using Change = MovieRowModel::Change;

namespace {

constexpr int kRows = 100000;

// Holds one shown view and the starting playlist. restore puts that playlist back into the view
// whenever an operation must not see the previous iteration's result.
struct Fixture {
    std::unique_ptr<TMovieListView> view;
    Playlist start;
    QTemporaryDir files;
    // 100,000 rows naming as many files, 1,000 to a folder, every tenth one missing.
    Playlist distinctFiles;
    QTemporaryDir distinctFolder;

    Fixture()
    {
        // Delete dead stats every row: let the rows name 1,000 real files.
        for (int i = 0; i < 1000; ++i)
            QFile(files.filePath(QStringLiteral("movie_%1.swf").arg(i))).open(QIODevice::WriteOnly);
        for (int i = 0; i < kRows; ++i) {
            // 7919 shares no factor with 100,000, so n takes every value below 100,000 once, in
            // scattered order: rows 0, 1, 2 get titles 0, 7919, 15838. The product stays under
            // 2^31 because 99,999 × 7919 = 791,912,081.
            const int n = (i * 7919) % kRows; // titles out of order
            start.append(QStringLiteral("Collected movie %1 (intro)").arg(n),
                         files.filePath(QStringLiteral("movie_%1.swf").arg(i % 1000)));
            start.setSelected(i, i % 2 == 0);
        }
        start.setFocused(kRows / 2);
        view = std::make_unique<TMovieListView>();
        view->setSelectionInRows();
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Shown at a fixed size, so each repaint draws the same small set of visible rows.
        view->resize(457, 161);
        view->show();
        restore();
    }

    void restore() { restore(start); }

    void restore(const Playlist& rows)
    {
        // Replaces the view's whole list through update with a Rows change, the same path the
        // operations take; the lambda reports no selection news. The repaint then draws the
        // result.
        view->update(Change::Rows, [&rows](Playlist& list) {
            list = rows;
            return SelectionNews();
        });
        view->repaint();
    }

    // Built on the first call and reused after that; an empty list marks it as not yet built. Each
    // folder is made at its first row, where i % 1000 == 0, before any file goes into it.
    const Playlist& withDistinctFiles()
    {
        if (!distinctFiles.isEmpty())
            return distinctFiles;
        for (int i = 0; i < kRows; ++i) {
            const QString folder = distinctFolder.filePath(QStringLiteral("folder %1").arg(i / 1000));
            if (i % 1000 == 0)
                QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/movie %1.swf").arg(i);
            // Rows 0, 10, 20 and so on get no file, which makes 10,000 of the 100,000 paths
            // missing.
            if (i % 10 != 0)
                QFile(path).open(QIODevice::WriteOnly);
            distinctFiles.append(QString(), path);
        }
        return distinctFiles;
    }
};

// Made on first use, gone before the application object (widgets must not outlive it).
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Resets the view to start once, so an earlier benchmark's changes do not carry over. Each
// iteration then restores it untimed if restoreEachTime is set, applies the operation through
// update with the given change kind, and repaints; the update and the repaint are both timed.
// Without restoring, each iteration works on the list the previous one left.
template <typename Operation>
void run(benchmark::State& state, Change kind, Operation operation, bool restoreEachTime)
{
    Fixture& f = fixture();
    f.restore();
    for (auto _ : state) {
        if (restoreEachTime) {
            state.PauseTiming();
            f.restore();
            state.ResumeTiming();
        }
        f.view->update(kind, [&](Playlist& list) { return operation(list); });
        f.view->repaint();
    }
    // Reports the view's row count after the last iteration, which shows what the operation left.
    state.counters["rows"] = f.view->rowCount();
}

// Shared empty news returned by the operations that produce none of their own.
const auto none = SelectionNews();

void BM_Up(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { return l.moveUp(); }, false); }
void BM_Down(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { return l.moveDown(); }, false); }
void BM_Sort(benchmark::State& s)
{
    const QCollator collation = titleCollation();
    // The collation is made outside the loop, so only sorting is timed. Restoring every time makes
    // each sort start from the scattered titles rather than an already sorted list.
    run(s, Change::Content, [&](Playlist& l) { l.sortByTitle(collation); return none; }, true);
}
// The same with ICU's collation for English, where the user's locale may be C.
void BM_SortEnglish(benchmark::State& s)
{
    QCollator collation = titleCollation();
    collation.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    run(s, Change::Content, [&](Playlist& l) { l.sortByTitle(collation); return none; }, true);
}
void BM_Reverse(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { l.reverse(); return none; }, false); }
void BM_Shuffle(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { l.shuffle(&RandomSource::drawBelow); return none; }, false); }
// These restore before each iteration, so every run starts from the half-selected start list.
void BM_Delete(benchmark::State& s) { run(s, Change::Rows, [](Playlist& l) { l.deleteSelected(); return none; }, true); }
void BM_Crop(benchmark::State& s) { run(s, Change::Rows, [](Playlist& l) { return l.crop(); }, true); }
void BM_SelectAll(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { return l.selectAll(); }, true); }
void BM_SelectNone(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { return l.selectNone(); }, true); }
void BM_InvertSelection(benchmark::State& s) { run(s, Change::Content, [](Playlist& l) { return l.invertSelection(); }, false); }
void BM_DeleteDeadAllThere(benchmark::State& s)
{
    // Not restored between iterations, because start names only files the fixture created.
    run(s, Change::Rows, [](Playlist& l) { l.deleteDead(&Playlist::fileExists); return none; }, false);
}
void BM_DeleteDeadDistinctFiles(benchmark::State& state)
{
    // Restores the distinct-file list untimed before each pass, so every timed pass starts with
    // its 10,000 missing files still listed.
    Fixture& f = fixture();
    const Playlist& rows = f.withDistinctFiles();
    for (auto _ : state) {
        state.PauseTiming();
        f.restore(rows);
        state.ResumeTiming();
        f.view->update(Change::Rows, [](Playlist& l) { l.deleteDead(&Playlist::fileExists); return none; });
        f.view->repaint();
    }
    state.counters["rows"] = f.view->rowCount();
}
void BM_New(benchmark::State& s) { run(s, Change::Rows, [](Playlist& l) { l.clear(); return none; }, true); }

// A click in the list, which goes through the view's selection commands.
void BM_ClickClearsHalfSelected(benchmark::State& state)
{
    // Restored each time so every click meets the every-other-row selection. ClearAndSelect with
    // Rows leaves row 3 as the only selected row.
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.restore();
        state.ResumeTiming();
        f.view->selectionModel()->select(f.view->rows()->index(3, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        f.view->repaint();
    }
}

} // namespace

BENCHMARK(BM_Up)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Down)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SortEnglish)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Reverse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Shuffle)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SelectNone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_InvertSelection)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DeleteDeadAllThere)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DeleteDeadDistinctFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_New)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ClickClearsHalfSelected)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    // Offscreen unless the environment already names a platform, so the view can be shown without
    // a display. The variable must be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Seeded before any benchmark runs Shuffle.
    RandomSource::seedFromClock();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Reset explicitly here, while app is still alive. Left to static destruction, the fixture
    // would be destroyed after app.
    g_fixture.reset();
    return 0;
}
