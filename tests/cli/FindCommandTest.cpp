/*
 * Runs the find command on trees built by buildTree or by hand and compares its listing byte for
 * byte. joined() turns relative paths into the expected output by adding a prefix to each and
 * ending it with '\0' for -0 or '\n' otherwise. The tests cover the shared movieTreeCases table,
 * several folders searched in the order given, the current folder as default, the cache folder
 * taken from XDG_CACHE_HOME, and the --content mode that picks files by their bytes. One test
 * needs root, because it runs the search as another user.
 */
#include "support/CacheFixture.h"
#include "support/CliRunner.h"
#include "support/MovieTree.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex::test;

namespace {

QByteArray joined(const QByteArray& prefix, const std::vector<QByteArray>& relative, char terminator)
{
    QByteArray out;
    for (const QByteArray& path : relative)
        out += prefix + path + terminator;
    return out;
}

TEST(FindCommandTest, PrintsTheSearchRowsOfEveryTreeOfTheTable)
{
    for (const auto& c : movieTreeCases()) {
        SCOPED_TRACE(c.name);
        const TreeScratch dir;
        const QByteArray root = dir.bytes("root");
        buildTree(root, c.lines);
        // The table's expected rows are reordered as the walk meets them, so the comparison is
        // exact without depending on directory order.
        const std::vector<QByteArray> rows = inEnumerationOrder(root, c.rows);

        const CliResult nul = runCli({"find", "-0", dir.file("root")});
        EXPECT_EQ(nul.status, 0) << nul.err.constData();
        EXPECT_EQ(nul.out, joined(root + '/', rows, '\0'));
        EXPECT_TRUE(nul.err.isEmpty());

        // A trailing '/' on the folder gives the same paths, with no doubled slash.
        const CliResult lines = runCli({"find", dir.file("root") + '/'});
        EXPECT_EQ(lines.out, joined(root + '/', rows, '\n'));
    }
}

TEST(FindCommandTest, FoldersInTurnAMissingOneReportedAndTheRestStillSearched)
{
    TempDir dir;
    buildTree(QFile::encodeName(dir.file("one")), {"a.swf"});
    buildTree(QFile::encodeName(dir.file("two")), {"b.swf"});
    dir.write("file.swf", "x");
    const CliResult result =
        runCli({"find", dir.file("two"), dir.file("missing"), dir.file("file.swf"), dir.file("one")});
    EXPECT_EQ(result.status, 1);
    // two is searched before one because it is named first; the missing folder and the plain file
    // do not stop the search, and the run ends with status 1.
    EXPECT_EQ(result.out, QFile::encodeName(dir.file("two/b.swf") + '\n' + dir.file("one/a.swf") + '\n'));
    EXPECT_TRUE(result.err.contains(("brindlex-cli: " + dir.file("missing") + ": no such folder\n").toUtf8()))
        << result.err.constData();
    // A file given where a folder is expected gets the same no such folder message.
    EXPECT_TRUE(result.err.contains((dir.file("file.swf") + ": no such folder").toUtf8()));
}

TEST(FindCommandTest, WithoutAFolderTheCurrentOneIsSearchedAsFindDoes)
{
    TempDir dir;
    buildTree(QFile::encodeName(dir.path()), {"m.swf"});
    CliOptions options;
    options.workingDirectory = dir.path();
    const CliResult result = runCli({"find"}, options);
    EXPECT_EQ(result.status, 0);
    // Paths are relative to the working folder and start with "./".
    EXPECT_EQ(result.out, "./m.swf\n");
}

TEST(FindCommandTest, CacheSearchesTheCacheFolderAfterTheFoldersGiven)
{
    TempDir dir;
    buildTree(QFile::encodeName(dir.file("cache")), {"browser/m.swf"});
    buildTree(QFile::encodeName(dir.file("t")), {"t.swf"});
    CliOptions options;
    // XDG_CACHE_HOME points the cache at the TempDir; its movie is listed after those of t.
    options.extraEnvironment << "XDG_CACHE_HOME=" + dir.file("cache");
    const CliResult result = runCli({"find", "--cache", dir.file("t")}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, QFile::encodeName(dir.file("t/t.swf") + '\n' + dir.file("cache/browser/m.swf") + '\n'));

    // No cache folder: nothing to list, as on the search page.
    CliOptions none;
    none.extraEnvironment << "XDG_CACHE_HOME=" + dir.file("no-cache");
    const CliResult empty = runCli({"find", "--cache"}, none);
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_TRUE(empty.err.isEmpty());
}

TEST(FindCommandTest, CacheListsTheMoviesBrowsersCachedAsRescuedCopies)
{
    TempDir dir;
    buildTree(QFile::encodeName(dir.file("cache")), {"plugin/old.swf"});
    const QByteArray movie = makeSwf({});
    ChromiumEntry chromium;
    chromium.body = brotliBytes(movie);
    chromium.contentEncoding = "br";
    dir.write("cache/" + kChromiumEntries + '/' + chromiumEntryName(chromium.keyPrefix + chromium.url),
              makeChromiumEntry(chromium));
    CliOptions options;
    // XDG_DATA_HOME decides where rescued copies are written, here under data/Brindlex/Rescued.
    options.extraEnvironment << "XDG_CACHE_HOME=" + dir.file("cache") << "XDG_DATA_HOME=" + dir.file("data");
    const QString copy = dir.file("data/Brindlex/Rescued/Super Movie.swf");
    // The second run prints the same two paths, so an existing rescued copy is listed again under
    // its name and no second copy appears.
    for (int run = 0; run < 2; ++run) {
        const CliResult result = runCli({"find", "-0", "--cache"}, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, QFile::encodeName(dir.file("cache/plugin/old.swf") + '\0' + copy + '\0'));
        EXPECT_TRUE(result.err.isEmpty()) << result.err.constData();
    }
    // The copy holds the decoded movie, not the brotli body stored in the cache entry.
    EXPECT_EQ(TempDir::read(copy), movie);
}

TEST(FindCommandTest, AWrongOptionIsAUsageError)
{
    const CliResult result = runCli({"find", "--no-such-option"});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.isEmpty());
}

} // namespace

