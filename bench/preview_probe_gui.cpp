// Figures of the movie preview in the real window: time from entering the
// Movie properties page (the window shown and idle on the About page before)
// to the first frame of a movie opened at once or --after MS later, time to
// switch to another movie, and the memory of the program with its web engine
// processes.
//   build/bin/bench_preview_probe_gui [MOVIE_A MOVIE_B] [--switches N] [--after MS]
// Runs headless (offscreen) unless QT_QPA_PLATFORM says otherwise.

#include "GapWatch.h"
#include "app/Init.h"
#include "app/Main.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/PublishedProperties.h"
#include "platform/QtDesktopServices.h"
#include "support/HeadlessWebEngine.h"
#include "support/ProgramProcess.h"
#include "ui_Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace brindlex;

namespace {

// kB of one field of /proc/PID/smaps_rollup.
long rollup(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Seconds of CPU (user + system) one process has used.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.size() > 12 ? double(fields[11].toLong() + fields[12].toLong()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test::prepareHeadlessWebEngine();
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    installFontSubstitutes();

    QStringList movies = {QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/soundmanager2_flash9.swf"),
                          QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/soundmanager2.swf")};
    int switches = 20;
    int after = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--switches") && i + 1 < args.size())
            switches = args[++i].toInt();
        else if (args[i] == QLatin1String("--after") && i + 1 < args.size())
            after = args[++i].toInt();
        else if (i + 1 < args.size() && !args[i].startsWith(QLatin1String("--")))
            movies = {args[i], args[i + 1]}, ++i;
    }

    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    const QString store = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/brindlex-preview-probe.ini";
    AppContext context = Init({QCoreApplication::applicationFilePath(), &record, SettingsStore(store)}, publishedProperties());
    {
        TfrmBrindlex window(context, desktop);
        FlashPlayer* preview = window.ui().Swflash;
        QSignalSpy ready(preview, &FlashPlayer::playerLoaded);
        QSignalSpy loaded(preview, &FlashPlayer::movieLoaded);
        QSignalSpy failed(preview, &FlashPlayer::movieFailed);
        window.centreOnScreen();
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QTest::qWait(1000);

        // Idle on the About page, no preview shown: no engine process yet.
        const qsizetype idleProcesses = test::processTree(QCoreApplication::applicationPid()).size();

        // The user enters the page and opens a movie at once (or a moment later).
        bench::GapWatch gaps;
        QElapsedTimer clock;
        clock.start();
        double playerReady = 0;
        QObject::connect(preview, &FlashPlayer::playerLoaded, [&] { playerReady = elapsedMs(clock); });
        // From the event loop, as a click would: the window's thread comes
        // back to its loop between the steps, which the gaps then tell apart.
        QTimer::singleShot(0, &window, [&] { window.ui().pgcBrindlex->setCurrentWidget(window.ui().tsProperty); });
        QTimer::singleShot(after, &window, [&] { preview->setMovie(movies[0]); });
        if (!loaded.wait(120'000)) {
            std::fprintf(stderr, "the first movie did not show (failed: %d)\n", int(failed.size()));
            return 1;
        }
        const double firstFrame = elapsedMs(clock);
        const double longestGap = gaps.longestMs();
        const double longestWork = gaps.longestWorkMs();
        double cpu = 0;
        for (qint64 pid : test::processTree(QCoreApplication::applicationPid()))
            cpu += cpuSeconds(pid);
        if (ready.isEmpty())
            ready.wait(30'000);
        // The CPU used by then tells how much of the wait a busy machine added.
        std::printf("entering the page to the first movie's first frame, the movie chosen %d ms after entering: "
                    "%.0f ms (player ready at %.0f ms; %.1f s of CPU used by all processes since main())\n",
                    after, firstFrame, playerReady, cpu);
        std::printf("the window's thread meanwhile: longest stretch away from its event loop %.0f ms, %.0f ms of it "
                    "its own work (the rest waiting for a core); processes while idle before: %lld\n",
                    longestGap, longestWork, (long long)idleProcesses);

        std::vector<double> times;
        for (int i = 0; i < switches; ++i) {
            loaded.clear();
            clock.restart();
            preview->setMovie(movies[(i + 1) % 2]);
            if (!loaded.wait(30'000)) {
                std::fprintf(stderr, "switch %d: the movie did not show\n", i);
                return 1;
            }
            times.push_back(elapsedMs(clock));
        }
        std::sort(times.begin(), times.end());
        if (!times.empty())
            std::printf("switch to another movie (%zu switches): median %.0f ms, min %.0f ms, max %.0f ms\n",
                        times.size(), times[times.size() / 2], times.front(), times.back());

        // The page's preview has played: the memory as a user has it.
        QTest::qWait(1000);
        long pss = 0;
        long rss = 0;
        const QList<qint64> tree = test::processTree(QCoreApplication::applicationPid());
        for (qint64 pid : tree) {
            pss += rollup(pid, "Pss:");
            rss += rollup(pid, "Rss:");
        }
        std::printf("memory with the preview playing, %lld processes: PSS %.0f MiB, RSS %.0f MiB (own process PSS %.0f MiB)\n",
                    (long long)tree.size(), double(pss) / 1024, double(rss) / 1024,
                    double(rollup(QCoreApplication::applicationPid(), "Pss:")) / 1024);
    }
    context.lang->setAppReg(QString());
    context.lang.reset();
    return 0;
}
