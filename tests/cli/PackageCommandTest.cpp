#include "support/CliRunner.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex::test;

namespace {

// A red shape on green, where the pictures can show it.
QByteArray loaderMovie(const std::vector<QByteArray>& names)
{
    return code::loaderMovie(names, {SwfTag::setBackgroundColor(0x20, 0x80, 0x20),
                                     SwfTag::solidRectangle(1, 0, 0, 4000, 3000, 0xFF, 0, 0), SwfTag::placeObject(1, 1)});
}

// Unpacks a zip with Python's zipfile, as an archive's curator would.
QString unzipped(const QString& zip, const QString& into)
{
    QProcess python;
    python.start("python3", {"-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])", zip, into});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return into;
}

} // namespace

TEST(PackageCommand, BundleReportsWhatWasPackedMissingAndRefused)
{
    const TempDir dir;
    const QString loader = dir.write("game/loader.swf", loaderMovie({"child.swf", "gone.swf", "../secret.txt"}));
    dir.write("game/child.swf", loaderMovie({}));
    dir.write("secret.txt", "private");
    const CliResult result = runCli({"bundle", "-o", dir.file("out/loader.ruf"), loader});
    EXPECT_EQ(result.status, 1) << "no folder out/ to write into";
    EXPECT_TRUE(result.err.contains("Cannot create file")) << result.err.constData();

    const CliResult packed = runCli({"bundle", "-o", dir.file("loader.ruf"), loader});
    EXPECT_EQ(packed.status, 0) << packed.err.constData();
    const QList<QByteArray> lines = packed.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << packed.out.constData();
    EXPECT_EQ(lines[0], "packed\t2 files\t" + dir.file("loader.ruf").toUtf8());
    EXPECT_EQ(lines[1], "missing\tgone.swf");
    EXPECT_TRUE(lines[2].startsWith("refused\t../secret.txt\t")) << lines[2].constData();
    EXPECT_TRUE(QFile::exists(dir.file("loader.ruf")));
}

TEST(PackageCommand, SeveralMoviesGoIntoOneFolderAPackageEach)
{
    const TempDir dir;
    const QString a = dir.write("one/game.swf", loaderMovie({}));
    const QString b = dir.write("two/game.swf", loaderMovie({}));
    const QString notMovie = dir.write("three/notes.swf", "not a movie");
    const CliResult result = runCli({"bundle", "-o", dir.file("packages"), a, notMovie, b});
    EXPECT_EQ(result.status, 1) << "one of them is no movie";
    EXPECT_TRUE(result.err.contains("notes.swf")) << result.err.constData();
    EXPECT_EQ(QDir(dir.file("packages")).entryList(QDir::Files), (QStringList{"game (2).ruf", "game.ruf"}));
}

// A pipe named like a movie is named as one, as info names it, and neither
// blocks the command nor leaves a package.
TEST(PackageCommand, APipeNamedLikeAMovieIsNamedAsAPipe)
{
    const TempDir dir;
    const QString pipe = dir.file("pipe.swf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const char* command : {"bundle", "curate"}) {
        SCOPED_TRACE(command);
        const CliResult result = runCli({command, "-o", dir.file("out.zip"), pipe});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.contains("is a pipe (FIFO), not an ordinary file")) << result.err.constData();
        EXPECT_FALSE(QFile::exists(dir.file("out.zip")));
    }
}

// The curation a curator unpacks: a valid meta.yaml (read back in the core's
// tests), the launch file under its host, and two real pictures of the stage.
TEST(PackageCommand, CurationHoldsTheLaunchFileUnderItsHostAndTwoPictures)
{
    const TempDir dir;
    const QString start = dir.write("dump/games.example.org/arcade/start.swf", loaderMovie({"level2.swf"}));
    dir.write("dump/games.example.org/arcade/level2.swf", loaderMovie({}));
    CliOptions options;
    options.extraEnvironment = {"QTWEBENGINE_DISABLE_SANDBOX=1"};
    const CliResult result = runCli({"curate", "-o", dir.file("start.zip"), start}, options);
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_FALSE(result.out.contains("no pictures")) << result.out.constData();
    const QString root = unzipped(dir.file("start.zip"), dir.file("unpacked"));
    EXPECT_TRUE(QFile::exists(root + "/content/games.example.org/arcade/start.swf"));
    EXPECT_TRUE(QFile::exists(root + "/content/games.example.org/arcade/level2.swf"));
    for (const char* name : {"logo.png", "ss.png"}) {
        SCOPED_TRACE(name);
        const QImage picture(root + "/" + name);
        ASSERT_FALSE(picture.isNull());
        // The stage at its own size (550 x 400), not an icon; the red shape shows.
        EXPECT_EQ(picture.size(), QSize(550, 400));
        EXPECT_EQ(picture.pixelColor(50, 50), QColor(0xFF, 0, 0));
    }
}

// A movie in a folder whose name is not UTF-8 gets its pictures too: the
// thumbnailer is given the very file, not a name re-encoded on the way.
TEST(PackageCommand, ACurationOfAMovieInAFolderNamedInOtherBytesHasItsPictures)
{
    const TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\xB6\xAF";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    {
        const QByteArray bytes = loaderMovie({});
        FILE* file = std::fopen((folder + "/start.swf").constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    }
    CliOptions options;
    options.extraEnvironment = {"QTWEBENGINE_DISABLE_SANDBOX=1"};
    const CliResult result = runCliInShell(
        QStringLiteral("cd '%1' && \"$BRINDLEX_CLI\" curate -o '%1/start.zip' \"$(printf '\\266\\257')/start.swf\"").arg(dir.path()),
        options);
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_FALSE(result.out.contains("no pictures")) << result.out.constData();
    const QString root = unzipped(dir.file("start.zip"), dir.file("unpacked"));
    EXPECT_FALSE(QImage(root + "/ss.png").isNull());
    ::unlink((folder + "/start.swf").constData());
    ::rmdir(folder.constData());
}
