// Saving the rate and colour of CWS and ZWS movies: the decoded movie changes
// in those bytes only, the form stays, and a refused save leaves the folder as
// it was.

#include "platform/DeviceRead.h"
#include "swf/MovieHeader.h"
#include "swf/BodyStream.h"
#include "swf/Reader.h"
#include "platform/AppError.h"
#include "platform/FileSystemName.h"
#include "support/ErrorOf.h"
#include "support/MovieMessages.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// The same message table for every case, so refusals can be compared as texts such as "not a
// movie: <path>".
const MessageLookup& kMessages = kMovieMessages;

// A movie of several input buffers: FileAttributes, Metadata, the colour, a
// tag of bytes that do not compress and one of bytes that do.
SwfMovie bigMovie()
{
    // 600 KiB of seeded noise makes the compressed stream span many input buffers and keeps it the
    // same in every run.
    const QByteArray noise = noiseBytes(600 * 1024, 99);
    SwfMovie movie;
    movie.version = 11;
    // Stored little-endian, the fraction byte 0x80 sits at offset 17 and the integer 24 at 18.
    movie.frameRate = 0x1880; // 24.5: the fraction byte must stay
    movie.tags = {SwfTag::fileAttributes(), SwfTag::metadata(QByteArray(300, 'm')),
        SwfTag::setBackgroundColor(0xFF, 0xFF, 0xFF), SwfTag{87, noise}, SwfTag{87, QByteArray(400 * 1024, 'a')},
        SwfTag::showFrame(), SwfTag::end()};
    return movie;
}

// The uncompressed movie (header included) a file decodes to, and how its stream ended.
QByteArray decoded(const QByteArray& file, SwfBodyStream::State* end = nullptr)
{
    QByteArray bytes = file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfBodyStream stream(device);
    QByteArray out = "FWS" + stream.header().mid(3);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (const qint64 got = stream.read(buffer.data(), buffer.size()))
        out.append(buffer.constData(), qsizetype(got));
    if (end)
        *end = stream.state();
    return out;
}

// The same through the libraries' own one-shot decoders, which know nothing of
// our reader: zlib's uncompress, and liblzma's .lzma decoder given the size.
QByteArray decodedElsewhere(const QByteArray& file)
{
    // The declared length sizes the output: declared 1000 gives room for 992 body bytes.
    const quint32 length = u32le(file, 4);
    QByteArray out(qsizetype(length - 8), Qt::Uninitialized);
    if (file.startsWith("CWS")) {
        uLongf size = uLongf(out.size());
        // Any result other than Z_OK gives an empty array; on success the buffer is cut to what
        // zlib wrote.
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(file.constData() + 8), uLong(file.size() - 8))
            != Z_OK)
            return {};
        out.truncate(qsizetype(size));
    } else {
        // Builds a .lzma file: the five property bytes at 12 to 16, an 8-byte little-endian
        // uncompressed size, then the LZMA data from offset 17.
        QByteArray alone = file.mid(12, 5);
        for (int i = 0; i < 8; ++i)
            alone.append(char(i < 4 ? ((length - 8) >> (8 * i)) & 0xFF : 0));
        alone += file.mid(17);
        lzma_stream s = LZMA_STREAM_INIT;
        // UINT64_MAX puts no limit on the memory the decoder may use.
        if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK)
            return {};
        s.next_in = reinterpret_cast<const uint8_t*>(alone.constData());
        s.avail_in = size_t(alone.size());
        s.next_out = reinterpret_cast<uint8_t*>(out.data());
        s.avail_out = size_t(out.size());
        const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
        lzma_end(&s);
        // The data must end the stream and fill the buffer exactly; fewer bytes than declared, or
        // more, give an empty array.
        if (ret != LZMA_STREAM_END || s.avail_out != 0)
            return {};
    }
    // The header is rebuilt as decoded() does it, so the two results can be compared whole.
    return "FWS" + file.mid(3, 5) + out;
}

