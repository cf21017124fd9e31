/*
 * Drives the `playlist` subcommands (show, make, html, site) through runCli in a scratch folder
 * that the fixture fills with movies and .kvl playlists. It checks exit status, standard output,
 * standard error and the files left behind. The case tables use status 0 for success, 1 for a run
 * that reported a problem and 2 for wrong usage. In Commands the cases run in order and share the
 * folder, so later cases read files that earlier ones wrote. Another test passes a file name that
 * is not UTF-8 through a shell, and the last one checks the help text.
 */
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

using brindlex::test::CliOptions;
using brindlex::test::runCli;
using brindlex::test::TempDir;

namespace {

// A working folder with a movie, a tree of movies and two playlists.
class PlaylistCommandTest : public ::testing::Test {
protected:
    // Scratch folder that lives as long as the fixture; every case reads and writes inside it.
    TempDir dir;
    // Run options shared by every case: the CLI starts in the scratch folder, so relative names
    // such as two.kvl resolve there.
    CliOptions here;

    void SetUp() override
    {
        here.workingDirectory = dir.path();
        // Movie files hold only three bytes; the site test checks that its copy matches them byte
        // for byte.
        dir.write("a.swf", "FWS");
        dir.write("tree/x.swf", "FWS");
        // A file that is not a movie: making a list from tree yields only x.swf, so files like
        // this are skipped.
        dir.write("tree/note.txt", "");
        // CRLF lines, a count written as 0x2, and a backslash path with an ampersand: show must
        // list both entries, and the html page must escape the ampersand.
        dir.write("two.kvl", "[playlist]\r\nNumberOfEntries=0x2\r\nSWFTitle0=动画\r\nSWFFile0=C:\\a&b.swf\r\nSWFFile1=/b.swf\r\n");
        dir.write("gbk.kvl", "[playlist]\r\nNumberOfEntries=1\r\nSWFTitle0=\xb6\xaf\xbb\xad\r\nSWFFile0=/\xb6\xaf.swf\r\n");
        // Another section plus three entries: making over this file must keep [Player] and every
        // key it does not rewrite, as the check after the cases shows.
        dir.write("old.kvl", "[Player]\nVolume=3\n[playlist]\nNumberOfEntries=3\nSWFFile0=/o0\nSWFFile1=/o1\nSWFFile2=/o2\n");
    }
    // Absolute path of a name in the scratch folder, which is the form make writes into playlists.
    QString at(const QString& name) const { return dir.file(name); }
};

} // namespace

