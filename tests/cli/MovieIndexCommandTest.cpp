// The movie index as users meet it: the same answers with and without it,
// and never a stale one.

#include "swf/Reader.h"
#include "support/CliRunner.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDirIterator>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace brindlex::test;

namespace {

// The index keeps nothing of a file changed in the last two seconds (its
// bytes may still be moving within the clock's tick): fixtures wait that out.
void letSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

// Real movies as npm packages ship them, each also stored in the other two
// forms, cut short, and damaged; a cut header and a text besides.
QStringList writeCollection(const TempDir& dir)
{
    QStringList written;
    QDirIterator it(QStringLiteral(BRINDLEX_NPM_MODULES), {QStringLiteral("*.swf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList movies;
    while (it.hasNext())
        movies << it.next();
    movies.sort();
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QByteArray stored = TempDir::read(movies[i]);
        QByteArray plain = brindlex::ReadUncompressedPrefix(movies[i], 1 << 30);
        plain[0] = 'F';
        QByteArray damaged = compressCws(plain);
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
        const std::pair<const char*, QByteArray> copies[] = {
            {"stored.swf", stored},     {"plain.swf", plain},          {"cws", compressCws(plain)},
            {"zws", compressZws(plain)}, {"cut.swf", stored.left(stored.size() / 2)}, {"damaged", damaged},
            {"stored-again.swf", stored},
        };
        for (const auto& [suffix, bytes] : copies)
            written << dir.write(QStringLiteral("c/%1/%2").arg(i).arg(QLatin1String(suffix)), bytes);
    }
    SwfMovie loader;
    loader.tags.insert(loader.tags.begin(), SwfTag::loadMovie("level2.swf", "_level1"));
    written << dir.write("c/loader.swf", makeSwf(loader)) << dir.write("c/loader.cws", compressCws(makeSwf(loader)))
            << dir.write("c/level2.swf", makeSwf({}))
            << dir.write("c/loader-projector.exe", makeWindowsProjector(compressCws(makeSwf(loader))));
    written << dir.write("c/header-cut.swf", "CWS\x0a\x10\0");
    written << dir.write("c/text.swf", "FWS is not a movie");
    return written;
}

CliOptions withIndex(const TempDir& dir)
{
    CliOptions options;
    options.cacheHome = dir.file("cache");
    return options;
}

void expectSame(const CliResult& a, const CliResult& b, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
}

TEST(MovieIndexCommandTest, AnswersAreTheSameWithAndWithoutTheIndexFirstAndSecondTime)
{
    TempDir dir;
    const QStringList files = writeCollection(dir);
    ASSERT_GT(files.size(), 10);
    letSettle();
    const QStringList commands[] = {
        QStringList{"info"} + files,
        QStringList{"info", "--json"} + files,
        QStringList{"info", "--csv"} + files,
        QStringList{"refs"} + files,
        QStringList{"refs", "--json"} + files,
        {"duplicates", dir.file("c")},
        {"find", "--content", dir.file("c")},
        {"find", "--content", "--projectors", dir.file("c")},
        {"duplicates", "--json", "--projectors", dir.file("c")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.mid(0, 2).join(' ').toStdString());
        const CliResult fresh = runCli(command + QStringList{"--no-index"}, withIndex(dir));
        expectSame(runCli(command, withIndex(dir)), fresh, "first run");
        expectSame(runCli(command, withIndex(dir)), fresh, "second run");
        EXPECT_FALSE(fresh.out.isEmpty());
    }
    // Every movie's facts are kept, and nothing was written by --no-index alone.
    const CliResult kept = runCli({"index", "prune"}, withIndex(dir));
    EXPECT_EQ(kept.status, 0) << kept.err.constData();
    EXPECT_TRUE(kept.out.startsWith(QStringLiteral("dropped 0; kept %1 movies in").arg(files.size()).toUtf8()))
        << kept.out.constData();

    // Files removed: their rows go once prune lists their folder again.
    ASSERT_TRUE(QDir(dir.file("c/0")).removeRecursively());
    const CliResult pruned = runCli({"index", "prune"}, withIndex(dir));
    EXPECT_TRUE(pruned.out.startsWith("dropped 7;")) << pruned.out.constData();
}

// A file written in place with its size and times put back: only the change
// time says so, and that is enough.
TEST(MovieIndexCommandTest, AFileRewrittenInPlaceWithItsTimesPutBackIsReadAgain)
{
    TempDir dir;
    SwfMovie slow, fast;
    fast.frameRate = 30 << 8;
    const QString a = dir.write("t/a.swf", makeSwf(slow));
    dir.write("t/b.swf", makeSwf(slow));
    letSettle();
    const QStringList info{"info", "--json", a};
    const QStringList duplicates{"duplicates", dir.file("t")};
    runCli(info, withIndex(dir));
    EXPECT_EQ(runCli(duplicates, withIndex(dir)).out.count('\n'), 3);

    TempDir::rewriteKeepingTimes(a, makeSwf(fast));
    const CliResult after = runCli(info, withIndex(dir));
    EXPECT_TRUE(after.out.contains("\"fps\":30")) << after.out.constData();
    expectSame(after, runCli(info + QStringList{"--no-index"}, withIndex(dir)), "info");
    EXPECT_EQ(runCli(duplicates, withIndex(dir)).out, QByteArray());
}

TEST(MovieIndexCommandTest, AMovieReplacedByAPipeIsRefusedAsWithoutTheIndex)
{
    TempDir dir;
    const QString movie = dir.write("m.swf", makeSwf({}));
    letSettle();
    const QStringList info{"info", movie};
    ASSERT_EQ(runCli(info, withIndex(dir)).status, 0);
    ASSERT_TRUE(QFile::remove(movie));
    ASSERT_EQ(::mkfifo(QFile::encodeName(movie).constData(), 0644), 0);
    const CliResult piped = runCli(info, withIndex(dir));
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(piped.out.isEmpty());
    expectSame(piped, runCli(info + QStringList{"--no-index"}, withIndex(dir)), "pipe");
}

// An index that cannot be trusted or used costs one line on standard error,
// never an answer.
TEST(MovieIndexCommandTest, AnIndexThatCannotBeUsedIsSaidOnceAndTheAnswersStand)
{
    TempDir dir;
    const QString movie = dir.write("t/m.swf", makeSwf({}));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("t")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(movie).constData(), 0644), 0);
    letSettle();
    struct Case {
        const char* what;
        std::function<void(const QString& cache)> make;
        bool asNobody;
    };
    const Case cases[] = {
        {"garbage in place of the database",
         [&](const QString& cache) { dir.write(cache.mid(dir.path().size() + 1) + "/brindlex/index.sqlite", QByteArray(5000, 'g')); },
         false},
        {"a cache folder the user cannot write",
         [](const QString& cache) { QDir().mkpath(cache); ::chmod(QFile::encodeName(cache).constData(), 0755); }, true},
        {"an index another user owns",
         [](const QString& cache) {
             QDir().mkpath(cache + "/brindlex");
             ::chmod(QFile::encodeName(cache).constData(), 0777);
             ::chmod(QFile::encodeName(cache + "/brindlex").constData(), 0777);
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliOptions options;
        options.cacheHome = dir.file(QStringLiteral("cache%1").arg(n++));
        options.asNobody = c.asNobody;
        c.make(options.cacheHome);
        CliOptions without = options;
        const CliResult fresh = runCli({"info", "--json", "--no-index", movie}, without);
        for (int run = 0; run < 2; ++run) {
            const CliResult result = runCli({"info", "--json", movie}, options);
            EXPECT_EQ(result.status, fresh.status);
            EXPECT_EQ(result.out, fresh.out);
            // One warning in the run that finds it; the garbage is set aside
            // and the next run is quiet.
            const int lines = int(result.err.count('\n'));
            EXPECT_EQ(lines, run == 0 || c.asNobody ? 1 : 0) << result.err.constData();
        }
    }
}

} // namespace