// A fresh temporary folder per test; several tests count its files to show that no temporary file
// is left behind.
class CompressedMovieSaveTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(CompressedMovieSaveTest, RateAndColourChangeInTheDecodedMovieAndTheFormStays)
{
    const SwfMovie movie = bigMovie();
    const QByteArray fws = makeSwf(movie);
    // Nbits 15: R = 8, the rate's integer byte at 18, tags from 21; the
    // Metadata tag has a long header and a closing NUL.
    const qsizetype rateAt = 18;
    // 21 + 6 + 6 + 301 + 2 = 336: FileAttributes takes 6 bytes, the Metadata long header 6, its
    // 300 bytes plus the NUL 301, and the colour tag's short header 2.
    const qsizetype colourAt = 21 + 6 + 6 + 301 + 2;
    ASSERT_EQ(fws.mid(colourAt, 3), QByteArray::fromHex("FFFFFF"));
    QByteArray lyingLength = compressZws(fws);
    // A ZWS whose compressed-length field says 1; the save must still work and write a correct
    // field.
    lyingLength.replace(8, 4, QByteArray::fromHex("01000000"));
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"CWS", compressCws(fws)},
        {"ZWS with end marker", compressZws(fws, LzmaEnd::Marker)},
        {"ZWS without end marker", compressZws(fws, LzmaEnd::NoMarker)},
        {"ZWS whose compressed length lies", lyingLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("m.swf", c.file);
        // The rate is shown as its integer part, 24 of 24.5; fileLength is the declared
        // uncompressed length and sizeOnDisk the stored file's size.
        const MovieProperties shown = ReadMovieHeader(path, kMessages);
        EXPECT_EQ(shown.frameRate, 24);
        EXPECT_EQ(shown.fileLength, quint32(fws.size()));
        EXPECT_EQ(shown.sizeOnDisk, c.file.size());
        EXPECT_EQ(shown.backgroundColour, std::optional<quint32>(0xFFFFFF));

        const std::optional<FileStamp> saved
            = SaveMovieProperties(path, QStringLiteral("30"), 0x563412, kMessages, shown.stamp);
        const QByteArray after = TempDir::read(path);
        // The stamp returned is that of the file now on disk.
        EXPECT_EQ(saved, fileStamp(path));
        EXPECT_EQ(after.left(3), c.file.left(3)) << "the same form";
        EXPECT_EQ(after.mid(3, 5), c.file.mid(3, 5)) << "version and declared length kept";
        // Recompression may come out a little larger; 1 % of the old size is allowed.
        EXPECT_LE(after.size(), c.file.size() + c.file.size() / 100) << "no larger than before, within 1 %";
        if (after.startsWith("ZWS")) {
            // A ZWS header takes 17 bytes: the 8 of every movie, 4 of compressed length and 5 of
            // LZMA properties; the field counts the rest.
            EXPECT_EQ(u32le(after, 8), quint32(after.size() - 17)) << "the compressed length is right";
        }

        SwfBodyStream::State end{};
        const QByteArray movieAfter = decoded(after, &end);
        EXPECT_EQ(end, SwfBodyStream::State::End);
        // The decoded movies differ only at the rate's integer byte and at the three colour bytes.
        EXPECT_EQ(differingOffsets(fws, movieAfter), (std::vector<qsizetype>{rateAt, colourAt, colourAt + 1, colourAt + 2}));
        EXPECT_EQ(movieAfter.size(), fws.size());
        EXPECT_EQ(movieAfter[rateAt - 1], fws[rateAt - 1]) << "the fraction byte kept";
        EXPECT_EQ(movieAfter.mid(colourAt, 3), QByteArray::fromHex("123456"));
        EXPECT_TRUE(decodedElsewhere(after) == movieAfter) << "other decoders read the new stream alike";

        const std::optional<SwfSummary> info = ReadSwfSummary(path);
        ASSERT_TRUE(info);
        // 0x1E80: integer 30 with the fraction 0x80 still in place.
        EXPECT_EQ(info->frameRate, 0x1E80);
        EXPECT_EQ(info->backgroundColour, std::optional<quint32>(0x563412));
        EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u) << "no temporary file left";
    }
}

TEST_F(CompressedMovieSaveTest, BytesStoredBehindTheStreamAreKept)
{
    const QByteArray fws = makeSwf(bigMovie());
    // Plain bytes appended after the compressed stream.
    const QByteArray behind = "27 bytes kept after a movie";
    ASSERT_EQ(behind.size(), 27);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"CWS", compressCws(fws)},
        {"ZWS with end marker", compressZws(fws, LzmaEnd::Marker)},
        {"ZWS without end marker", compressZws(fws, LzmaEnd::NoMarker)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("m.swf", c.file + behind);
        (void)SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages);
        const QByteArray after = TempDir::read(path);
        EXPECT_TRUE(after.endsWith(behind)) << after.right(40).toHex().constData();
        EXPECT_EQ(decoded(after).at(18), char(30));
        if (after.startsWith("ZWS")) {
            // The compressed-length field counts the stream only, not the 27 bytes kept behind it.
            EXPECT_EQ(u32le(after, 8), quint32(after.size() - 17 - behind.size()));
        }
        // Saved again, they stay once.
        (void)SaveMovieProperties(path, QStringLiteral("31"), std::nullopt, kMessages);
        // A second save keeps the tail once, not twice: the file size stays the same.
        EXPECT_EQ(TempDir::read(path).size(), after.size());
    }
}

