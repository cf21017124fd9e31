// A movie whose file name is not UTF-8, found by the search, reaches every
// part of the program that opens a user's movie: each must open the very file
// the search found, not a look-alike with U+FFFD in its name.

#include "collection/FindMovies.h"
#include "swf/MovieHeader.h"
#include "swf/Reader.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "playlist/HtmlPlaylist.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "support/ErrorOf.h"
#include "support/MovieTree.h"
#include "support/SwfFixture.h"

#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Latin-1 "é", a byte that starts nothing, and GBK "动画" (GB18030 would read it).
constexpr char kMovieName[] = "caf\xe9 \xff \xb6\xaf\xbb\xad.swf";
// A compressed movie's name that also holds a byte that is not valid UTF-8.
constexpr char kCompressedName[] = "z\xe9.swf";

// Writes through fopen so the path's bytes reach the file system unchanged; a failed ASSERT leaves
// only this helper, not the test.
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(path.constData(), "wb");
    ASSERT_NE(f, nullptr) << path.constData();
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
    std::fclose(f);
}

// Reads a whole file by its raw path in 4096-byte pieces; a file that cannot be opened gives an
// empty array.
QByteArray readRaw(const QByteArray& path)
{
    QByteArray bytes;
    if (FILE* f = std::fopen(path.constData(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, qsizetype(n));
        std::fclose(f);
    }
    return bytes;
}

// Passed where the code under test wants a message lookup; it returns each key unchanged.
QString messageKey(const QString& key)
{
    return key;
}

// A version 8 movie with the given frame count and a background of red 0x10, green 0x20 and blue
// 0x30.
SwfMovie movieOf(quint16 frames)
{
    SwfMovie m;
    m.version = 8;
    m.frameCount = frames;
    m.tags = {SwfTag::fileAttributes(), SwfTag::setBackgroundColor(0x10, 0x20, 0x30), SwfTag::showFrame(), SwfTag::end()};
    return m;
}

class UndecodableNameTest : public ::testing::Test {
protected:
    TreeScratch scratch;
    QByteArray movieBytes; // the uncompressed movie's name as file-system bytes
    QString movie;         // ... and as the search gives it
    QString compressed;    // a CWS movie beside it

    // Writes the two movies by raw bytes, then finds them through FindMovies, so each case works
    // with the exact QString the search hands out.
    void SetUp() override
    {
        movieBytes = scratch.bytes(kMovieName);
        writeRaw(movieBytes, makeSwf(movieOf(7)));
        writeRaw(scratch.bytes(kCompressedName), compressCws(makeSwf(movieOf(5))));
        MovieRows rows;
        FindMovies(scratch.path(), rows);
        // Only the two movies written here may be found.
        ASSERT_EQ(rows.size(), 2u);
        for (const MovieRow& row : rows) {
            // Each found path must carry its undecodable bytes. It goes to movie or compressed by
            // comparing its bytes with the uncompressed movie's name.
            ASSERT_TRUE(holdsUndecodedBytes(row.path));
            (encodeFileName(row.path) == movieBytes ? movie : compressed) = row.path;
        }
        ASSERT_FALSE(movie.isEmpty());
        ASSERT_EQ(encodeFileName(compressed), scratch.bytes(kCompressedName));
    }
};

TEST_F(UndecodableNameTest, EveryConsumerOpensTheFileTheSearchFound)
{
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    // The cases run in order on the same files: Save changes the frame rate after the header has
    // been read, and the later cases only check what Save leaves alone.
    const Case cases[] = {
        {"the properties page reads the header",
         [&] {
             const MovieProperties p = ReadMovieHeader(movie, messageKey);
             EXPECT_EQ(p.version, 8);
             EXPECT_EQ(p.frameRate, 12);
             // The colour bytes 0x10, 0x20 and 0x30 read back as 0x302010, with red in the low
             // byte.
             EXPECT_EQ(p.backgroundColour, 0x302010u);
         }},
        {"Save patches it in place",
         [&] {
             SaveMovieProperties(movie, QStringLiteral("30"), 0x0A0B0Cu, messageKey);
             const std::optional<SwfSummary> s = ParseSwfSummary(readRaw(movieBytes));
             ASSERT_TRUE(s);
             // The SWF frame rate is 8.8 fixed point, so its high byte holds the whole 30.
             EXPECT_EQ(s->frameRate >> 8, 30);
             EXPECT_EQ(s->backgroundColour, 0x0A0B0Cu);
         }},
        {"the preview's frame count, uncompressed and compressed",
         [&] {
             ASSERT_TRUE(ReadSwfSummary(movie));
             EXPECT_EQ(ReadSwfSummary(movie)->frameCount, 7);
             ASSERT_TRUE(ReadSwfSummary(compressed));
             EXPECT_EQ(ReadSwfSummary(compressed)->frameCount, 5);
         }},
        {"Delete dead keeps it and drops a missing name of the same kind",
         [&] {
             Playlist list;
             list.append(QString(), movie);
             // This name is never written, so deleteDead drops it while both real names remain.
             list.append(QString(), decodeFileName(scratch.bytes("gone \xe9.swf")));
             list.append(QString(), compressed);
             list.deleteDead(&Playlist::fileExists);
             EXPECT_EQ(list.rows(), (MovieRows{{QString(), movie}, {QString(), compressed}}));
         }},
        {"a playlist keeps the name's own bytes and loads it back",
         [&] {
             const MovieRows rows{{QStringLiteral("动画"), movie}, {QString(), compressed}, {QStringLiteral("b"), QStringLiteral("/b.swf")}};
             const QString kvl = scratch.file(QStringLiteral("list.kvl"));
             SavePlaylistFile(kvl, rows);
             const QByteArray saved = readRaw(encodeFileName(kvl));
             // The path is written as its own bytes, not re-encoded, followed by a CRLF line end.
             EXPECT_TRUE(saved.contains("SWFFile0=" + movieBytes + "\r\n"));
             EXPECT_TRUE(saved.contains("SWFTitle0=\xe5\x8a\xa8\xe7\x94\xbb\r\n")) << "titles stay UTF-8";
             EXPECT_EQ(LoadPlaylistFile(kvl), rows);
             // Saved again, the file stays UTF-8: the raw path does not turn it into a GB18030 one.
             SavePlaylistFile(kvl, rows);
             EXPECT_EQ(readRaw(encodeFileName(kvl)), saved);
             EXPECT_EQ(LoadPlaylistFile(kvl), rows);
         }},
        {"a playlist whose own name is not UTF-8 loads and saves under that very name",
         [&] {
             const QByteArray kvlBytes = scratch.bytes("l\xe9.kvl");
             // A file with LF line ends only, written under the raw name.
             writeRaw(kvlBytes, "[playlist]\nNumberOfEntries=1\nSWFFile0=/a.swf\n");
             const QString kvl = decodeFileName(kvlBytes);
             EXPECT_EQ(LoadPlaylistFile(kvl), (MovieRows{{QString(), QStringLiteral("/a.swf")}}));
             SavePlaylistFile(kvl, {{QString(), movie}});
             EXPECT_EQ(LoadPlaylistFile(kvl), (MovieRows{{QString(), movie}}));
             // QFile::decodeName gives the look-alike name, and nothing may exist under it.
             EXPECT_FALSE(QFile::exists(QFile::decodeName(kvlBytes))) << "nothing written under another name";
         }},
        {"the HTML page goes to a name that is not UTF-8",
         [&] {
             const QByteArray pageBytes = scratch.bytes("p\xe9.htm");
             WriteHTMLPlaylist({{QString(), movie}}, decodeFileName(pageBytes));
             EXPECT_TRUE(readRaw(pageBytes).contains("<br>"));
         }},
        {"the HTML page shows each undecodable byte as U+FFFD and stays valid text",
         [&] {
             const QByteArray page = HtmlPlaylistBytes({{QString(), movie}}, QStringLiteral("/p/playlist.htm"));
             // Decoded as GB18030, the page must raise no error, and the expected text has one
             // U+FFFD for each name byte that could not be decoded.
             QStringDecoder decode("GB18030");
             const QString text = decode(page);
             EXPECT_FALSE(decode.hasError());
             EXPECT_TRUE(text.contains(scratch.path() + QStringLiteral("/caf\uFFFD \uFFFD \uFFFD\uFFFD\uFFFD\uFFFD.swf<br>"))) << page.constData();
         }},
    };
    // SCOPED_TRACE labels any failure with the description of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

} // namespace