TEST_F(PlaylistCommandTest, Commands)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int status;
        QByteArray out;
        const char* errContains;
    };
    // make stores absolute paths, so the expected show output is built from the scratch folder's
    // path in local file-name bytes.
    const QByteArray a = QFile::encodeName(at("a.swf"));
    const QByteArray x = QFile::encodeName(at("tree/x.swf"));
    const Case cases[] = {
        {"show", {"playlist", "show", "two.kvl"}, 0, "动画\tC:\\a&b.swf\n\t/b.swf\n", ""},
        {"show --json", {"playlist", "show", "--json", "two.kvl"}, 0,
         "{\"path\":\"C:\\\\a&b.swf\",\"title\":\"动画\"}\n{\"path\":\"/b.swf\",\"title\":\"\"}\n", ""},
        {"show a file of the Windows program", {"playlist", "show", "gbk.kvl"}, 0, "动画\t/动.swf\n", ""},
        {"show a missing file: no entries", {"playlist", "show", "missing.kvl"}, 0, "", ""},
        {"make from a file and a folder", {"playlist", "make", "new.kvl", "a.swf", "tree"}, 0, "", ""},
        {"show what make wrote", {"playlist", "show", "new.kvl"}, 0, "\t" + a + "\n\t" + x + "\n", ""},
        {"make --append keeps the old entries first", {"playlist", "make", "--append", "new.kvl", "a.swf"}, 0, "", ""},
        {"show the appended list", {"playlist", "show", "new.kvl"}, 0, "\t" + a + "\n\t" + x + "\n\t" + a + "\n", ""},
        {"make over an old file keeps its other keys", {"playlist", "make", "old.kvl", "a.swf"}, 0, "", ""},
        {"show it: one entry", {"playlist", "show", "old.kvl"}, 0, "\t" + a + "\n", ""},
        {"make with a missing path still saves the rest", {"playlist", "make", "part.kvl", "nope.swf", "a.swf"}, 1, "", "nope.swf"},
        {"show the rest", {"playlist", "show", "part.kvl"}, 0, "\t" + a + "\n", ""},
        {"make into a missing folder", {"playlist", "make", "no/dir.kvl", "a.swf"}, 1, "", "Unable to write to no/dir.kvl"},
        {"html", {"playlist", "html", "two.kvl", "page.htm"}, 0, "", ""},
        {"html of an empty list writes nothing", {"playlist", "html", "missing.kvl", "empty.htm"}, 1, "", "no entries"},
        {"html into a missing folder", {"playlist", "html", "two.kvl", "no/page.htm"}, 1, "", "Cannot create file"},
        {"no subcommand", {"playlist"}, 2, "", "subcommand"},
        {"unknown subcommand", {"playlist", "sort"}, 2, "", "sort"},
        {"show without a file", {"playlist", "show"}, 2, "", "one playlist file"},
        {"make without paths", {"playlist", "make", "x.kvl"}, 2, "", "at least one"},
        {"unknown option", {"playlist", "show", "--xml", "two.kvl"}, 2, "", "xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = runCli(c.arguments, here);
        EXPECT_EQ(result.status, c.status) << result.err.constData();
        EXPECT_EQ(result.out, c.out);
        // An empty errContains is contained in any stderr, so those cases leave stderr unchecked.
        EXPECT_TRUE(result.err.contains(c.errContains)) << result.err.constData();
    }
    // old.kvl had three entries; make with a.swf sets NumberOfEntries=1, rewrites SWFFile0 and
    // appends an empty SWFTitle0 at the end, while SWFFile1, SWFFile2 and the [Player] section
    // stay as they were.
    EXPECT_EQ(TempDir::read(at("old.kvl")), QByteArray("[Player]\nVolume=3\n[playlist]\nNumberOfEntries=1\nSWFFile0=" + a
                                                       + "\nSWFFile1=/o1\nSWFFile2=/o2\nSWFTitle0=\n"));
    const QByteArray page = TempDir::read(at("page.htm"));
    // The html page links to its own absolute path.
    EXPECT_TRUE(page.contains("<a href=\"" + QFile::encodeName(at("page.htm")) + "\">here</a>"));
    EXPECT_TRUE(page.contains("&nbsp&nbsp&nbsp&nbspC:\\a&amp;b.swf<br>\r\n"));
    // The page shows the entry count of two.kvl.
    EXPECT_TRUE(page.contains("<span class=\"para\">2</span>"));
    // An empty list and a usage error must not create their output files.
    EXPECT_FALSE(QFile::exists(at("empty.htm")));
    EXPECT_FALSE(QFile::exists(at("x.kvl")));
}

