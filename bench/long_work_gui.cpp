// Long work of the real window and how long the window stays unresponsive
// meanwhile: a search of the Search page over a tree of 1,000,000 entries
// (1,000 folders of 999 files, one in ten a movie), the time to its first
// row over 100,000 entries, and the save of a 64 MiB ZWS on the Movie
// properties page.
//
//   bench_long_work_gui [--tree DIR] [benchmark flags]
//
// The trees are built once below DIR (default: a scratch folder on /dev/shm,
// or the temporary folder) and reused by later runs given the same DIR.
// Counters:
//   total_ms        from the click to the last row listed (or the save done)
//   first_row_ms    from the click to the first row in the list
//   longest_gap_ms  the longest stretch the event loop did not run, seen by a
//                   1 ms timer on the window's thread (the window's
//                   unresponsiveness; under 100 ms feels instant); the worst
//                   of the runs
//   longest_work_ms the same less the time the window's thread waited for a
//                   core meanwhile: on a loaded machine the gap is mostly that
//                   wait, which no change to the window can remove
// BENCH_GAPS=1 prints every stretch over 20 ms with what the thread did in it.
//
// The same source builds against a window whose search and save block: it
// then waits for nothing, and the gap is the whole work.

#include "BenchWindow.h"
#include "GapWatch.h"
#include "app/PropertiesPage.h"
#include "app/SearchPage.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/PreviewModule.h"
#include "swf/BodyWriter.h"
#include "platform/FileSystemName.h"
#include "ui_Main.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace brindlex;
using bench::GapWatch;

QString g_root;

// Folder f of `folders`, each with `files` entries, one in ten named *.swf.
bool makeTree(const QByteArray& root, int folders, int files)
{
    struct stat info {};
    if (::stat(root.constData(), &info) == 0)
        return true;
    const QByteArray building = root + ".building";
    if (::mkdir(building.constData(), 0755) != 0 && errno != EEXIST)
        return false;
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = building + "/folder" + QByteArray::number(f);
        ::mkdir(folder.constData(), 0755);
        for (int i = 0; i < files; ++i) {
            const QByteArray name = folder + "/file" + QByteArray::number(i) + (i % 10 == 0 ? ".swf" : ".txt");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
    }
    return ::rename(building.constData(), root.constData()) == 0;
}

template <typename Page>
bool busy(Page& page)
{
    if constexpr (requires { page.searching(); })
        return page.searching();
    else if constexpr (requires { page.saving(); })
        return page.saving();
    else
        return false;
}

