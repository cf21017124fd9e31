/*
 * Tests reading and saving playlist files: an INI-style [playlist] section holding NumberOfEntries
 * and numbered SWFTitle and SWFFile keys. Loading is checked against fixed rows and against
 * keyByKeyRows, which reads each index one key at a time through IniDocument. Saving is checked
 * against exact bytes and against a lambda that writes one key at a time through IniFile. Other
 * tests pin down the integer rule for the count, encodings, and that a refused or failed save
 * leaves the old file as it was.
 */
#include "platform/FileSystemName.h"
#include "playlist/PlaylistFile.h"

#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::errorOf;
using brindlex::test::TempDir;

namespace {

// Turns UTF-8 title and path pairs into MovieRows, so cases can be written as plain literals.
MovieRows rowsOf(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    MovieRows out;
    for (const auto& [title, path] : rows)
        out.push_back({QString::fromUtf8(title), QString::fromUtf8(path)});
    return out;
}

void makeReadOnly(const QString& path)
{
    // Only read bits are set, so no one, the owner included, may write the file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace

TEST(PlaylistFile, EntryCountFollowsTheIntegerRule)
{
    struct Case {
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"2", 2},         {"0x2", 2},   {"0X1f", 31},        {"$2", 2},          {"+2", 2},
        {"002", 2},       {"", 0},      {"abc", 0},          {"-1", -1},         {"2147483647", 2147483647},
        {"2147483648", 0}, {"0x", 0},    {"2 3", 0},          {"1e3", 0},         {"$", 0},
        {"0x100000000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(playlistEntryCount(c.text), c.count);
    }
}

TEST(PlaylistFile, LoadReadsEntriesInIndexOrder)
{
    struct Case {
        const char* what;
        QByteArray file;
        MovieRows rows;
    };
    const QByteArray longTitle(3000, 't');
    // Section and key names match in any letter case, and the first of two duplicate keys is
    // taken. In the huge-count case, rows follow the index (3, 7, 2000000000), not the order of
    // lines. A key with blanks around it still counts, and SWFFile01 does not stand for index 1.
    const Case cases[] = {
        {"three entries", "[playlist]\r\nSWFTitle0=a\r\nSWFFile0=/a.swf\r\nNumberOfEntries=3\r\nSWFTitle1=\r\nSWFFile1=/b.swf\r\nSWFTitle2=c\r\nSWFFile2=/c.swf\r\n",
         rowsOf({{"a", "/a.swf"}, {"", "/b.swf"}, {"c", "/c.swf"}})},
        {"keys above the count are ignored", "[playlist]\nNumberOfEntries=1\nSWFFile0=/a.swf\nSWFFile1=/b.swf\n", rowsOf({{"", "/a.swf"}})},
        {"a missing or empty path is skipped", "[playlist]\nNumberOfEntries=3\nSWFFile0=/a.swf\nSWFTitle1=x\nSWFFile1=\nSWFFile2=/c.swf\n",
         rowsOf({{"", "/a.swf"}, {"", "/c.swf"}})},
        {"lower-case names", "[PLAYLIST]\nnumberofentries=0x2\nswftitle0=a\nswffile0=/a.swf\nswffile1=/b.swf\n",
         rowsOf({{"a", "/a.swf"}, {"", "/b.swf"}})},
        {"blanks and quotes around titles go", "[playlist]\nNumberOfEntries=$2\nSWFTitle0=  a b  \nSWFFile0=/a.swf\nSWFTitle1=\"q=1\"\nSWFFile1=/b.swf\n",
         rowsOf({{"a b", "/a.swf"}, {"q=1", "/b.swf"}})},
        {"duplicate keys: the first counts", "[playlist]\nNumberOfEntries=1\nSWFFile0=/first.swf\nSWFFile0=/second.swf\n", rowsOf({{"", "/first.swf"}})},
        {"no count", "[playlist]\nSWFFile0=/a.swf\n", {}},
        {"count abc", "[playlist]\nNumberOfEntries=abc\nSWFFile0=/a.swf\n", {}},
        {"count -1", "[playlist]\nNumberOfEntries=-1\nSWFFile0=/a.swf\n", {}},
        {"count too large", "[playlist]\nNumberOfEntries=4294967298\nSWFFile0=/a.swf\n", {}},
        {"other sections do not count", "[other]\nNumberOfEntries=1\nSWFFile0=/a.swf\n", {}},
        {"garbage", QByteArray("\x00\xff\xfe[\x01=\x02\n", 8), {}},
        {"a huge count reads what is there, in order",
         "[playlist]\nNumberOfEntries=2147483647\nSWFFile7=/h.swf\nSWFTitle2000000000=far\nSWFFile2000000000=/far.swf\n  swffile3 = /d.swf\nSWFFile01=/not-one.swf\n",
         rowsOf({{"", "/d.swf"}, {"", "/h.swf"}, {"far", "/far.swf"}})},
        {"a long title is cut to 2047 bytes", "[playlist]\nNumberOfEntries=1\nSWFTitle0=" + longTitle + "\nSWFFile0=/a.swf\n",
         MovieRows{{QString(2047, 't'), "/a.swf"}}},
        {"GBK bytes and CRLF from the Windows program",
         "[playlist]\r\nNumberOfEntries=1\r\nSWFTitle0=\xb6\xaf\xbb\xad\r\nSWFFile0=C:\\\xb6\xaf\xbb\xad\\a.swf\r\n",
         MovieRows{{QStringLiteral("动画"), QStringLiteral("C:\\动画\\a.swf")}}},
        {"a path of one broken byte stays a path", "[playlist]\nNumberOfEntries=2\nSWFFile0=\xfe\nSWFTitle1=\xb6\nSWFFile1=/\xb6\xaf\xb6\n",
         MovieRows{{"", QStringLiteral("\uFFFD")}, {QStringLiteral("\uFFFD"), QStringLiteral("/动\uFFFD")}}},
        {"a raw path behind a blank that is not a space: the file is still UTF-8",
         "[playlist]\nNumberOfEntries=1\nSWFTitle0=\xe5\x8a\xa8\xe7\x94\xbb\n\vSWFFile0=/caf\xe9\xff.swf\n",
         MovieRows{{QStringLiteral("动画"), decodeFileName(QByteArray("/caf\xe9\xff.swf"))}}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[playlist]\nNumberOfEntries=1\nSWFTitle0=动画\nSWFFile0=/动画.swf\n",
         MovieRows{{QStringLiteral("动画"), QStringLiteral("/动画.swf")}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("list.kvl", c.file);
        // Every case is written to the same file name, replacing the previous case's bytes.
        EXPECT_EQ(LoadPlaylistFile(path), c.rows);
    }
    // A missing file and a folder both load as an empty list rather than raising an error.
    EXPECT_TRUE(LoadPlaylistFile(dir.file("missing.kvl")).empty());
    EXPECT_TRUE(LoadPlaylistFile(dir.path()).empty());
}

TEST(PlaylistFile, LoadOfAHugeValueAndAHugeCountStaysBounded)
{
    TempDir dir;
    // Both the count and the 10 MiB value are far beyond what is kept: only the key present gives
    // a row, and its title is cut to 2047 characters.
    QByteArray file = "[playlist]\nNumberOfEntries=2147483647\nSWFTitle0=" + QByteArray(10 * 1024 * 1024, 'v') + "\nSWFFile0=/a.swf\n";
    const MovieRows rows = LoadPlaylistFile(dir.write("big.kvl", file));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title.size(), 2047);
}

namespace {

// A playlist saved by the window, mangled by the fuzzer: its count (68) is
// larger than the file has lines, and SWFFile19 follows a "\r\v" line break.
constexpr char kMangledPlaylist[] =
    "[playlist]\r\n"
    "SWFTit~le0=\r\n"
    "SWFFile0=/tmp/s3/movies/soundmanager2-2.97.20170602__soundmanager2_debug.swf\r\n"
    "Nu18030mbertries=21\r\n"
    "SWFTitl\xff\xff\r\n"
    "SWFTitle3=\r\n"
    "SWFFile3=/tmp/+3/movies/plupload-2.3.9__Moxie.swf\r\n"
    "Sgsm338WFTitle18=\r\n"
    "SWFFile18=/tmp/s3/movies/zeroclipboard-2.3.0__ZeroClipboard.swf\r\n"
    "SWFTit\x8e""e19=\r\vSWFFile19=/tmp/s3/movies/socket.io-client-0.9.16__WebSocketMain.swf\r\n"
    "SWFTiileer02G=en square \r\n"
    "SWFe1=\r\n"
    "SWFFile1=/tmp/s3/mo\x01\x00\x00\x00\x00\x00\x00\x00pload-2.2.0__Moxie.min.swf\r\n"
    "Sf\xa1\xfe\x04\x00\xe0`\x00\x00video-js.sh-client-1.0.2__VPAIDIRollPackage.sw602__soundmanager2_debug"
    ".swf\r\n"
    "Nu18030mberOfEntries=21\r\n"
    "SWFTitle1=\r\n"
    "SWFFile1=/tmp/s3/movies/plupload-2.2.0_70602__soundmanager2_debug.swf\r\n"
    "0NumberOfEntries=21\r\n"
    "SWFTitle1=\r\n"
    "SWFFile1=/tmp/s3/mo\x01\x00\x00\x00\x00\x00\x00\x00pload-2.2.0__Moxie.min.swf\r\n"
    "Sf\xa1\xfe\x04\x00\xe0`\x00\x00video-js.sh-client-1.0.2_f\r\n"
    "S[playlist]\r\n"
    "SWFTitle0=\r/tmp/s3/mo\x01\x00\x00\x00\x00\x00\x00\x00pload-2.2.0__Moxie.min.swf\r\n"
    "Sf\xa1\xfe\x04\x00\xe0`\x00\x00video-js.sh-client-1.0.2_f\r\n"
    "S[playlist]\r\n"
    "SWFTitle0=\r\n"
    "SWFFile0=/tmp/s3/movies/soundmanager2-2.97.20170602__soundmanager2_debug.swf\r\n"
    "NumberOfEntries=68\r\n"
    "SWFTitle1=\r\n"
    "SWFFilewf\r\n"
    "SWFTitle3=\r\n"
    "SWFFile3=/tip/+3/movies/plupload-2.3.9__MoxWFTitle2=\r\n"
    "SWFFile2=/tmp/s3/movies/videoie.sjs-w";

// What reading every index from 0 to NumberOfEntries - 1 key by key gives.
MovieRows keyByKeyRows(const QByteArray& bytes)
{
    // Parses the whole document once, then reads the count with the same integer rule the loader
    // uses.
    const IniDocument document = IniDocument::fromBytes(bytes);
    const int count = playlistEntryCount(document.readString("playlist", "NumberOfEntries", QByteArray()));
    MovieRows rows;
    // Visits every index below the count, so this reference only suits small counts such as the
    // 68, 50 and 40 used here.
    for (int i = 0; i < count; ++i) {
        const QByteArray file = document.readString("playlist", "SWFFile" + QByteArray::number(i), QByteArray());
        // An index whose file key is missing or empty gives no row, the same rule the loader
        // keeps.
        if (!file.isEmpty())
            rows.push_back({QString::fromUtf8(document.readString("playlist", "SWFTitle" + QByteArray::number(i), QByteArray())),
                            QString::fromUtf8(file)});
    }
    return rows;
}

template <std::size_t N>
QByteArray bytesOf(const char (&text)[N])
{
    // N - 1 drops the literal's closing null but keeps the null bytes inside it. A constructor
    // taking a plain char pointer would stop at the first of them.
    return QByteArray(text, N - 1);
}

} // namespace

TEST(PlaylistFile, ACountBeyondTheLinesGivesWhatKeyByKeyReadingGives)
{
    // The files mix vertical tab, form feed and 0x1A before keys, a null inside a key, a leading
    // zero and a blank in an index, and sections of other names and case. The last uses bare CR
    // line ends, and there SWFFile40 lies beyond a count of 40.
    const QByteArray files[] = {
        bytesOf(kMangledPlaylist),
        "[playlist]\nNumberOfEntries=50\n\vSWFFile1=/v.swf\n\fSWFFile2=/f.swf\n\x1ASWFFile3=/eof.swf\n\v SWFTitle3=t\n",
        bytesOf("[playlist]\nNumberOfEntries=50\nSWFFile4\0junk=/zero.swf\nSWFFile05=/lead.swf\nSWFFile6 =/gap.swf\nSWFFile7\n"),
        "[playlist]\nNumberOfEntries=50\nSWFFile8=/first.swf\n[other]\nSWFFile9=/other.swf\n[Playlist]\nSWFFile10=/second.swf\n",
        "[playlist]\rNumberOfEntries=40\rSWFFile39=/cr.swf\rSWFFile40=/beyond.swf\r",
    };
    for (const QByteArray& file : files) {
        // Percent-encoding makes the bytes, nulls and control characters included, printable in
        // the trace.
        SCOPED_TRACE(file.toPercentEncoding().constData());
        const MovieRows expected = keyByKeyRows(file);
        // A non-empty reference makes sure each file really yields rows, so the check is never two
        // empty lists.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(PlaylistFromBytes(file), expected);
    }
}

TEST(PlaylistFile, SaveToANewFileGivesTheKeysInWriteOrder)
{
    TempDir dir;
    const QString path = dir.file("new.kvl");
    const MovieRows rows = rowsOf({{"one", "/a.swf"}, {"", "/b c.swf"}, {"动画", "/动画.swf"}});
    // The count line follows row 0's keys because saving adds keys in the key-by-key order: title,
    // file, then count. Later count writes change that line in place.
    SavePlaylistFile(path, rows);
    EXPECT_EQ(TempDir::read(path), QByteArray("[playlist]\r\nSWFTitle0=one\r\nSWFFile0=/a.swf\r\nNumberOfEntries=3\r\n"
                                              "SWFTitle1=\r\nSWFFile1=/b c.swf\r\nSWFTitle2=动画\r\nSWFFile2=/动画.swf\r\n"));
    EXPECT_EQ(LoadPlaylistFile(path), rows);
}

TEST(PlaylistFile, SaveIntoAnExistingFileKeepsWhatItDoesNotWrite)
{
    TempDir dir;
    const QString path = dir.write("old.kvl", "[Player]\nVolume=7\n[playlist]\nShuffle=1\nNumberOfEntries=5\n"
                                              "SWFTitle0=a\nSWFFile0=/a\nSWFTitle1=b\nSWFFile1=/b\nSWFTitle2=c\nSWFFile2=/c\n"
                                              "SWFTitle3=d\nSWFFile3=/d\nSWFTitle4=e\nSWFFile4=/e\n\n[After]\nx=1\n");
    // Existing keys change where they stand, and other sections and keys stay. The old lines for
    // indexes 2 to 4 stay as well, but a count of 2 hides them from the load.
    SavePlaylistFile(path, rowsOf({{"A", "/A"}, {"", "/B"}}));
    EXPECT_EQ(TempDir::read(path), QByteArray("[Player]\nVolume=7\n[playlist]\nShuffle=1\nNumberOfEntries=2\n"
                                              "SWFTitle0=A\nSWFFile0=/A\nSWFTitle1=\nSWFFile1=/B\nSWFTitle2=c\nSWFFile2=/c\n"
                                              "SWFTitle3=d\nSWFFile3=/d\nSWFTitle4=e\nSWFFile4=/e\n\n[After]\nx=1\n"));
    EXPECT_EQ(LoadPlaylistFile(path), rowsOf({{"A", "/A"}, {"", "/B"}}));
}

TEST(PlaylistFile, SaveIntoAWindowsFileKeepsItsEncoding)
{
    TempDir dir;
    const QString path = dir.write("gbk.kvl", "[playlist]\r\nNumberOfEntries=1\r\nSWFTitle0=\xb6\xaf\xbb\xad\r\nSWFFile0=C:\\a.swf\r\n");
    MovieRows rows = LoadPlaylistFile(path);
    rows.push_back({QStringLiteral("新"), QStringLiteral("/新.swf")});
    // The file already holds bytes that are not UTF-8, so the new row is written in that same
    // encoding, and the load reads it back unchanged.
    SavePlaylistFile(path, rows);
    EXPECT_EQ(TempDir::read(path), QByteArray("[playlist]\r\nNumberOfEntries=2\r\nSWFTitle0=\xb6\xaf\xbb\xad\r\nSWFFile0=C:\\a.swf\r\n"
                                              "SWFTitle1=\xd0\xc2\r\nSWFFile1=/\xd0\xc2.swf\r\n"));
    EXPECT_EQ(LoadPlaylistFile(path), rows);
}

TEST(PlaylistFile, AnEmptyListWritesNothing)
{
    TempDir dir;
    // An empty list neither creates a file nor touches an existing one.
    SavePlaylistFile(dir.file("none.kvl"), {});
    EXPECT_FALSE(QFile::exists(dir.file("none.kvl")));
    const QByteArray old = "[playlist]\nNumberOfEntries=1\nSWFFile0=/a\n";
    const QString path = dir.write("old.kvl", old);
    SavePlaylistFile(path, {});
    EXPECT_EQ(TempDir::read(path), old);
}

TEST(PlaylistFile, RefusedSavesLeaveTheFileAsItWas)
{
    TempDir dir;
    const MovieRows rows = rowsOf({{"t", "/a.swf"}});
    const QByteArray old = "[playlist]\nNumberOfEntries=1\nSWFFile0=/old\n";

    const QString readOnly = dir.write("ro.kvl", old);
    makeReadOnly(readOnly);
    EXPECT_EQ(errorOf([&] { SavePlaylistFile(readOnly, rows); }), "Unable to write to " + readOnly);
    EXPECT_EQ(TempDir::read(readOnly), old);

    const QString noFolder = dir.file("missing/list.kvl");
    EXPECT_EQ(errorOf([&] { SavePlaylistFile(noFolder, rows); }), "Unable to write to " + noFolder);
    EXPECT_FALSE(QFile::exists(noFolder));

    // An existing entry that cannot be read whole would be replaced by the new
    // entries alone: it is refused (a pipe here; root reads any plain file).
    const QString pipe = dir.file("pipe.kvl");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_EQ(errorOf([&] { SavePlaylistFile(pipe, rows); }), "Unable to write to " + pipe);
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
}

TEST(PlaylistFile, AFullDiskLeavesTheOldFile)
{
    TempDir dir;
    const QByteArray old = "[playlist]\nNumberOfEntries=1\nSWFFile0=/old\n";
    const QString path = dir.write("full.kvl", old);
    MovieRows rows;
    // 2000 long paths make a file far larger than the 16 KiB write limit below, so the save fails
    // partway and must not replace the old file.
    for (int i = 0; i < 2000; ++i)
        rows.push_back({QString(), QStringLiteral("/some/long/path/to/a/movie/number/%1.swf").arg(i)});
    {
        const test::WriteLimit limit(16 * 1024);
        EXPECT_EQ(errorOf([&] { SavePlaylistFile(path, rows); }), "Unable to write to " + path);
    }
    EXPECT_EQ(TempDir::read(path), old);
}

TEST(PlaylistFile, OneSaveGivesTheBytesOfKeyByKeyWrites)
{
    // The system's way: one profile write per key, each reading and rewriting the file.
    const auto keyByKey = [](const QString& path, const MovieRows& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(IniFile::writeString(path, "playlist", "SWFTitle" + QByteArray::number(qsizetype(i)), rows[i].title.toUtf8()));
            ASSERT_TRUE(IniFile::writeString(path, "playlist", "SWFFile" + QByteArray::number(qsizetype(i)), rows[i].path.toUtf8()));
            // The count is written after every row, so it first appears after row 0's title and
            // file and is rewritten in place afterwards.
            ASSERT_TRUE(IniFile::writeString(path, "playlist", "NumberOfEntries", QByteArray::number(qsizetype(rows.size()))));
        }
    };
    // Each single save must match the key-by-key writes from four starts. These are no file at
    // all, and a section without a final line break. Then a comment, lower-case names, blank lines
    // and a duplicate key; and two playlist sections.
    const QByteArray starts[] = {
        "",
        "[Other]\nk=v",
        "; player settings\r\n[PLAYLIST]\r\nswftitle1 = old\r\n\r\nSWFFile1=/old\r\nSWFFile1=/dup\r\n\r\n[Tail]\r\nx=1\r\n",
        "[playlist]\nNumberOfEntries=9\nSWFFile8=/keep\n[playlist]\nSWFTitle0=second section\n",
    };
    // One title is padded with blanks at both ends, which both ways must write alike.
    MovieRows rows = rowsOf({{"a", "/a.swf"}, {"", "/b.swf"}, {" padded ", "/c d.swf"}, {"动画", "/动画.swf"}});
    TempDir dir;
    for (const QByteArray& start : starts) {
        SCOPED_TRACE(start.constData());
        const QString one = dir.write("one.kvl", start);
        const QString many = dir.write("many.kvl", start);
        // For the empty start both files are removed, so both ways have to create the file
        // themselves.
        if (start.isEmpty()) {
            QFile::remove(one);
            QFile::remove(many);
        }
        SavePlaylistFile(one, rows);
        keyByKey(many, rows);
        EXPECT_EQ(TempDir::read(one), TempDir::read(many));
    }
}