// Publishing a list as a web site: each failing case must write nothing and leave foreign folders
// alone, while a list with one missing movie still publishes the others.
TEST_F(PlaylistCommandTest, Site)
{
    const QByteArray a = QFile::encodeName(at("a.swf"));
    const QByteArray x = QFile::encodeName(at("tree/x.swf"));
    // Three entries: a title full of HTML characters, a missing movie in the middle, and an entry
    // with no title.
    dir.write("site.kvl", "[playlist]\nNumberOfEntries=3\nSWFTitle0=<i>Tom & \"Jerry\"</i>\nSWFFile0=" + a
                              + "\nSWFFile1=" + QFile::encodeName(at("nope.swf")) + "\nSWFFile2=" + x + "\n");
    dir.write("gone.kvl", "[playlist]\nNumberOfEntries=1\nSWFFile0=/no/such.swf\n");
    // A plain file where the site folder should go.
    dir.write("a file", "");
    // A folder that already holds unrelated files; site must refuse it and leave it as it is.
    dir.write("taken/mine.txt", "mine");
    struct Case {
        const char* what;
        QStringList arguments;
        int status;
        const char* errContains;
    };
    const Case cases[] = {
        {"a missing movie is named and left out", {"playlist", "site", "site.kvl", "www"}, 1, "nope.swf: no such file, left out"},
        {"an empty playlist writes nothing", {"playlist", "site", "missing.kvl", "empty"}, 1, "no entries, no site written"},
        {"no movie that can be read writes nothing", {"playlist", "site", "gone.kvl", "empty"}, 1, "none of its movies"},
        {"a file", {"playlist", "site", "site.kvl", "a file"}, 1, "is not a folder"},
        {"another folder", {"playlist", "site", "site.kvl", "taken"}, 1, "holds files but no playlist site"},
        {"no folder", {"playlist", "site", "site.kvl"}, 2, "site takes a playlist file and the site's folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = runCli(c.arguments, here);
        EXPECT_EQ(result.status, c.status) << result.err.constData();
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.contains(c.errContains)) << result.err.constData();
    }
    const QByteArray page = TempDir::read(at("www/index.html"));
    EXPECT_TRUE(page.contains("<span class=\"para\">2</span>"));
    // The missing movie is left out and the rows stay numbered #1, #2. The title is HTML-escaped,
    // the untitled entry shows its file name, and movies are referenced under movies/.
    EXPECT_TRUE(page.contains("<li><a href=\"#1\" data-movie=\"movies/a.swf\">&lt;i&gt;Tom &amp; &quot;Jerry&quot;&lt;/i&gt;</a></li>\n"
                              "<li><a href=\"#2\" data-movie=\"movies/x.swf\">x.swf</a></li>\n"));
    EXPECT_EQ(TempDir::read(at("www/movies/x.swf")), "FWS");
    // The player comes from beside the program.
    EXPECT_TRUE(QFile::exists(at("www/ruffle/ruffle.js")));
    EXPECT_FALSE(QFile::exists(at("empty")));
    // taken still holds only mine.txt.
    EXPECT_EQ(TempDir::filesBelow(at("taken")).size(), 1u);

    // Run again without the missing movie: all is well.
    dir.write("site.kvl", "[playlist]\nNumberOfEntries=1\nSWFFile0=" + x + "\n");
    // www now holds a site, so site accepts the folder again and rewrites it.
    const auto again = runCli({"playlist", "site", "site.kvl", "www"}, here);
    EXPECT_EQ(again.status, 0) << again.err.constData();
    // A movie no longer in the list is removed from the site's movies folder.
    EXPECT_FALSE(QFile::exists(at("www/movies/a.swf")));
}

TEST_F(PlaylistCommandTest, MakeTakesNamesThatAreNotUtf8)
{
    // Built as raw bytes rather than a QString, so the name keeps its byte unchanged.
    const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9.swf";
    FILE* file = std::fopen(path.constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("FWS", file);
    std::fclose(file);
    const auto result = brindlex::test::runCliInShell(
        QStringLiteral("exec \"$BRINDLEX_CLI\" playlist make made.kvl \"$(printf 'caf\\351.swf')\""), here);
    EXPECT_EQ(result.status, 0) << result.err.constData();
    // The playlist must hold the name's bytes unchanged.
    EXPECT_TRUE(TempDir::read(at("made.kvl")).contains("SWFFile0=" + path));
    std::remove(path.constData());
}

TEST_F(PlaylistCommandTest, Help)
{
    const auto list = runCli({"playlist", "--help"}, here);
    // The subcommand list shows site's usage, including its --whole-folders option.
    EXPECT_TRUE(list.out.contains("site [--whole-folders] FILE.kvl DIR")) << list.out.constData();
    for (const char* sub : {"show", "make", "html", "site"}) {
        SCOPED_TRACE(sub);
        // Each subcommand answers --help on stdout with status 0.
        const auto result = runCli({"playlist", sub, "--help"}, here);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.contains("playlist")) << result.out.constData();
    }
}
