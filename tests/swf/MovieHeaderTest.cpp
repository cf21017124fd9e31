/*
 * Tests ReadMovieHeader, which opens a movie and reports its declared length, version, frame size,
 * integer frame rate and the first background colour set before the first frame;
 * ConvertFrameRateText, which turns typed rate text into a number; and SaveMovieProperties on
 * uncompressed files. Files are written to m.swf in a TempDir, and errors are caught by errorOf as
 * message texts. Offsets follow the layout makeSwf gives: an 8-byte header, the frame rectangle, a
 * 2-byte rate with the fraction byte first, a 2-byte frame count, then tags.
 */
#include "swf/MovieHeader.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "support/ErrorOf.h"
#include "support/MovieMessages.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>

using namespace brindlex;
using namespace brindlex::test;

namespace {

const MessageLookup& kMessages = kMovieMessages;

// A movie of version 10 as current tools write it: FileAttributes, a 500-byte
// Metadata tag (long header), then the colour.
SwfMovie modernMovie()
{
    SwfMovie movie;
    movie.version = 10;
    movie.frameRate = 0x1DF8; // 29.97
    movie.frameCount = 300;
    movie.tags = {SwfTag::fileAttributes(), SwfTag::metadata(QByteArray(500, 'm')),
                  SwfTag::setBackgroundColor(0xFF, 0x00, 0x80), SwfTag::showFrame(), SwfTag::end()};
    return movie;
}

class MovieHeaderTest : public ::testing::Test {
protected:
    TempDir dir;
    // Each call writes over the same m.swf and returns its path.
    QString write(const QByteArray& bytes) { return dir.write("m.swf", bytes); }
    MovieProperties read(const QByteArray& bytes) { return ReadMovieHeader(write(bytes), kMessages); }
};

TEST_F(MovieHeaderTest, ReadsTheWorkedExample)
{
    const QByteArray swf = makeSwf(SwfMovie{});
    // Pins the rectangle bytes makeSwf writes for a default movie, on which the size checks below
    // rely.
    ASSERT_EQ(swf.mid(8, 9), QByteArray::fromHex("7800055F00000FA000"));
    const MovieProperties p = read(swf);
    EXPECT_EQ(p.fileLength, quint32(swf.size()));
    EXPECT_EQ(p.version, 6);
    // Sizes are in pixels: the rectangle's twips divided by 20.
    EXPECT_EQ(p.width, 550u);
    EXPECT_EQ(p.height, 400u);
    EXPECT_EQ(p.frameRate, 12);
    EXPECT_EQ(p.backgroundColour, std::optional<quint32>(0xFFFFFF));
}

TEST_F(MovieHeaderTest, FindsTheColourBehindOtherTagsAndOnlyBeforeTheFirstFrame)
{
    struct Case {
        const char* name;
        std::vector<SwfTag> tags;
        std::optional<quint32> colour;
    };
    SwfTag longColour = SwfTag::setBackgroundColor(1, 2, 3);
    longColour.longHeader = true;
    SwfTag shortColour = SwfTag::setBackgroundColor(1, 2, 3);
    // A colour tag whose body is only two bytes.
    shortColour.body.chop(1);
    SwfTag huge{77, QByteArray(10, 'x'), true};
    const Case cases[] = {
        {"first tag", {SwfTag::setBackgroundColor(0x12, 0x34, 0x56), SwfTag::showFrame()}, 0x563412},
        {"after FileAttributes and a long Metadata", modernMovie().tags, 0x8000FF},
        {"long tag header", {SwfTag::fileAttributes(), longColour, SwfTag::showFrame()}, 0x030201},
        {"the first of two", {SwfTag::setBackgroundColor(1, 1, 1), SwfTag::setBackgroundColor(2, 2, 2)}, 0x010101},
        {"after the first frame", {SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3)}, std::nullopt},
        {"after End", {SwfTag::end(), SwfTag::setBackgroundColor(1, 2, 3)}, std::nullopt},
        {"none at all", {SwfTag::fileAttributes(), SwfTag::showFrame(), SwfTag::end()}, std::nullopt},
        {"no tags", {}, std::nullopt},
        {"a colour tag of two bytes", {shortColour, SwfTag::setBackgroundColor(1, 2, 3)}, std::nullopt},
        {"a tag list that runs off the end", {SwfTag{77, QByteArray(3, 'x')}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfMovie movie;
        movie.tags = c.tags;
        QByteArray swf = makeSwf(movie);
        // Dropping the last byte leaves the final tag's 3-byte body running past the end of the
        // file.
        if (QByteArrayView(c.name).startsWith("a tag list"))
            swf.chop(1);
        EXPECT_EQ(read(swf).backgroundColour, c.colour);
    }

    // A long tag header whose length points far past the end, then a colour.
    SwfMovie movie;
    movie.tags = {huge, SwfTag::setBackgroundColor(1, 2, 3)};
    QByteArray swf = makeSwf(movie);
    // Tags start at 21; a long header keeps its 4-byte length after the 2-byte code word, at 23.
    const qsizetype lengthAt = 21 + 2;
    for (int i = 0; i < 4; ++i)
        swf[lengthAt + i] = char(0xFF);
    // A length of 0xFFFFFFFF points past the end, so the colour tag behind it is never reported.
    EXPECT_EQ(read(swf).backgroundColour, std::nullopt);
}

TEST_F(MovieHeaderTest, SignatureAndDeclaredLength)
{
    const QByteArray good = makeSwf(SwfMovie{});
    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;
    };
    // Writes the declared length little-endian into bytes 4 to 7.
    auto withLength = [&](quint32 length) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[4 + i] = char((length >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray lower = good;
    // "FwS": the signature is compared case by case.
    lower[1] = 'w';
    // A default movie's header runs through its frame count to byte 20, so 21 is the smallest
    // declared length accepted; a length with its top bit set is accepted and read unsigned.
    const Case cases[] = {
        {"compressed", compressCws(good), false},
        {"LZMA", compressZws(good), false},
        {"compressed, case differs", "cws" + compressCws(good).mid(3), true},
        {"compressed, its header does not decode", compressCws(good).left(12), true},
        {"case differs", lower, true},
        {"text", "just some text, long enough to hold a header", true},
        {"length 20", withLength(20), true},
        {"length 21", withLength(21), false},
        {"length with its top bit set", withLength(0x80000010), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        const QString error = errorOf([&] { (void)ReadMovieHeader(path, kMessages); });
        EXPECT_EQ(error, c.refused ? "not a movie: " + path : QString());
    }
    EXPECT_EQ(read(withLength(0x80000010)).fileLength, 0x80000010u);
}

TEST_F(MovieHeaderTest, TruncatedFilesAreRefusedUntilTheFrameCountIsWhole)
{
    const QByteArray swf = makeSwf(SwfMovie{}); // rate at 17-18, count 19-20, colour tag 21-25
    for (int cut = 0; cut <= 30; ++cut) {
        SCOPED_TRACE(cut);
        const QString path = write(swf.left(cut));
        // Under 21 bytes the frame count is not whole and the file is refused.
        if (cut < 21) {
            EXPECT_EQ(errorOf([&] { (void)ReadMovieHeader(path, kMessages); }), "not a movie: " + path);
            continue;
        }
        const MovieProperties p = ReadMovieHeader(path, kMessages);
        EXPECT_EQ(p.frameRate, 12);
        // The colour tag occupies bytes 21 to 25, so the colour is reported only once 26 bytes are
        // present.
        EXPECT_EQ(p.backgroundColour.has_value(), cut >= 26);
    }
}

TEST_F(MovieHeaderTest, FrameRectangleOfEveryWidth)
{
    struct Case {
        int nbits;
        quint32 xmax, ymax;
        quint32 width, height;
        qsizetype rateAt; // the rate's integer byte: 10 + R
    };
    // The rectangle takes 5 + 4 × Nbits bits in whole bytes: Nbits 15 gives 65 bits, 9 bytes, the
    // rate's integer byte at 18; Nbits 31 gives 129 bits, 17 bytes, and 26. Pixels round half to
    // even: 10 twips give 0, 30 give 2, 50 give 2, 8030 give 402.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 10},
        {2, 3, 3, 0, 0, 11},
        {15, 10, 30, 0, 2, 18},
        {15, 50, 8010, 2, 400, 18},
        {15, 8030, 11000, 402, 550, 18},
        {16, 0xFFFF, 0x8000, 3277, 1638, 18}, // top bit set: read unsigned, not as negative
        {31, 0x7FFFFFFF, 20, 107374182, 1, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nbits);
        SwfMovie movie;
        movie.nbits = c.nbits;
        movie.xmax = c.xmax;
        movie.ymax = c.ymax;
        movie.frameRate = 0x2A00;
        const QByteArray swf = makeSwf(movie);
        ASSERT_EQ(swf[c.rateAt], char(42));
        const MovieProperties p = read(swf);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.frameRate, 42);
        EXPECT_EQ(p.backgroundColour, std::optional<quint32>(0xFFFFFF));
        // Cut inside the frame count: refused, whatever Nbits says.
        const QString path = write(swf.left(c.rateAt + 2));
        EXPECT_FALSE(errorOf([&] { (void)ReadMovieHeader(path, kMessages); }).isEmpty());
    }
}

TEST_F(MovieHeaderTest, AFileThatDoesNotOpen)
{
    const QString missing = dir.file("missing.swf");
    EXPECT_EQ(errorOf([&] { (void)ReadMovieHeader(missing, kMessages); }), "Cannot open file " + missing);
    bool opened = false;
    // The third argument runs only after the file has opened; it does not run for a missing file.
    EXPECT_FALSE(errorOf([&] { (void)ReadMovieHeader(missing, kMessages, [&] { opened = true; }); }).isEmpty());
    EXPECT_FALSE(opened);
    (void)ReadMovieHeader(write(makeSwf(SwfMovie{})), kMessages, [&] { opened = true; });
    EXPECT_TRUE(opened);
}

// Leading blanks pass and trailing ones do not; decimal takes a sign, while hex written with $, x,
// X, 0x or 0X takes none. Hex may be any length of leading zeros but must fit 32 bits, so
// $FFFFFFFF wraps to -1, and decimal must fit qint32. Every text that is refused gives 0.
TEST(FrameRateTextTest, ConvertsAsTyped)
{
    const struct {
        const char* text;
        qint32 value;
    } cases[] = {
        {"12", 12},          {" 12", 12},         {"\t12", 12},           {"12 ", 0},
        {"12.5", 0},         {"", 0},             {"  ", 0},              {"256", 256},
        {"300", 300},        {"-1", -1},          {"+5", 5},              {"-", 0},
        {"007", 7},          {"$1E", 30},         {"$1e", 30},            {"x1E", 30},
        {"X1e", 30},         {"0x1E", 30},        {"0X1E", 30},           {"-$1E", 0},
        {"+$1E", 0},         {"+0x1E", 0},        {"$", 0},               {"0x", 0},
        {"$0000000001E", 30}, {"$FFFFFFFF", -1},  {"$100000000", 0},      {"2147483647", 2147483647},
        {"2147483648", 0},   {"-2147483648", std::numeric_limits<qint32>::min()},
        {"-2147483649", 0},  {"１２", 0},        {"1 2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertFrameRateText(QString::fromUtf8(c.text)), c.value);
    }
}

// The same fixture and files, grouped apart for saving.
class SaveMovieTest : public MovieHeaderTest {};

TEST_F(SaveMovieTest, WritesTheRateByteAndTheColourOfTheColourTagOnly)
{
    struct Case {
        const char* name;
        SwfMovie movie;
        qsizetype rateAt;
        qsizetype colourAt;
    };
    const SwfMovie modern = modernMovie();
    // 21 + 6 + 6 + 501 + 2 = 536: FileAttributes, the Metadata long header, 500 bytes plus a NUL,
    // and the colour tag's short header.
    const qsizetype modernColour = 21 + 6 + 6 + 501 + 2;
    const Case cases[] = {
        {"colour as the first tag", SwfMovie{}, 18, 23},
        {"colour behind FileAttributes and Metadata", modern, 18, modernColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = makeSwf(c.movie);
        const QString path = write(before);
        SaveMovieProperties(path, QStringLiteral("30"), 0x563412, kMessages);
        const QByteArray after = TempDir::read(path);
        ASSERT_EQ(after.size(), before.size());
        // Four bytes change: the rate's integer byte and the three colour bytes.
        EXPECT_EQ(differingOffsets(before, after).size(), 4u);
        EXPECT_EQ(after[c.rateAt], char(30));
        EXPECT_EQ(after.mid(c.colourAt, 3), QByteArray::fromHex("123456"));
        QByteArray expected = before;
        expected[c.rateAt] = char(30);
        expected.replace(c.colourAt, 3, QByteArray::fromHex("123456"));
        EXPECT_EQ(after, expected);
        const MovieProperties p = ReadMovieHeader(path, kMessages);
        EXPECT_EQ(p.frameRate, 30);
        EXPECT_EQ(p.backgroundColour, std::optional<quint32>(0x563412));
    }
    // The fraction byte stays: 29.97 saved as 30 becomes 30 + 0xF8/256.
    const QString path = write(makeSwf(modern));
    SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages);
    // Bytes 17 and 18: the fraction 0xF8 kept, the integer 0x1E for 30.
    EXPECT_EQ(TempDir::read(path).mid(17, 2), QByteArray::fromHex("F81E"));
}

TEST_F(SaveMovieTest, RateTextsAndTheByteTheyWrite)
{
    const struct {
        const char* text;
        // The low 8 bits are written: 300 − 256 = 44, and -1 gives 255. 256 and 0 would write 0
        // and are refused, like any text that converts to 0.
        int byte; // -1: refused with InvalidNum
    } cases[] = {{"12", 12},  {" 12", 12}, {"300", 44}, {"-1", 255}, {"$1E", 30}, {"12 ", -1},
                 {"12.5", -1}, {"256", -1}, {"0", -1},   {"", -1},    {"-$1E", -1}};
    const QByteArray before = makeSwf(SwfMovie{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = write(before);
        const QString error =
            errorOf([&] { SaveMovieProperties(path, QString::fromUtf8(c.text), 0x000000, kMessages); });
        const QByteArray after = TempDir::read(path);
        if (c.byte < 0) {
            EXPECT_EQ(error, "bad rate");
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(after[18], char(c.byte));
            // Colour 0x000000 writes three zero bytes where the default movie has FF FF FF.
            EXPECT_EQ(after.mid(23, 3), QByteArray(3, '\0'));
        }
    }
}

TEST_F(SaveMovieTest, WithoutAColourTagOnlyTheRateIsWritten)
{
    SwfMovie movie;
    // A colour set after the first frame is not the movie's colour, so nothing of it is written.
    movie.tags = {SwfTag::fileAttributes(), SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3), SwfTag::end()};
    const QByteArray before = makeSwf(movie);
    const QString path = write(before);
    SaveMovieProperties(path, QStringLiteral("24"), 0x563412, kMessages);
    const QByteArray after = TempDir::read(path);
    EXPECT_EQ(differingOffsets(before, after), std::vector<qsizetype>{18});
}

TEST_F(SaveMovieTest, AColourAloneLeavesTheRate)
{
    const QByteArray before = makeSwf(SwfMovie{});
    const QString path = write(before);
    SaveMovieProperties(path, std::nullopt, 0x800000, kMessages); // navy: blue 0x80
    const QByteArray after = TempDir::read(path);
    // Bytes written red, green, blue from the low byte up: 0x800000 becomes 00 00 80.
    EXPECT_EQ(after.mid(23, 3), QByteArray::fromHex("000080"));
    EXPECT_EQ(after[18], before[18]);
}

TEST_F(SaveMovieTest, RefusedFilesAreLeftAsTheyWere)
{
    const QByteArray good = makeSwf(SwfMovie{});
    struct Case {
        const char* name;
        QByteArray bytes;
        bool notFlash;
    };
    // 18 bytes end before the rate's integer byte and 20 inside the frame count, so both are
    // refused; 24 bytes have a whole header but a cut colour tag, so the rate is written and the
    // colour is not.
    const Case cases[] = {
        {"compressed, cut inside the header", compressCws(good).left(12), true},
        {"replaced by text", "a text file now, a long one, well past the header", true},
        {"ends before the rate", good.left(18), true},
        {"ends inside the frame count", good.left(20), true},
        {"ends inside the colour tag", good.left(24), false}, // the rate is written, no colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        const QString error = errorOf([&] { SaveMovieProperties(path, QStringLiteral("30"), 0x123456, kMessages); });
        const QByteArray after = TempDir::read(path);
        // No case changes the file's size.
        ASSERT_EQ(after.size(), c.bytes.size());
        if (c.notFlash) {
            EXPECT_EQ(error, "not a movie: " + path);
            EXPECT_EQ(after, c.bytes);
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(differingOffsets(c.bytes, after), std::vector<qsizetype>{18});
        }
    }
}

// As a compressed save does: the change goes only into the file the user saw.
TEST_F(SaveMovieTest, AFileChangedSinceItWasShownIsNotWritten)
{
    const QByteArray shownBytes = makeSwf(SwfMovie{});
    const QString path = write(shownBytes);
    // The stamp of the file the user saw, as ReadMovieHeader reports it.
    const std::optional<FileStamp> shown = ReadMovieHeader(path, kMessages).stamp;
    ASSERT_TRUE(shown);
    SwfMovie other;
    other.frameRate = 7 << 8;
    const QByteArray replaced = makeSwf(other);
    const QString elsewhere = dir.write("other.swf", replaced);
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(elsewhere, path));
    EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), 0x123456, kMessages, shown); }),
              "changed: " + path);
    EXPECT_EQ(TempDir::read(path), replaced);

    // Read again it saves, and again with the stamp the save returned.
    std::optional<FileStamp> stamp = ReadMovieHeader(path, kMessages).stamp;
    // Each returned stamp is accepted by the next save.
    stamp = SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages, stamp);
    stamp = SaveMovieProperties(path, QStringLiteral("31"), std::nullopt, kMessages, stamp);
    EXPECT_EQ(ReadMovieHeader(path, kMessages).frameRate, 31);
}