TEST_F(CompressedMovieSaveTest, WhatIsLeftOutStaysAsItWas)
{
    SwfMovie noColour;
    // The colour tag comes after ShowFrame, so the movie has no colour to change.
    noColour.tags = {SwfTag::fileAttributes(), SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3)};
    const QByteArray withoutColour = makeSwf(noColour);
    const QByteArray withColour = makeSwf(SwfMovie{});
    const struct {
        const char* name;
        QByteArray fws;
        std::optional<QString> rate;
        std::optional<quint32> colour;
        // The default movie already has rate 12 and colour 0xFFFFFF, so saving those values
        // changes nothing; 0x800000 is written 00 00 80 and changes all three colour bytes.
        std::vector<qsizetype> changed;
    } cases[] = {
        {"no colour tag: the rate alone", withoutColour, QStringLiteral("30"), 0x123456, {18}},
        {"a colour alone", withColour, std::nullopt, 0x800000, {23, 24, 25}},
        {"the same values", withColour, QStringLiteral("12"), 0xFFFFFF, {}},
    };
    for (const auto& c : cases) {
        for (const QByteArray& file : {compressCws(c.fws), compressZws(c.fws)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << file.left(3).constData());
            const QString path = dir.write("m.swf", file);
            (void)SaveMovieProperties(path, c.rate, c.colour, kMessages);
            // Each case saves into a fresh file written over m.swf.
            EXPECT_EQ(differingOffsets(c.fws, decoded(TempDir::read(path))), c.changed);
        }
    }
}

TEST_F(CompressedMovieSaveTest, RefusedSavesLeaveTheFolderAsItWas)
{
    const QByteArray fws = makeSwf(bigMovie());
    const QByteArray cws = compressCws(fws);
    const QByteArray zws = compressZws(fws);
    SwfMovie bombMovie;
    bombMovie.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag{87, QByteArray(8 << 20, '\0')}};
    bombMovie.declaredLength = 0xFFFFFFFFu;
    // The same bomb as in the stream tests: tiny, yet claiming 0xFFFFFFFF bytes.
    const QByteArray bomb = compressCws(makeSwf(bombMovie));
    const struct {
        const char* name;
        QByteArray file;
        QString rate;
        QString error; // "%1" stands for the path
    } cases[] = {
        {"CWS cut in mid-stream", cws.left(cws.size() / 2), "30", "not a movie: %1"},
        {"CWS decoding to fewer bytes than declared", withDeclaredLength(cws, quint32(fws.size() + 1000)), "30",
            "not a movie: %1"},
        {"ZWS cut in mid-stream", zws.left(zws.size() - 1000), "30", "not a movie: %1"},
        {"decompression bomb", bomb, "30", "not a movie: %1"},
        {"CWS whose header does not decode", cws.left(10) + QByteArray(50, '\xFF'), "30", "not a movie: %1"},
        {"declared length 20", withDeclaredLength(compressCws(makeSwf(SwfMovie{})), 20), "30", "not a movie: %1"},
        {"rate with zero low byte", cws, "256", "bad rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("m.swf", c.file);
        const auto before = TempDir::filesBelow(dir.path());
        // "%1" is replaced by the path, so each refusal is compared as the full message.
        EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, c.rate, 0x123456, kMessages); }),
            QString(c.error).replace(QLatin1String("%1"), path));
        // The folder listing must be exactly as it was before the save.
        EXPECT_EQ(TempDir::filesBelow(dir.path()), before);
    }
}

