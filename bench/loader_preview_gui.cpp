// Figures of a loader in the preview: the time from choosing a loader to the
// first frame of the child it loads from its folder, against choosing the
// child itself; and the memory of the preview with a loader that has loaded
// 20 children, against one plain movie.
//   build/bin/bench_loader_preview_gui [--rounds N]
// Runs headless (offscreen) unless QT_QPA_PLATFORM says otherwise.

#include "controls/FlashPlayer.h"
#include "support/HeadlessWebEngine.h"
#include "support/ProgramProcess.h"
#include "support/SwfFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brindlex;
using namespace brindlex::test;

namespace {

long pssKb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    return 0;
}

double treePssMiB()
{
    long kb = 0;
    for (qint64 pid : processTree(QCoreApplication::applicationPid()))
        kb += pssKb(pid);
    return double(kb) / 1024;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A green rectangle over the stage, placed by a child; `shade` tells children apart.
QByteArray child(quint8 shade)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0, 0, 0xC0), SwfTag::filledRectangle(1, 11000, 8000, 0, shade, 0),
                  SwfTag::placeObject(1, 1), SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

QByteArray loader(int children)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(0xC0, 0, 0)};
    for (int i = 1; i <= children; ++i)
        movie.tags.push_back(SwfTag::loadMovie(QByteArray("child") + QByteArray::number(i) + ".swf",
                                               QByteArray("_level") + QByteArray::number(i)));
    movie.tags.push_back(SwfTag::showFrame());
    movie.tags.push_back(SwfTag::end());
    return makeSwf(movie);
}

// Milliseconds from setting `path` until the middle of the preview shows `colour`.
double untilShown(FlashPlayer& preview, const QString& path, const QColor& colour)
{
    preview.setMovie(FlashPlayer::kNoMovie);
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    preview.setMovie(path);
    const QPoint middle(preview.width() / 2, preview.height() / 2);
    if (!QTest::qWaitFor([&] { return preview.grab().toImage().pixelColor(middle) == colour; }, 30'000))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareHeadlessWebEngine();
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    int rounds = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at > 0 && at + 1 < args.size())
        rounds = args[at + 1].toInt();

    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("loader.swf"));
    const QString many = dir.filePath(QStringLiteral("loader20.swf"));
    write(one, loader(1));
    write(many, loader(20));
    for (int i = 1; i <= 20; ++i)
        write(dir.filePath(QStringLiteral("child%1.swf").arg(i)), child(quint8(0xC0 + i)));
    const QString first = dir.filePath(QStringLiteral("child1.swf"));

    FlashPlayer preview;
    preview.resize(233, 225);
    preview.show();
    QSignalSpy ready(&preview, &FlashPlayer::playerLoaded);
    preview.loadPlayer();
    if (!ready.wait(120'000)) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    const QColor green(0, 0xC1, 0);
    (void)untilShown(preview, first, green); // warm: the first movie compiles the player's code paths

    std::vector<double> direct;
    std::vector<double> loaded;
    for (int i = 0; i < rounds; ++i) {
        direct.push_back(untilShown(preview, first, green));
        loaded.push_back(untilShown(preview, one, green));
    }
    if (std::count(direct.begin(), direct.end(), -1.0) + std::count(loaded.begin(), loaded.end(), -1.0) > 0) {
        std::fprintf(stderr, "a movie did not show\n");
        return 1;
    }
    std::printf("choosing to the child's first frame (%d rounds, median; min-max): the child itself %.0f ms (%.0f-%.0f), "
                "through its loader %.0f ms (%.0f-%.0f)\n",
                rounds, median(direct), *std::min_element(direct.begin(), direct.end()),
                *std::max_element(direct.begin(), direct.end()), median(loaded),
                *std::min_element(loaded.begin(), loaded.end()), *std::max_element(loaded.begin(), loaded.end()));

    // Memory: one plain movie, then a loader with its 20 children in, each settled a while.
    (void)untilShown(preview, first, green);
    QTest::qWait(2000);
    const double plain = treePssMiB();
    // The topmost level is the last child's shade.
    if (untilShown(preview, many, QColor(0, 0xC0 + 20, 0)) < 0) {
        std::fprintf(stderr, "the 20 children did not show\n");
        return 1;
    }
    (void)QTest::qWaitFor([&] { return preview.fileRequests().count(MovieFileOutcome::Found) == 20; }, 30'000);
    QTest::qWait(2000);
    const double twenty = treePssMiB();
    std::printf("memory of the program and its engine processes (PSS): one plain movie %.0f MiB, "
                "a loader with %lld of 20 children found and loaded %.0f MiB\n",
                plain, (long long)preview.fileRequests().count(MovieFileOutcome::Found), twenty);
    return 0;
}
