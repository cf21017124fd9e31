/*
 * Tests the HTML playlist page: its exact bytes for given rows, how paths are escaped and encoded
 * in GB18030, how a write replaces an old page or leaves it untouched when refused, and where the
 * page is placed. headFor rebuilds the fixed head so each test can compare the whole page byte for
 * byte. Each row then adds one line, and a fixed tail closes the page. Refusals are checked
 * through the error text that errorOf catches.
 */
#include "playlist/HtmlPlaylist.h"

#include "platform/AppError.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::errorOf;
using brindlex::test::TempDir;

namespace {

// The row count and the page's own path are spliced into the fixed head exactly as they appear in
// the output. The head ends with the CRLF that starts the list of rows.
QByteArray headFor(const char* count, const char* pagePath)
{
    return QByteArray("<html><head><title>Pavanor HTML Playlist</title>"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                      "<style type=\"text/css\"><!-- p { font-family: \"Tahoma\"; font-size: 10pt}.para { color: #FF9900}--></style></head>"
                      "<body bgcolor=\"#000000\" text=\"#FFFFFF\" link=\"#FF9900\" vlink=\"#FF0000\" alink=\"#FF9900\">"
                      "<h1><font face=\"Times New Roman\" color=\"#0099FF\">Pavanor HTML Playlist</font></h1>"
                      "<p><span class=\"para\">")
        + count + "</span> flash movie(s) in playlist. Right-click<a href=\"" + pagePath
        + "\">here</a>to save HTML playlist.</p>"
          "<hr noshade><h4 class=\"para\"><font face=\"Arial\">Playlist files:</font></h4><p>\r\n";
}

} // namespace

TEST(HtmlPlaylist, OneRowGivesThreeLines)
{
    const QByteArray page = HtmlPlaylistBytes({{"a title", "D:\\a.swf"}}, "C:\\App\\playlist.htm");
    EXPECT_EQ(page, headFor("1", "C:\\App\\playlist.htm") + "&nbsp&nbsp&nbsp&nbspD:\\a.swf<br>\r\n</p></body></html>\r\n");
}

TEST(HtmlPlaylist, RowsInOrderTitlesLeftOut)
{
    MovieRows rows;
    QByteArray lines;
    for (int i = 0; i < 10; ++i) {
        rows.push_back({QString::number(i), QStringLiteral("/m/%1.swf").arg(9 - i)});
        // Paths count down as rows are added, so the expected lines show that the page keeps row
        // order rather than sorting it.
        lines += "&nbsp&nbsp&nbsp&nbsp/m/" + QByteArray::number(9 - i) + ".swf<br>\r\n";
    }
    const QByteArray page = HtmlPlaylistBytes(rows, "/app/playlist.htm");
    EXPECT_EQ(page, headFor("10", "/app/playlist.htm") + lines + "</p></body></html>\r\n");
    // One CRLF after the head, one for each of the 10 rows and one after the closing tags make 12.
    EXPECT_EQ(page.count("\r\n"), 12);
    for (MovieRow& row : rows)
        row.title.clear();
    // With every title cleared the page is byte for byte the same, so titles never reach it.
    EXPECT_EQ(HtmlPlaylistBytes(rows, "/app/playlist.htm"), page);
}

TEST(HtmlPlaylist, PathsAreEscapedAndWrittenInGb18030)
{
    const QByteArray page = HtmlPlaylistBytes({{"", QStringLiteral("/a&b/<i>\"x\".swf")}, {"", QStringLiteral("/动画/😀.swf")}},
                                              QStringLiteral("/my ##\"#\"/playlist.htm"));
    // The page's own path is escaped too: each double quote becomes &quot;, while blanks and # are
    // written as they are.
    EXPECT_EQ(page, headFor("2", "/my ##&quot;#&quot;/playlist.htm")
                        + "&nbsp&nbsp&nbsp&nbsp/a&amp;b/&lt;i&gt;&quot;x&quot;.swf<br>\r\n"
                          "&nbsp&nbsp&nbsp&nbsp/\xb6\xaf\xbb\xad/\x94\x39\xfc\x36.swf<br>\r\n"
                          "</p></body></html>\r\n");
    QStringDecoder gb("GB18030");
    // Decoding the page back as GB18030 restores the non-ASCII path, including the character
    // outside the basic plane.
    EXPECT_TRUE(QString(gb(page)).contains(QStringLiteral("/动画/😀.swf")));
}

