// Figures of the pictures of movies in the real window: how many pictures a
// second the window's queue makes from movies that have none yet, and the
// memory of the program (and of all its processes, the web engine's included)
// while the queue runs.
//   build/bin/bench_thumbnail_queue_gui [--count N] [MOVIE...]
// (bench/shape_movies.py makes distinct movies that draw something.)
// The movies named (by default the real ones npm brought) are copied
// to N distinct files in a scratch folder, so every one needs drawing; the
// thumbnail cache is a scratch one too. Runs headless unless QT_QPA_PLATFORM
// says otherwise.

#include "app/Init.h"
#include "app/Main.h"
#include "app/MoviePictures.h"
#include "controls/FlashPlayer.h"
#include "controls/MovieListView.h"
#include "controls/PublishedProperties.h"
#include "controls/ThumbnailProvider.h"
#include "platform/QtDesktopServices.h"
#include "support/HeadlessWebEngine.h"
#include "support/ProgramProcess.h"
#include "ui_Main.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace brindlex;

namespace {

// One field of a /proc file, in KiB.
long kbOf(const QString& file, const QByteArray& field)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

long rssKb(qint64 pid)
{
    return kbOf(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

// The process's share of the memory it shares with others (the engine's
// processes share its library and the zygote's pages): the sum over the
// processes counts every page once, where the sum of RSS counts it in each.
long pssKb(qint64 pid)
{
    return kbOf(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test::prepareHeadlessWebEngine();
    FlashPlayer::prepareApplication();
    QTemporaryDir scratch;
    qputenv("XDG_CACHE_HOME", (scratch.path() + "/cache").toUtf8());
    QDir().mkpath(scratch.path() + "/cache");
    QApplication app(argc, argv);

    int count = 100;
    QStringList sources;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--count") && i + 1 < args.size())
            count = args[++i].toInt();
        else
            sources << args[i];
    }
    QDirIterator found(QStringLiteral(BRINDLEX_NPM_MODULES), {QStringLiteral("*.swf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    // The movies named, or else the real ones.
    const bool named = !sources.isEmpty();
    while (!named && found.hasNext())
        sources << found.next();
    if (sources.isEmpty()) {
        std::fprintf(stderr, "no movies\n");
        return 1;
    }
    std::vector<MovieRow> rows;
    for (int i = 0; i < count; ++i) {
        const QString copy = scratch.path() + QStringLiteral("/movies/m%1.swf").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(scratch.path() + "/movies");
        QFile::copy(sources[i % sources.size()], copy);
        rows.push_back({QString(), copy});
    }

    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context = Init({QCoreApplication::applicationFilePath(), &record,
                               SettingsStore(scratch.path() + "/registry.ini")},
                              publishedProperties());
    TfrmBrindlex window(context, desktop);
    window.ui().lvSearchResult->rows()->appendRows(rows);
    window.ui().pgcBrindlex->setCurrentWidget(window.ui().tsSearch);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    ThumbnailProvider& provider = window.moviePictures().provider();
    int done = 0;
    QObject::connect(&provider, &ThumbnailProvider::pictureReady, [&] { ++done; });

    const qint64 self = QCoreApplication::applicationPid();
    long peakSelf = 0;
    long peakAll = 0;
    long peakShared = 0;
    int nextReport = 0;
    QElapsedTimer clock;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        long all = 0;
        long shared = 0;
        for (qint64 pid : test::processTree(self)) {
            all += rssKb(pid);
            shared += pssKb(pid);
        }
        peakShared = std::max(peakShared, shared);
        peakSelf = std::max(peakSelf, rssKb(self));
        peakAll = std::max(peakAll, all);
        // Every 100 pictures, where the memory stands: flat, or growing with the queue.
        if (done >= nextReport) {
            std::printf("  %5d pictures at %6.1f s: program %ld MiB, with the web engine %ld MiB (PSS %ld MiB)\n",
                        done, double(clock.elapsed()) / 1000, rssKb(self) / 1024, all / 1024, shared / 1024);
            std::fflush(stdout);
            nextReport += 100;
        }
    });
    sample.start(250);
    const long before = rssKb(self);

    // As a user scrolling through the whole list asks for every row's picture.
    clock.start();
    for (const MovieRow& row : rows)
        (void)provider.icon(row.path);
    while (done < count && clock.elapsed() < 3'600'000)
        QTest::qWait(100);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sample.stop();
    std::printf("%d movies (%d pictures made) in %.1f s: %.2f pictures a second\n", count, done, seconds,
                done / seconds);
    std::printf("program: %ld MiB before the queue, %ld MiB at most while it ran; with the web engine's "
                "processes %ld MiB RSS, %ld MiB PSS at most\n",
                before / 1024, peakSelf / 1024, peakAll / 1024, peakShared / 1024);
    return done == count ? 0 : 1;
}