// A tool that rewrites a file in place and puts its times back leaves size
// and modification time as they were: the change time still tells, in either
// form of save.
TEST_F(SaveMovieTest, AFileRewrittenWithItsTimesPutBackIsNotWritten)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    const struct Case {
        const char* name;
        QByteArray shown;
    } cases[] = {
        {"uncompressed", fws + "tail"},
        {"zlib", compressCws(fws) + "tail"},
        {"LZMA", compressZws(fws) + "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.shown);
        const std::optional<FileStamp> shown = ReadMovieHeader(path, kMessages).stamp;
        ASSERT_TRUE(shown);
        QByteArray rewritten = c.shown;
        // Changes the last four bytes in place and keeps the size.
        rewritten.replace(rewritten.size() - 4, 4, "TAIL");
        TempDir::rewriteKeepingTimes(path, rewritten);
        const std::optional<FileStamp> now = fileStamp(path);
        ASSERT_TRUE(now);
        // Inode, size and modification time all match the stamp, so only some other part of it can
        // reveal the change.
        ASSERT_EQ(std::tie(now->inode, now->size, now->modifiedNs), std::tie(shown->inode, shown->size, shown->modifiedNs));

        EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), 0x123456, kMessages, shown); }),
                  "changed: " + path);
        EXPECT_EQ(TempDir::read(path), rewritten);
        // The refused save leaves no temporary file behind in any of the three forms.
        EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u) << "no temporary file left";
    }
}