TEST(HtmlPlaylist, WriteReplacesTheOldPageWhole)
{
    TempDir dir;
    // The old page of 100000 bytes is far longer than the new one, so any leftover tail would show
    // in the comparison.
    const QString page = dir.write("playlist.htm", QByteArray(100000, 'x'));
    WriteHTMLPlaylist({{"", "/a.swf"}}, page);
    EXPECT_EQ(TempDir::read(page), HtmlPlaylistBytes({{"", "/a.swf"}}, page));
}

TEST(HtmlPlaylist, RefusedWritesKeepTheOldPage)
{
    TempDir dir;
    const MovieRows rows{{"", "/a.swf"}};
    const QByteArray old = "old page";

    const QString readOnlyPage = dir.write("ro/playlist.htm", old);
    QFile::setPermissions(readOnlyPage, QFileDevice::ReadOwner);
    // Each refusal below reports the same text and leaves the old bytes in place.
    EXPECT_EQ(errorOf([&] { WriteHTMLPlaylist(rows, readOnlyPage); }), "Cannot create file " + readOnlyPage);
    EXPECT_EQ(TempDir::read(readOnlyPage), old);

    const QString inReadOnlyFolder = dir.write("rofolder/playlist.htm", old);
    QFile::setPermissions(dir.file("rofolder"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(errorOf([&] { WriteHTMLPlaylist(rows, inReadOnlyFolder); }), "Cannot create file " + inReadOnlyFolder);
    EXPECT_EQ(TempDir::read(inReadOnlyFolder), old);
    QFile::setPermissions(dir.file("rofolder"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString noFolder = dir.file("missing/playlist.htm");
    EXPECT_EQ(errorOf([&] { WriteHTMLPlaylist(rows, noFolder); }), "Cannot create file " + noFolder);

    const QString fullDisk = dir.write("full/playlist.htm", old);
    MovieRows many(5000, MovieRow{"", "/a/rather/long/path/of/a/movie.swf"});
    {
        // While this limit of 8 KiB holds, 5000 rows of a long path need far more than it allows,
        // so the write fails partway.
        const test::WriteLimit limit(8 * 1024);
        EXPECT_EQ(errorOf([&] { WriteHTMLPlaylist(many, fullDisk); }), "Stream write error");
    }
    EXPECT_EQ(TempDir::read(fullDisk), old);
    // Only the page remains in the folder, so the failed write left no partial file beside it.
    EXPECT_EQ(QDir(dir.file("full")).entryList(QDir::Files), QStringList{"playlist.htm"});
}

// The page goes beside the program in a build tree; an installed program's
// page goes to the user's data folder.
TEST(HtmlPlaylist, PageInTheProgramsOwnFolderElseInTheUsersDataFolder)
{
    struct Case {
        const char* name;
        bool ownFolder;       // language files beside the program
        bool readOnlyProgram; // the program's folder refuses writes
        // True when the page is expected beside the program, false when it is expected in the data
        // folder.
        bool inProgramFolder;
    };
    const Case cases[] = {
        {"build tree", true, false, true},
        {"read-only unpacked folder", true, true, false},
        {"installed, even where the folder takes writes (root)", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString bin = dir.file("bin/");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (c.ownFolder)
            ASSERT_TRUE(QDir().mkpath(bin + "language"));
        if (c.readOnlyProgram)
            QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString data = dir.file("data/Brindlex/");

        const QString page = HtmlPlaylistPath(bin, data);
        EXPECT_EQ(page, (c.inProgramFolder ? bin : data) + "playlist.htm");
        EXPECT_EQ(QDir(data).exists(), !c.inProgramFolder) << "the data folder is made when it is used";
        WriteHTMLPlaylist({{"", "/m/a.swf"}}, page);
        EXPECT_EQ(TempDir::read(page), HtmlPlaylistBytes({{"", "/m/a.swf"}}, page));
        // Write permission is given back so TempDir can remove the folder when the case ends.
        QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(HtmlPlaylist, ADataFolderThatCannotBeMadeIsReportedWhenThePageIsWritten)
{
    TempDir dir;
    dir.write("data", "a file where the folder should be");
    // A file named data stands where the data folder would be made, yet the path is still
    // returned. The failure only surfaces when the page is written.
    const QString page = HtmlPlaylistPath(dir.file("bin/"), dir.file("data/Brindlex/"));
    EXPECT_EQ(page, dir.file("data/Brindlex/playlist.htm"));
    EXPECT_EQ(errorOf([&] { WriteHTMLPlaylist({{"", "/m/a.swf"}}, page); }), "Cannot create file " + page);
    // The file in the way is left untouched by the failed write.
    EXPECT_EQ(TempDir::read(dir.file("data")), "a file where the folder should be");
}
