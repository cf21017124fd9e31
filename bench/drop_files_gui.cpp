// A drop of 100,000 movies from the file manager onto the playlist: reading
// the URL list, the cursor's answer when the drag enters, and the drop itself
// (each file looked at once, the rows inserted in one step), on the real window.

#include "BenchWindow.h"
#include "app/PlaylistPage.h"
#include "controls/MovieListView.h"
#include "platform/FileUrls.h"
#include "ui_Main.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <string>

using namespace brindlex;
using namespace brindlex::bench;

namespace {

constexpr int kFiles = 100000;

struct Fixture {
    BenchWindow bench;
    QTemporaryDir files;
    QMimeData data;

    Fixture()
    {
        // The rows name 1,000 real movies, each a hundred times, as a drop of a big selection would.
        QStringList paths;
        QDir(files.path()).mkpath(QStringLiteral("Flash collection"));
        for (int i = 0; i < 1000; ++i)
            QFile(files.filePath(QStringLiteral("Flash collection/movie_%1.swf").arg(i))).open(QIODevice::WriteOnly);
        for (int i = 0; i < kFiles; ++i)
            paths << files.filePath(QStringLiteral("Flash collection/movie_%1.swf").arg(i % 1000));
        data.setData(QLatin1String(kUriListType), uriListFromPaths(paths));
        Ui::TfrmBrindlex& ui = bench.window->ui();
        ui.pgcBrindlex->setCurrentWidget(ui.tsPlaylist);
        bench.window->show();
    }

    QWidget* playlist() { return bench.window->ui().lvPlaylist->viewport(); }
};

std::unique_ptr<Fixture> g_fixture;

void BM_ReadUriList(benchmark::State& state)
{
    const QByteArray list = g_fixture->data.data(QLatin1String(kUriListType));
    for (auto _ : state)
        benchmark::DoNotOptimize(localPathsFromUriList(list));
}

void BM_DragEnters(benchmark::State& state)
{
    for (auto _ : state) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &g_fixture->data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(g_fixture->playlist(), &enter);
        if (!enter.isAccepted())
            state.SkipWithError("the drag was refused");
    }
}

void BM_Drop(benchmark::State& state)
{
    TMovieListView& list = *g_fixture->bench.window->ui().lvPlaylist;
    for (auto _ : state) {
        // As the file manager does it: the drag enters, then drops.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &g_fixture->data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(g_fixture->playlist(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &g_fixture->data, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(g_fixture->playlist(), &drop);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        list.repaint();
        state.PauseTiming();
        const int rows = list.rowCount();
        g_fixture->bench.window->playlistPage().btnNewClick();
        state.ResumeTiming();
        if (rows != kFiles) {
            state.SkipWithError(("the rows did not arrive: " + std::to_string(rows)).c_str());
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ReadUriList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragEnters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv, g_fixture);
}