TEST_F(SaveMovieTest, AFileThatCannotBeOpenedForWriting)
{
    const QByteArray good = makeSwf(SwfMovie{});
    const QString missing = dir.file("gone.swf");
    EXPECT_EQ(errorOf([&] { SaveMovieProperties(missing, QStringLiteral("30"), 0, kMessages); }),
              "Cannot open file " + missing);
    // Saving to a missing name must not create it.
    EXPECT_FALSE(QFile::exists(missing)) << "never created";

    // Without its owner's write bit a file is read-only, for root as well.
    const QString readOnly = write(good);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_EQ(errorOf([&] { SaveMovieProperties(readOnly, QStringLiteral("30"), 0, kMessages); }),
              "Cannot open file " + readOnly);
    EXPECT_EQ(TempDir::read(readOnly), good);

    // A folder named like a movie cannot be opened as a file either.
    const QString folder = dir.file("folder.swf");
    QDir().mkpath(folder);
    EXPECT_EQ(errorOf([&] { SaveMovieProperties(folder, QStringLiteral("30"), 0, kMessages); }),
              "Cannot open file " + folder);
    EXPECT_EQ(errorOf([&] { SaveMovieProperties(dir.file("x.swf"), QStringLiteral("0"), 0, kMessages); }),
              "Cannot open file " + dir.file("x.swf"))
        << "the open comes before the rate is looked at";
}

} // namespace
