/*
 * Tests the drag-and-drop path helpers. localPathsFromUriList reads text/uri-list bytes into local
 * paths and drops every line that is not a local absolute file URL. uriListFromPaths writes paths
 * as such a list, and localPathsOf reads paths from QMimeData. Names whose bytes are not UTF-8
 * travel as their own percent-escaped bytes and come back through decodeFileName, so a drag out
 * and back keeps every path exactly.
 */
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"

#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// One row: raw uri-list bytes and the paths expected from them, in order.
struct UriCase {
    const char* name;
    QByteArray uriList;
    QStringList paths;
};

} // namespace

// What file managers and browsers put on a drag, line by line.
TEST(FileUrls, LocalPathsFromUriList)
{
    // The expected path for an escaped non-UTF-8 byte is decodeFileName of the raw bytes, the same
    // form the rest of the program uses for such names.
    const QString notUtf8 = decodeFileName(QByteArray("/m/caf\xE9.swf"));
    // These file URLs are accepted: an empty host, localhost in any letter case, this machine's
    // host name, a single slash, and a scheme in capitals. Lines may end in CRLF or LF, blanks
    // around a URL are dropped, and '#' lines and empty lines are skipped. Every other line is
    // dropped on its own without losing good lines beside it: other schemes or hosts, relative
    // paths, broken escapes, an escaped zero byte, and a query or fragment.
    const UriCase cases[] = {
        {"plain", "file:///m/a.swf\r\n", {"/m/a.swf"}},
        {"several in order", "file:///m/b.swf\r\nfile:///m/a.swf\r\n", {"/m/b.swf", "/m/a.swf"}},
        {"no line end, bare LF, blanks", "  file:///m/a.swf \nfile:///m/b.swf", {"/m/a.swf", "/m/b.swf"}},
        {"comments and empty lines", "# from the file manager\r\n\r\nfile:///m/a.swf\r\n", {"/m/a.swf"}},
        {"escaped UTF-8", "file:///m/%E4%B8%AD%20x.swf\r\n", {QString::fromUtf8("/m/中 x.swf")}},
        {"escaped bytes that are not UTF-8", "file:///m/caf%E9.swf\r\n", {notUtf8}},
        {"escaped # and ?", "file:///m/a%23b%3F.swf\r\n", {"/m/a#b?.swf"}},
        {"this host", "file://localhost/m/a.swf\r\nfile://LOCALHOST/m/b.swf\r\n", {"/m/a.swf", "/m/b.swf"}},
        {"this host by name", "file://" + QSysInfo::machineHostName().toUtf8() + "/m/a.swf", {"/m/a.swf"}},
        {"one slash", "file:/m/a.swf", {"/m/a.swf"}},
        {"scheme in capitals", "FILE:///m/a.swf", {"/m/a.swf"}},
        {"remote schemes left out", "https://example.org/a.swf\r\nsmb://nas/m/a.swf\r\nsftp://h/a.swf\r\ntrash:///a.swf\r\n", {}},
        {"another host left out", "file://nas.example/m/a.swf\r\n", {}},
        {"not an absolute path", "file:m/a.swf\r\nfile://\r\n", {}},
        {"broken escapes left out", "file:///m/%G1.swf\r\nfile:///m/a%4\r\nfile:///m/a%\r\n", {}},
        {"a zero byte left out", "file:///m/a%00.swf\r\n", {}},
        {"query or fragment left out", "file:///m/a.swf?x=1\r\nfile:///m/a.swf#top\r\n", {}},
        {"good ones kept beside bad ones", "http://x/y\r\nfile:///m/a.swf\r\nfile:///m/%ZZ\r\n", {"/m/a.swf"}},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is compared as a whole QStringList, so order and count both matter.
        EXPECT_EQ(localPathsFromUriList(c.uriList), c.paths);
    }
}

TEST(FileUrls, DraggedOutAndBackKeepsEveryByte)
{
    const QStringList paths = {"/m/a.swf",
                               QString::fromUtf8("/m/中文 动画/x.swf"),
                               "/m/50% & 100%/a#b?c;d=e.swf",
                               decodeFileName(QByteArray("/m/\xB6\xAF\xBB\xAD.swf")),
                               "/m/ lead and trail .swf "};
    const QByteArray list = uriListFromPaths(paths);
    EXPECT_TRUE(list.startsWith("file:///m/a.swf\r\n"));
    // The name made of bytes that are not UTF-8 appears as those bytes percent-escaped.
    EXPECT_TRUE(list.contains("file:///m/%B6%AF%BB%AD.swf\r\n")) << "a name that is not UTF-8 goes as its own bytes";
    EXPECT_TRUE(list.endsWith("\r\n"));
    // Reading the list back gives every path unchanged: '%', '&', '#', '?', ';', '=' and the
    // leading and trailing spaces all survive.
    EXPECT_EQ(localPathsFromUriList(list), paths);

    // Qt's own URLs, as a Qt file manager puts them, read the same.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2]), QUrl("https://example.org/x.swf")});
    // The https URL is dropped and the two local ones come back in the order they were set.
    EXPECT_EQ(localPathsOf(&data), (QStringList{paths[1], paths[2]}));
    QMimeData text;
    text.setText("file:///m/a.swf");
    // Only the URL list of the mime data is read, so plain text is ignored.
    EXPECT_TRUE(localPathsOf(&text).isEmpty()) << "text that looks like a URL is not a file";
    // A null QMimeData pointer gives an empty list.
    EXPECT_TRUE(localPathsOf(nullptr).isEmpty());
}
