/*
 * Runs the command-line extract command on projectors built by the fixtures, then checks stdout,
 * stderr, exit status and the full set of files left on disk. The table test rebuilds the same
 * withProjectors() tree in a fresh TempDir for each case and runs extract there. It then compares
 * the tree with that start plus the case's additions, changes and deletions. Further tests cover
 * projectors of several players and Mac bundles in one call, usage errors, and names that are not
 * UTF-8 passed in through a shell.
 */
#include "support/CliRunner.h"
#include "support/MovieTree.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

using namespace brindlex::test;

namespace {

using Files = std::map<QString, QByteArray>;

// Written as bad.exe; every case that names it expects it refused as not a Flash projector and
// kept on disk.
const QByteArray kBad = fakePlayer(100);

// out/keep makes out an existing folder, used both as a --to destination and as a source that must
// be refused.
Files withProjectors()
{
    return {{"a.exe", makeWindowsProjector("movie a")},
            {"bad.exe", kBad},
            {"c.EXE", makeWindowsProjector("movie c")},
            {"out/keep", "x"}};
}

} // namespace

TEST(ExtractCommand, OutputStatusAndFilesOnDisk)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        QByteArray out;
        QByteArray err;
        Files after; // files added to or changed from withProjectors(); an empty value: deleted
        // Cases run under en_US unless they set another locale, so the expected messages are
        // English by default.
        QString locale = QStringLiteral("en_US.UTF-8");
    };
    const Files before = withProjectors();
    // Outputs are printed in argument order and a failing source does not stop later ones. A
    // destination that cannot be created deletes nothing. A repeated source fails the second time
    // because --delete-source already removed it. The NUL case gives its expected bytes an
    // explicit size of 12, since the literal holds NUL bytes.
    const Case cases[] = {
        {"beside the sources", {"a.exe", "c.EXE"}, 0, "a.swf\nc.swf\n", "",
         {{"a.swf", "movie a"}, {"c.swf", "movie c"}}},
        {"into a folder", {"--to", "out", "a.exe"}, 0, "out/a.swf\n", "", {{"out/a.swf", "movie a"}}},
        {"into a folder given with its delimiter, sources deleted",
         {"--delete-source", "--to", "out/", "a.exe", "c.EXE"}, 0, "out/a.swf\nout/c.swf\n", "",
         {{"out/a.swf", "movie a"}, {"out/c.swf", "movie c"}, {"a.exe", ""}, {"c.EXE", ""}}},
        {"a bad file in the middle does not stop the others", {"--delete-source", "a.exe", "bad.exe", "c.EXE"}, 1,
         "a.swf\nc.swf\n", "brindlex-cli: bad.exe is not a Flash projector\n",
         {{"a.swf", "movie a"}, {"c.swf", "movie c"}, {"a.exe", ""}, {"c.EXE", ""}}},
        {"the message in the locale's language", {"bad.exe"}, 1, "",
         "brindlex-cli: bad.exe 不是Flash放映文件，无法转换\n", {}, QStringLiteral("zh_CN.UTF-8")},
        {"a missing file and a folder", {"missing.exe", "out", "a.exe"}, 1, "a.swf\n",
         "brindlex-cli: Cannot open file missing.exe\nbrindlex-cli: out is not a Flash projector\n",
         {{"a.swf", "movie a"}}},
        {"a missing destination", {"--to", "nowhere", "--delete-source", "a.exe"}, 1, "",
         "brindlex-cli: Cannot create file nowhere/a.swf\n", {}},
        {"the same file twice, deleting", {"--delete-source", "a.exe", "a.exe"}, 1, "a.swf\n",
         "brindlex-cli: Cannot open file a.exe\n", {{"a.swf", "movie a"}, {"a.exe", ""}}},
        {"paths ended by NUL", {"-0", "a.exe", "c.EXE"}, 0, QByteArray("a.swf\0c.swf\0", 12), "",
         {{"a.swf", "movie a"}, {"c.swf", "movie c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's outputs and deletions out of the next.
        const TempDir dir;
        for (const auto& [name, bytes] : before)
            dir.write(name, bytes);
        CliOptions options;
        options.workingDirectory = dir.path();
        options.locale = c.locale;
        const CliResult result = runCli(QStringList{"extract"} + c.arguments, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(QString::fromUtf8(result.err), QString::fromUtf8(c.err));

        Files expected = before;
        for (const auto& [name, bytes] : c.after) {
            // An empty value removes the entry from the expected map; any other value adds or
            // replaces it.
            if (bytes.isEmpty())
                expected.erase(name);
            else
                expected[name] = bytes;
        }
        EXPECT_EQ(TempDir::filesBelow(dir.path()), expected);
    }
}

// Projectors of the other players and Mac bundles, good and bad, from one command line.
TEST(ExtractCommand, ProjectorsOfEveryPlayer)
{
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(fws);
    const QByteArray elf = tinyElf("\xC3");
    const TempDir dir;
    dir.write("game32", linux32Projector(elf, fws));
    dir.write("game64", linux64Projector(hostPlayer(), cws));
    dir.write("classic", macPefProjector(fws));
    dir.write("overrun", overrunLinuxProjector(elf, fws, true));
    dir.write("decoy", decoyOnlyPlayer(true));
    makeMacApp(dir.file("Game.app"), cws);
    // Bare.app is built with no movie, so it is a bundle that cannot yield one.
    makeMacApp(dir.file("Bare.app"), {}, false);
    const Files before = TempDir::filesBelow(dir.path());

    CliOptions options;
    options.workingDirectory = dir.path();
    const CliResult result = runCli({"extract", "--delete-source", "game32", "overrun", "game64", "decoy", "classic",
                                     "Game.app/", "Bare.app"},
                                    options);
    EXPECT_EQ(result.status, 1);
    // Outputs follow argument order with failures skipped; "Game.app/" with its trailing slash
    // still gives Game.swf beside the bundle.
    EXPECT_EQ(result.out, "game32.swf\ngame64.swf\nclassic.swf\nGame.swf\n");
    EXPECT_EQ(QString::fromUtf8(result.err), "brindlex-cli: overrun is not a Flash projector\n"
                                              "brindlex-cli: decoy is not a Flash projector\n"
                                              "brindlex-cli: Bare.app is not a Flash projector\n");
    // Only the three projectors that succeeded are removed despite --delete-source; game64's CWS
    // movie is written out still compressed, and Game.app keeps its files.
    Files expected = before;
    expected.erase("game32");
    expected.erase("game64");
    expected.erase("classic");
    expected["game32.swf"] = fws;
    expected["game64.swf"] = cws;
    expected["classic.swf"] = fws;
    expected["Game.swf"] = cws;
    EXPECT_EQ(TempDir::filesBelow(dir.path()), expected) << "the bad ones and the bundles as they were";
    // The failing bundle keeps its folders as well as its files.
    EXPECT_TRUE(QFileInfo(dir.file("Bare.app/Contents/Resources")).isDir());
}

TEST(ExtractCommand, UsageErrors)
{
    // No source, --to without a value, and an unknown option are each usage errors: status 2 and
    // nothing on stdout.
    for (const QStringList& arguments : {QStringList{"extract"}, QStringList{"extract", "--to"},
                                         QStringList{"extract", "--no-such-option", "a.exe"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.isEmpty());
    }
    const CliResult help = runCli({"extract", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("--delete-source")) << help.out.constData();
}

// Names that are not UTF-8 come from the shell as bytes and go back out as
// the same bytes: the movie is named from them, the projector deleted by them.
TEST(ExtractCommand, NamesThatAreNotUtf8)
{
    const TreeScratch scratch;
    const QByteArray movie = makeSwf({});
    // The shell globs caf* and out* expand to the raw names, and printf's octal 266 and 257 are
    // the bytes 0xB6 and 0xAF of the second file's name.
    scratch.write("caf\xe9 \xff.exe", makeWindowsProjector(movie));
    scratch.write("g\xb6\xaf", linux64Projector(hostPlayer(), movie));
    buildTree(scratch.bytes("out \xe9"), {});
    CliOptions options;
    options.workingDirectory = scratch.path();
    const CliResult result = runCliInShell(
        QStringLiteral("exec \"$BRINDLEX_CLI\" extract --delete-source -0 caf* \"$(printf 'g\\266\\257')\" --to out*"), options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, QByteArray("out \xe9/caf\xe9 \xff.swf") + '\0' + QByteArray("out \xe9/g\xb6\xaf.swf") + '\0');
    EXPECT_EQ(TreeScratch::read(scratch.bytes("out \xe9/caf\xe9 \xff.swf")), movie);
    EXPECT_EQ(TreeScratch::read(scratch.bytes("out \xe9/g\xb6\xaf.swf")), movie);
    // nullopt means the file is gone, so each projector was deleted by the bytes of its name.
    EXPECT_EQ(TreeScratch::read(scratch.bytes("caf\xe9 \xff.exe")), std::nullopt);
    EXPECT_EQ(TreeScratch::read(scratch.bytes("g\xb6\xaf")), std::nullopt);
}