namespace {

TEST(FindCommandTest, ContentListsFilesWhoseBytesAreMoviesInTheSearchOrder)
{
    const TreeScratch dir;
    const QByteArray root = dir.bytes("root");
    buildTree(root, {"a/", "b/", "c.swf", "named.swf", "d/", "d/e/"});
    const QByteArray fws = makeSwf({});
    const auto put = [&](const QByteArray& name, const QByteArray& bytes) {
        QFile file(QString::fromUtf8(root + '/' + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put("a/movie.bin", compressCws(fws));
    put("b/noname", fws);
    // Named like a movie and starting with FWS, but only text, so --content leaves it out.
    put("c.swf", "FWS, but only text");
    put("d/e/cache.tmp", compressZws(fws));
    put("p.exe", makeWindowsProjector(fws));
    // A FIFO in the tree must neither be listed nor block the content check.
    ASSERT_EQ(::mkfifo(root + "/fifo", 0644), 0);

    std::vector<QByteArray> movies{"a/movie.bin", "b/noname", "d/e/cache.tmp"};
    const CliResult plain = runCli({"find", "--content", "-0", dir.file("root")});
    EXPECT_EQ(plain.status, 0) << plain.err.constData();
    EXPECT_EQ(plain.out, joined(root + '/', inEnumerationOrder(root, movies), '\0'));
    EXPECT_TRUE(plain.err.isEmpty());

    movies.push_back("p.exe");
    const CliResult projectors = runCli({"find", "--content", "--projectors", dir.file("root")});
    EXPECT_EQ(projectors.status, 0);
    EXPECT_EQ(projectors.out, joined(root + '/', inEnumerationOrder(root, movies), '\n'));

    // --projectors without --content is a usage error: status 2, nothing on stdout.
    const CliResult wrong = runCli({"find", "--projectors", dir.file("root")});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
}

// extract takes a bundle whatever its folders are called; the search that
// lists it for extract does too.
TEST(FindCommandTest, ContentFindsBundlesInFoldersWhoseNamesAreNotUtf8)
{
    const TreeScratch scratch;
    makeMacApp(scratch.file("plain/Game.app"), makeSwf({}));
    // The bundle is built under a plain name and then renamed with ::rename, so the folder's name
    // is raw bytes that are not UTF-8.
    ASSERT_EQ(::rename(scratch.bytes("plain").constData(), scratch.bytes("caf\xe9").constData()), 0);
    const CliResult result = runCli({"find", "--content", "--projectors", "-0", scratch.path()});
    EXPECT_EQ(result.status, 0) << result.err.constData();
    const QByteArray app = scratch.bytes("caf\xe9/Game.app");
    // The bundle itself is listed first, then the movie inside its Resources folder.
    EXPECT_EQ(result.out, app + '\0' + app + "/Contents/Resources/movie.swf" + '\0');
}

TEST(FindCommandTest, ContentReportsWhatCannotBeReadAndGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the search as another user";
    TempDir dir;
    dir.write("t/a-closed.bin", makeSwf({}));
    dir.write("t/b-open.bin", makeSwf({}));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("t/a-closed.bin")), 0), 0);
    // 0755 on the TempDir lets the other user enter it, while mode 0 keeps a-closed.bin
    // unreadable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()), 0755), 0);
    CliOptions options;
    options.asNobody = true;
    const CliResult result = runCli({"find", "--content", dir.file("t")}, options);
    EXPECT_EQ(result.status, 1);
    // The open file is still listed after the closed one is reported, and status 1 records the
    // failure.
    EXPECT_EQ(result.out, QFile::encodeName(dir.file("t/b-open.bin")) + '\n');
    EXPECT_EQ(result.err, ("brindlex-cli: Cannot open file " + dir.file("t/a-closed.bin") + '\n').toUtf8());
}

} // namespace