// Lets the window run until the page's work is over, sleeping between
// events as a real event loop does (a loop that polls would take a core from
// the work), then until the rows are laid out and painted.
template <typename Page, typename Signal>
void waitUntilDone(Page& page, Signal finished)
{
    if constexpr (std::is_member_function_pointer_v<Signal>) {
        if (busy(page)) {
            QEventLoop loop;
            QObject::connect(&page, finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    while (busy(page))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

template <typename Page>
void waitForSearch(Page& page)
{
    if constexpr (requires { &Page::searchFinished; })
        waitUntilDone(page, &Page::searchFinished);
    else
        waitUntilDone(page, nullptr);
}

template <typename Page>
void waitForSave(Page& page)
{
    if constexpr (requires { &Page::saveFinished; })
        waitUntilDone(page, &Page::saveFinished);
    else
        waitUntilDone(page, nullptr);
}

// The lists show no pictures of movies unless BENCH_PICTURES=1: they are
// work of their own for the rows on screen, which the blocking window did not
// have, and the figures compare the search.
struct Fixture {
    bench::BenchWindow window{[](AppContext& context) {
        if (!qEnvironmentVariableIsSet("BENCH_PICTURES"))
            (void)context.settings.writeString(context.settingsKey, QStringLiteral("ShowPictures"), QStringLiteral("0"));
    }};
};
std::unique_ptr<Fixture> g_fixture;

// The window is shown and painted once before any clock starts: its first
// show is not the work's.
//
// The previews get a module that is not there, so no web engine starts: its
// start (a stretch of its own on the window's thread, the first time a
// preview is shown) is not the work measured here, and the build of the
// blocking window cannot start it offscreen. BENCH_PREVIEW=1 keeps the
// real one.
void showWindow(TfrmBrindlex& window)
{
    static PreviewModule none(QStringLiteral("/nonexistent/brindlex-preview.so"), QStringLiteral("/nonexistent"));
    if (!qEnvironmentVariableIsSet("BENCH_PREVIEW")) {
        window.ui().SwfPreview->setModule(none);
        window.ui().Swflash->setModule(none);
    }
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // The shown page's preview starts its engine after the first paint.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// With `watchGaps`, a 1 ms timer on the window's thread finds the longest
// gap; it wakes the window a thousand times a second, so the total and the
// first row are taken in runs without it.
void runSearch(benchmark::State& state, const QString& folder, bool watchGaps)
{
    TfrmBrindlex& window = *g_fixture->window.window;
    SearchPage& page = window.searchPage();
    TMovieListView& list = *window.ui().lvSearchResult;
    window.ui().pgcBrindlex->setCurrentWidget(window.ui().tsSearch);
    showWindow(window);
    double total = 0, firstRow = 0, gap = 0, work = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 first = -1;
        const QMetaObject::Connection watch =
            QObject::connect(list.rows(), &QAbstractItemModel::rowsInserted, [&] {
                if (first < 0)
                    first = clock.nsecsElapsed();
            });
        std::optional<GapWatch> gaps;
        if (watchGaps)
            gaps.emplace();
        clock.start();
        page.searchFolder(folder);
        waitForSearch(page);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        total += ms;
        if (gaps) {
            gap = std::max(gap, gaps->longestMs());
            work = std::max(work, gaps->longestWorkMs());
        }
        firstRow += double(first) / 1e6;
        QObject::disconnect(watch);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["rows"] = double(list.rowCount());
    if (watchGaps) {
        // The worst of the runs.
        state.counters["longest_gap_ms"] = gap;
        state.counters["longest_work_ms"] = work;
        return;
    }
    // Means over the runs.
    state.counters["total_ms"] = total / double(state.iterations());
    state.counters["first_row_ms"] = firstRow / double(state.iterations());
}

QString tree(benchmark::State& state, int folders, int files)
{
    const QByteArray root = encodeFileName(g_root + QStringLiteral("/tree-%1x%2").arg(folders).arg(files));
    if (!makeTree(root, folders, files)) {
        state.SkipWithError("cannot build the tree");
        return {};
    }
    return decodeFileName(root);
}

void BM_SearchPage1M(benchmark::State& state)
{
    if (const QString root = tree(state, 1000, 999); !root.isEmpty())
        runSearch(state, root, false);
}
BENCHMARK(BM_SearchPage1M)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchPage1MGaps(benchmark::State& state)
{
    if (const QString root = tree(state, 1000, 999); !root.isEmpty())
        runSearch(state, root, true);
}
BENCHMARK(BM_SearchPage1MGaps)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchPage100k(benchmark::State& state)
{
    if (const QString root = tree(state, 100, 999); !root.isEmpty())
        runSearch(state, root, false);
}
BENCHMARK(BM_SearchPage100k)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SearchPage100kGaps(benchmark::State& state)
{
    if (const QString root = tree(state, 100, 999); !root.isEmpty())
        runSearch(state, root, true);
}
BENCHMARK(BM_SearchPage100kGaps)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

QByteArray tag(quint16 code, const QByteArray& body)
{
    QByteArray out;
    const quint16 header = quint16(code << 6 | 0x3F);
    out.append(char(header & 0xFF)).append(char(header >> 8));
    for (int i = 0; i < 4; ++i)
        out.append(char((quint32(body.size()) >> (8 * i)) & 0xFF));
    return out + body;
}

// A 64 MiB movie, half of it random (as pictures and sounds are), as ZWS.
QByteArray zwsMovie()
{
    constexpr qsizetype kMovieBytes = 64 << 20;
    QByteArray body = QByteArray::fromHex("7800055F00000FA000") + QByteArray::fromHex("00180100");
    body += tag(9, QByteArray::fromHex("123456"));
    std::mt19937 random(1);
    QByteArray noise(32 << 10, Qt::Uninitialized), text;
    while (text.size() < noise.size())
        text += "function stage this.x = this.y + 1; return ";
    text.truncate(noise.size());
    while (body.size() + 8 < kMovieBytes - 2 * (noise.size() + 6) - 2) {
        for (char& c : noise)
            c = char(random());
        body += tag(87, noise) + tag(82, text);
    }
    body += QByteArray(2, '\0'); // End
    QByteArray header = "ZWS";
    header += char(13);
    const quint32 length = quint32(body.size() + 8);
    for (int i = 0; i < 4; ++i)
        header += char((length >> (8 * i)) & 0xFF);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SwfBodyWriter writer(out, header, 1u << 20);
    if (!writer.write(body.constData(), body.size()) || !writer.finish())
        return {};
    return out.data();
}

void BM_CompressedSave64MiB(benchmark::State& state)
{
    const QString path = g_root + QStringLiteral("/movie-64MiB.zws.swf");
    if (!QFile::exists(path)) {
        QFile file(path);
        const QByteArray movie = zwsMovie();
        if (movie.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(movie) != movie.size()) {
            state.SkipWithError("cannot write the movie");
            return;
        }
    }
    TfrmBrindlex& window = *g_fixture->window.window;
    PropertiesPage& page = window.propertiesPage();
    window.ui().pgcBrindlex->setCurrentWidget(window.ui().tsProperty);
    showWindow(window);
    page.openMovie(path);
    double total = 0, gap = 0, work = 0;
    int rate = 20;
    for (auto _ : state) {
        window.ui().ledFrameRate->setText(QString::number(rate++));
        GapWatch gaps;
        QElapsedTimer clock;
        clock.start();
        page.btnSavePropClick();
        waitForSave(page);
        total = double(clock.nsecsElapsed()) / 1e6;
        gap = std::max(gap, gaps.longestMs());
        work = std::max(work, gaps.longestWorkMs());
        state.SetIterationTime(total / 1e3);
        page.btnRefreshSWFClick();
    }
    state.counters["total_ms"] = total;
    state.counters["longest_gap_ms"] = gap;
    state.counters["longest_work_ms"] = work;
}
BENCHMARK(BM_CompressedSave64MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QTemporaryDir> scratch;
    if (argc >= 3 && std::strcmp(argv[1], "--tree") == 0) {
        g_root = QString::fromLocal8Bit(argv[2]);
        ::mkdir(argv[2], 0755);
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    } else {
        struct stat info {};
        scratch = std::make_unique<QTemporaryDir>(::stat("/dev/shm", &info) == 0
                                                       ? QStringLiteral("/dev/shm/bench-long-work-XXXXXX")
                                                       : QString());
        g_root = scratch->path();
    }
    return bench::runWindowBenchmarks(argc, argv, g_fixture);
}