TEST_F(CompressedMovieSaveTest, WriteFailuresLeaveTheFolderAsItWas)
{
    const QByteArray cws = compressCws(makeSwf(bigMovie()));
    const QString path = dir.write("m.swf", cws);
    const auto before = TempDir::filesBelow(dir.path());

    {
        // New files of this process cannot grow past half the compressed size, so writing the new
        // movie fails in mid-stream.
        const WriteLimit diskFull(cws.size() / 2);
        EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages); }),
            "Stream write error");
    }
    // The write limit is lifted when diskFull leaves its scope, before the folder is checked.
    EXPECT_EQ(TempDir::filesBelow(dir.path()), before);

    // Without its owner's write bit a file is read-only, for root as well.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages); }),
        "Cannot open file " + path);
    EXPECT_EQ(TempDir::filesBelow(dir.path()), before);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (geteuid() != 0) { // root writes into any folder
        // A folder without its write bit refuses the save with the folder's name in the message.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages); }),
            "Unable to write to " + dir.path());
        // Gives the write bit back so that the temporary folder can be cleaned up.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(TempDir::filesBelow(dir.path()), before);
    }
}

TEST_F(CompressedMovieSaveTest, AFileChangedSinceItWasReadIsNotReplaced)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    const QString path = dir.write("m.swf", compressCws(fws));
    // The stamp of the file as it was read, handed to the save later.
    const std::optional<FileStamp> shown = ReadMovieHeader(path, kMessages).stamp;
    ASSERT_TRUE(shown);

    // Another program saves a different movie under the name.
    SwfMovie other;
    other.frameRate = 7 << 8;
    const QByteArray replaced = compressZws(makeSwf(other));
    const QString elsewhere = dir.write("other.swf", replaced);
    // The new file under the old name has a new inode, so the stamp no longer matches and the save
    // refuses without touching it.
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(elsewhere, path));
    EXPECT_EQ(errorOf([&] { (void)SaveMovieProperties(path, QStringLiteral("30"), 0x123456, kMessages, shown); }),
        "changed: " + path);
    EXPECT_EQ(TempDir::read(path), replaced);
    EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u);

    // Read again, it saves; and saves again with the stamp the save returned.
    std::optional<FileStamp> stamp = ReadMovieHeader(path, kMessages).stamp;
    // Each save returns the stamp of the file it wrote, so saves can be chained without reading
    // again.
    stamp = SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, kMessages, stamp);
    stamp = SaveMovieProperties(path, QStringLiteral("31"), std::nullopt, kMessages, stamp);
    EXPECT_EQ(ReadMovieHeader(path, kMessages).frameRate, 31);
}

TEST_F(CompressedMovieSaveTest, LinksPermissionsAndNamesThatAreNotUtf8)
{
    const QByteArray fws = makeSwf(SwfMovie{});
    const QByteArray cws = compressCws(fws);
    const QString target = dir.write("real/m.swf", cws);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QString link = dir.file("link.swf");
    // A relative link target resolves against the link's own folder, which is dir.
    ASSERT_TRUE(QFile::link("real/m.swf", link));
    const QString hardLink = dir.file("hard.swf");
    ASSERT_EQ(::link(target.toUtf8().constData(), hardLink.toUtf8().constData()), 0);

    (void)SaveMovieProperties(link, QStringLiteral("30"), std::nullopt, kMessages);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target) << "the link stays a link to the same file";
    EXPECT_EQ(ReadMovieHeader(target, kMessages).frameRate, 30) << "the file it leads to is replaced";
    // The permissions set before the save are still there afterwards, with Qt's user bits reported
    // beside the owner bits.
    EXPECT_EQ(QFile::permissions(target),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
            | QFileDevice::ReadGroup);
    // The save gives the name a new file rather than writing in place, so the hard link still
    // holds the old bytes.
    EXPECT_EQ(TempDir::read(hardLink), cws) << "another hard link keeps the old movie";
    // Three names: the target, the symbolic link and the hard link.
    EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 3u) << "no temporary file left";

    // The name holds the byte 0xFF, which is not UTF-8; the file is created through the raw bytes
    // from encodeFileName, and the save must find it through the QString.
    const QString odd = dir.path() + QLatin1Char('/') + decodeFileName(QByteArray("m\xFF.swf"));
    const int fd = ::open(encodeFileName(odd).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, cws.constData(), size_t(cws.size())), cws.size());
    ::close(fd);
    (void)SaveMovieProperties(odd, QStringLiteral("30"), std::nullopt, kMessages);
    EXPECT_EQ(ReadMovieHeader(odd, kMessages).frameRate, 30);
    ::unlink(encodeFileName(odd).constData()); // out of the reach of the folder's own clean-up
}

} // namespace
