/*
 * Checks that ReadSwfSummary gives the same header summary for a movie whether it is stored plain,
 * zlib-compressed or LZMA-compressed. It also checks that it gives nothing for files cut inside
 * the header, undecodable data, text, or a path with no file. Movies are built with the SwfFixture
 * helpers and written into a TempDir, so each case reads a real file path.
 */
#include "swf/Reader.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

TEST(SwfReaderTest, SameSummaryFromEveryStorageForm)
{
    SwfMovie movie;
    movie.version = 10;
    movie.frameRate = 0x1E80; // 30.5
    movie.frameCount = 321;
    movie.tags = {SwfTag::fileAttributes(), SwfTag::metadata(QByteArray(500, 'x')),
                  SwfTag::setBackgroundColor(0x12, 0x34, 0x56), SwfTag::showFrame(), SwfTag::end()};
    // The uncompressed bytes are the reference: fileLength must equal their size even for the
    // compressed forms.
    const QByteArray fws = makeSwf(movie);
    TempDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        SwfCompression compression;
    } forms[] = {{"f.swf", fws, SwfCompression::None},
                 {"c.swf", compressCws(fws), SwfCompression::Zlib},
                 {"z.swf", compressZws(fws), SwfCompression::Lzma}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const auto s = ReadSwfSummary(dir.write(form.name, form.bytes));
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->compression, form.compression);
        EXPECT_EQ(s->version, 10);
        EXPECT_EQ(s->fileLength, quint32(fws.size()));
        EXPECT_EQ(s->xMax, 11000);
        EXPECT_EQ(s->yMax, 8000);
        EXPECT_EQ(s->frameRate, 0x1E80);
        EXPECT_EQ(s->frameCount, 321);
        // The colour components 0x12, 0x34 and 0x56 come back with the first in the lowest byte,
        // giving 0x563412.
        EXPECT_EQ(s->backgroundColour, std::optional<quint32>(0x563412));
    }
}

TEST(SwfReaderTest, NoColourAfterTheFirstFrame)
{
    SwfMovie movie;
    // The colour tag follows a ShowFrame here, so it must not be reported.
    movie.tags = {SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3), SwfTag::end()};
    TempDir dir;
    const auto s = ReadSwfSummary(dir.write("m.swf", makeSwf(movie)));
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(s->backgroundColour.has_value());
}

TEST(SwfReaderTest, ColourBehindLargeTagsInEveryStorageForm)
{
    SwfMovie movie;
    movie.tags = {SwfTag::fileAttributes(), SwfTag{87, QByteArray(100 * 1024, 'd')},
                  SwfTag::setBackgroundColor(1, 2, 3), SwfTag::showFrame()};
    const QByteArray fws = makeSwf(movie);
    TempDir dir;
    for (const QByteArray& bytes : {fws, compressCws(fws), compressZws(fws)}) {
        const auto s = ReadSwfSummary(dir.write("m.swf", bytes));
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->backgroundColour, std::optional<quint32>(0x030201));
        // The offset is that of the colour tag's body in the uncompressed bytes. It is the 21-byte
        // movie header, six bytes for the first tag, the six-byte long header and 100 KiB body of
        // tag 87, then the colour tag's own two-byte header.
        EXPECT_EQ(s->backgroundColourOffset, std::optional<qint64>(21 + 6 + 6 + 100 * 1024 + 2));
    }
}

TEST(SwfReaderTest, DamagedFilesGiveNothingOrWhatIsThere)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    QByteArray badZlib = compressCws(fws);
    badZlib.truncate(12);
    TempDir dir;
    // Every prefix shorter than 12 bytes, the empty file included, must give no summary.
    for (int cut = 0; cut < 12; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ReadSwfSummary(dir.write("cut.swf", fws.left(cut))).has_value());
    }
    EXPECT_FALSE(ReadSwfSummary(dir.write("bad.swf", badZlib)).has_value());
    EXPECT_FALSE(ReadSwfSummary(dir.write("text.swf", "not a movie at all")).has_value());
    EXPECT_FALSE(ReadSwfSummary(dir.file("missing.swf")).has_value());
}

} // namespace
