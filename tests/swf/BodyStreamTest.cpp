/*
 * Tests SwfBodyStream, which reads an uncompressed, zlib or LZMA movie body from a QIODevice after
 * its 8-byte header and reports in state() how reading ended: at the end, on truncated or corrupt
 * data, on something that is not a movie, or on a device error. Most cases build one large movie
 * with makeSwf and turn it into each stored form with compressCws and compressZws. drain() reads
 * the body in chunks of a chosen size, and the result is compared with the uncompressed file minus
 * its header, cut at the declared length.
 */
#include "swf/BodyStream.h"
#include "support/SwfFixture.h"

#include <QBuffer>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

using State = SwfBodyStream::State;

// A movie with a body big enough to cross the reader's input buffers: a
// colour, a tag of bytes that do not compress, a tag of bytes that do.
QByteArray bigMovie()
{
    // The fixed seed makes the noise, and so every compressed form built from it, the same in
    // every run.
    const QByteArray noise = noiseBytes(300 * 1024, 12345);
    SwfMovie movie;
    // Version 13 is checked against stream.version() below for every form.
    movie.version = 13;
    movie.tags = {SwfTag::fileAttributes(), SwfTag::setBackgroundColor(1, 2, 3), SwfTag{87, noise},
        SwfTag{87, QByteArray(500 * 1024, 'a')}, SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

// What one full read produced: every body byte returned, and the state the stream was left in.
struct Drained {
    QByteArray body;
    State state;
};

// movieStart is the file offset of the signature; a case with 777 bytes in front passes 777. The
// file is copied because QBuffer needs a non-const array. The loop stops at the first read giving
// 0 or less, so the end and errors both stop it, and only the state tells them apart.
Drained drain(const QByteArray& file, qint64 chunk = 4096, qint64 movieStart = 0)
{
    QByteArray bytes = file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfBodyStream stream(device, movieStart);
    Drained out{{}, stream.state()};
    // Left uninitialised: only the first `got` bytes of each read are appended.
    QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
    for (;;) {
        const qint64 got = stream.read(buffer.data(), chunk);
        if (got <= 0)
            break;
        out.body.append(buffer.constData(), qsizetype(got));
        // position() counts decoded body bytes, not file bytes, so after each read it must equal
        // everything returned so far, in every form.
        EXPECT_EQ(stream.position(), out.body.size());
    }
    out.state = stream.state();
    return out;
}

TEST(SwfBodyStreamTest, DecodesEveryFormToTheSameBody)
{
    const QByteArray fws = bigMovie();
    const struct {
        const char* name;
        QByteArray file;
        SwfCompression compression;
    } forms[] = {{"FWS", fws, SwfCompression::None}, {"CWS", compressCws(fws), SwfCompression::Zlib},
        {"ZWS with end marker", compressZws(fws, LzmaEnd::Marker), SwfCompression::Lzma},
        {"ZWS without end marker", compressZws(fws, LzmaEnd::NoMarker), SwfCompression::Lzma}};
    for (const auto& form : forms) {
        // 1 MiB reads take large steps, 4093 lands off any power-of-two boundary, and 1 reads byte
        // by byte.
        for (const qint64 chunk : {qint64(1) << 20, qint64(4093), qint64(1)}) {
            if (chunk == 1 && form.compression != SwfCompression::None)
                continue; // byte by byte only where it is quick
            SCOPED_TRACE(testing::Message() << form.name << ", chunks of " << chunk);
            QByteArray bytes = form.file;
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            // A second stream on its own copy checks the header facts before any body is read;
            // drain() opens another.
            SwfBodyStream stream(device);
            EXPECT_EQ(stream.state(), State::Reading);
            EXPECT_EQ(stream.compression(), form.compression);
            EXPECT_EQ(stream.version(), 13);
            // The declared length is that of the uncompressed file with its header, so it is
            // fws.size() in all four forms.
            EXPECT_EQ(stream.declaredLength(), quint32(fws.size()));
            const Drained d = drain(form.file, chunk);
            EXPECT_EQ(d.state, State::End);
            // The body leaves out the 8 header bytes: signature, version and declared length.
            EXPECT_TRUE(d.body == fws.mid(8));
        }
    }
}

TEST(SwfBodyStreamTest, StopsAtTheDeclaredLength)
{
    const QByteArray fws = bigMovie();
    const QByteArray trailer = QByteArray::fromHex("563412fa") + QByteArray("\x10\x00\x00\x00", 4);
    // Each compressed stream here still decodes the whole movie, but reading must stop after 5000
    // − 8 = 4992 body bytes and count that as the end.
    const quint32 shorter = 5000; // the stream goes on past what the header declares
    // bodyBytes is the declared length minus 8; "FWS declaring 8 bytes" gives 8 − 8 = 0, an empty
    // body that still ends as End. Bytes appended behind any movie must never appear in the body.
    const struct {
        const char* name;
        QByteArray file;
        qint64 movieStart;
        qint64 bodyBytes;
    } cases[] = {
        {"FWS with bytes behind it", fws + trailer, 0, fws.size() - 8},
        {"CWS inside a projector", QByteArray(777, 'P') + compressCws(fws) + trailer, 777, fws.size() - 8},
        {"ZWS inside a projector", QByteArray(99, 'P') + compressZws(fws) + trailer, 99, fws.size() - 8},
        {"CWS decoding past the declared length", withDeclaredLength(compressCws(fws), shorter), 0, shorter - 8},
        {"ZWS decoding past the declared length", withDeclaredLength(compressZws(fws), shorter), 0, shorter - 8},
        {"FWS declaring 8 bytes", withDeclaredLength(fws, 8), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drained d = drain(c.file, 64 * 1024, c.movieStart);
        EXPECT_EQ(d.state, State::End);
        EXPECT_EQ(d.body.size(), c.bodyBytes);
        EXPECT_TRUE(d.body == fws.mid(8, qsizetype(c.bodyBytes)));
    }
}

TEST(SwfBodyStreamTest, ZwsCompressedLengthFieldIsNotTrusted)
{
    const QByteArray fws = bigMovie();
    // The ZWS compressed-length field holds 0, 1 or its maximum; in each case decoding still
    // reaches the full body and ends as End.
    for (const quint32 field : {0u, 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(field);
        QByteArray zws = compressZws(fws);
        // Little-endian into bytes 8 to 11: byte i takes bits 8i to 8i+7, so 0xFFFFFFFF sets all
        // four to 0xFF.
        for (int i = 0; i < 4; ++i)
            zws[8 + i] = char((field >> (8 * i)) & 0xFF);
        QBuffer device(&zws);
        device.open(QIODevice::ReadOnly);
        // A stream built only to read the field back: it reports the raw value as stored.
        EXPECT_EQ(SwfBodyStream(device).lzmaCompressedLengthField(), field);
        const Drained d = drain(zws);
        EXPECT_EQ(d.state, State::End);
        EXPECT_TRUE(d.body == fws.mid(8));
    }
}

TEST(SwfBodyStreamTest, BadBodiesSayWhatIsWrong)
{
    const QByteArray fws = bigMovie();
    const QByteArray cws = compressCws(fws);
    const QByteArray zws = compressZws(fws);
    // After the two zlib header bytes, 0xFF starts a block of the reserved
    // type 3.
    const QByteArray badBlock = cws.left(10) + QByteArray(100, '\xFF');
    QByteArray badLzmaProps = zws;
    badLzmaProps[12] = char(225); // lc/lp/pb out of range
    // Bytes 13 to 16 follow the properties byte at 12; all are set to 0xFF, and the declared
    // length is raised to its maximum too.
    QByteArray hugeDictionary = withDeclaredLength(zws, 0xFFFFFFFFu);
    for (int i = 13; i < 17; ++i)
        hugeDictionary[i] = char(0xFF);
    // Truncated where the data runs out before the declared length or before the header is whole;
    // Corrupt where the decoder rejects the data; NotMovie for a wrong or lower-case signature, a
    // declared length under 8, text or an empty file. A 6-byte cut is Truncated, not NotMovie,
    // because its signature is already complete.
    const struct {
        const char* name;
        QByteArray file;
        State state;
    } cases[] = {
        {"FWS cut short", fws.left(fws.size() - 100), State::Truncated},
        {"CWS cut in mid-stream", cws.left(cws.size() / 2), State::Truncated},
        {"CWS decoding to fewer bytes than declared", withDeclaredLength(cws, quint32(fws.size() + 1)),
            State::Truncated},
        {"ZWS cut in mid-stream", zws.left(zws.size() / 2), State::Truncated},
        {"ZWS with end marker, fewer bytes than declared", withDeclaredLength(zws, quint32(fws.size() + 1)),
            State::Truncated},
        // Without a marker the coder's last bytes may still yield a byte or
        // two: a shortfall shows once the data has run out.
        {"ZWS without end marker, fewer bytes than declared",
            withDeclaredLength(compressZws(fws, LzmaEnd::NoMarker), quint32(fws.size() + 1000)), State::Truncated},
        {"ZWS without its properties", zws.left(14), State::Truncated},
        {"CWS that does not inflate", badBlock, State::Corrupt},
        {"CWS with no zlib header", cws.left(8) + QByteArray(100, '\x55'), State::Corrupt},
        {"ZWS with impossible properties", badLzmaProps, State::Corrupt},
        {"ZWS asking for a 4 GiB dictionary", hugeDictionary, State::Corrupt},
        {"header cut", cws.left(6), State::Truncated},
        {"declared length under 8", withDeclaredLength(cws, 7), State::NotMovie},
        {"lower-case signature", "cws" + cws.mid(3), State::NotMovie},
        {"text", "not a movie at all", State::NotMovie},
        {"empty", QByteArray(), State::NotMovie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drain(c.file, 64 * 1024).state, c.state);
    }
}

// A tiny stream that claims 4 GiB: reading it to the end takes the buffers
// the reader always has and ends as Truncated where the data ends.
TEST(SwfBodyStreamTest, DecompressionBombEndsWhereItsDataEnds)
{
    // 8 MiB of zeros compress to under 64 KiB while the header claims 0xFFFFFFFF bytes.
    SwfMovie movie;
    movie.tags = {SwfTag{87, QByteArray(8 << 20, '\0')}};
    movie.declaredLength = 0xFFFFFFFFu;
    const QByteArray fws = makeSwf(movie);
    for (const QByteArray& bomb : {compressCws(fws), compressZws(fws)}) {
        // Guards the premise: the compressed form must be tiny next to what it claims.
        ASSERT_LT(bomb.size(), 64 * 1024);
        const Drained d = drain(bomb, 1 << 20);
        EXPECT_EQ(d.state, State::Truncated);
        // Every byte the data really holds still comes out before the stream reports Truncated.
        EXPECT_EQ(d.body.size(), fws.size() - 8);
    }
}

// A device whose reads fail part way, as a disk with a bad sector does.
class FailingDevice : public QIODevice {
public:
    // Unbuffered sends each read straight to readData, so the failure happens at exactly failAt.
    FailingDevice(QByteArray bytes, qint64 failAt) : m_bytes(std::move(bytes)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Past failAt every call returns -1, the QIODevice error value, never 0, which would mean
        // end of data.
        if (m_at >= m_failAt)
            return -1;
        // A read is cut at failAt: with failAt 10 and a 64 KiB request at offset 0 it gives 10
        // bytes, and the next call fails.
        const qint64 n = qMin(max, qMin<qint64>(m_failAt, m_bytes.size()) - m_at);
        memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
    qint64 m_at = 0;
};

TEST(SwfBodyStreamTest, ReadErrorsAreNotTakenForTheEnd)
{
    const QByteArray fws = bigMovie();
    for (const QByteArray& file : {fws, compressCws(fws), compressZws(fws)}) {
        // 4 fails inside the 8-byte header, 10 just past it, and half the file in the middle of
        // the body.
        for (const qint64 failAt : {qint64(4), qint64(10), file.size() / 2}) {
            SCOPED_TRACE(testing::Message() << file.left(3).constData() << " failing at " << failAt);
            FailingDevice device(file, failAt);
            SwfBodyStream stream(device);
            QByteArray buffer(64 * 1024, Qt::Uninitialized);
            while (stream.read(buffer.data(), buffer.size()) > 0) {
            }
            // A device failure must show as ReadError, never as End or Truncated.
            EXPECT_EQ(stream.state(), State::ReadError);
        }
    }
}

} // namespace

namespace {

// Reads an input kept from fuzzing under BRINDLEX_FUZZ_FINDS/<target>/<name>; a failed open is
// reported but the test goes on with what readAll() returns.
QByteArray keptFind(const char* target, const char* name)
{
    QFile file(QStringLiteral(BRINDLEX_FUZZ_FINDS "/%1/%2").arg(QLatin1String(target), QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// zlib may hold output that an earlier, small read had no room for: at the
// end of the input it still gets a last call, so the size of the reads never
// changes what a stream decodes to. (A real movie cut short, found by fuzzing.)
TEST(SwfBodyStreamTest, TheSizeOfTheReadsDoesNotChangeTheBody)
{
    const QByteArray bytes = keptFind("swf_body_stream_fuzz", "swf-body-stream-read-size.swf");
    const QByteArray fws = bigMovie();
    // Cutting 300 bytes off the end leaves a zlib stream that stops in mid-data.
    const QByteArray cut = compressCws(fws).chopped(300);
    for (const QByteArray& file : {bytes, cut, compressZws(fws).chopped(300)}) {
        SCOPED_TRACE(file.left(3).constData());
        const Drained big = drain(file, 65536);
        // Reads of 1, 777 and 4096 bytes must give the same body and state as one 64 KiB drain.
        for (const qint64 chunk : {1, 777, 4096}) {
            const Drained small = drain(file, chunk);
            EXPECT_EQ(small.body, big.body) << chunk;
            EXPECT_EQ(small.state, big.state) << chunk;
        }
    }
    // Shows that the cut zlib file really ends as Truncated, so the equalities above compare two
    // truncated reads.
    EXPECT_EQ(drain(cut, 777).state, State::Truncated);
}

// What a file keeps behind the movie's stored bytes is found, to be kept by a save.
TEST(SwfBodyStreamTest, StoredEndIsWhereTheStreamEnds)
{
    const QByteArray fws = bigMovie();
    const QByteArray cws = compressCws(fws);
    QByteArray lying = compressZws(fws);
    // The ZWS compressed-length field is set to 1, far less than the stream it describes.
    lying.replace(8, 4, QByteArray::fromHex("01000000"));
    const struct {
        const char* name;
        QByteArray file;
        qint64 end;
    } cases[] = {
        {"FWS", fws + "behind", fws.size()},
        {"CWS", cws + "behind", cws.size()},
        {"ZWS with end marker", compressZws(fws, LzmaEnd::Marker) + "behind", compressZws(fws, LzmaEnd::Marker).size()},
        {"ZWS without end marker", compressZws(fws, LzmaEnd::NoMarker) + "behind",
         compressZws(fws, LzmaEnd::NoMarker).size()},
        {"ZWS whose length field is too small", lying + "behind", -1},
        {"CWS whose stream runs to the end", cws.chopped(2), -1},
    };
    // storedEnd() is checked only after the stream has been read to its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        SwfBodyStream stream(device);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        while (stream.read(buffer.data(), buffer.size()) > 0) {
        }
        // storedEnd() is the file offset just past the movie's stored bytes, where the appended
        // "behind" begins; it is -1 for a ZWS whose length field is too small and for a CWS stream
        // cut off at the end of the file.
        EXPECT_EQ(stream.storedEnd(), c.end);
    }
}

} // namespace
