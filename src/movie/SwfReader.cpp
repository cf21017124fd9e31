/*
 * Reads a movie's header and its first frame's background colour without loading the whole file.
 * ReadUncompressedPrefix checks the signature and returns a bounded prefix as if the movie were
 * stored uncompressed, inflating with zlib or decoding with liblzma according to the first byte.
 * ParseSwfSummary decodes the frame rectangle, rate and count from that prefix and scans tags
 * until the first frame ends. ReadSwfSummary chains the two with a 1 MiB cap.
 */
#include "movie/SwfReader.h"

#include <QFile>
#include <lzma.h>
#include <zlib.h>

namespace brindlex {

namespace {

// How much of a movie is looked at for the first frame's background colour;
// it comes before the frame's pictures and sounds in every writer's output.
constexpr qsizetype kSummaryBytes = 1 << 20;
// Compressed input is fed to the decoders in pieces of this size, so memory stays near the size of
// the output.
constexpr qint64 kReadChunk = 64 * 1024;

// Little-endian, as are the length in the header and the tag headers.
quint32 u32At(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

quint16 u16At(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

QByteArray inflatePrefix(QFile& file, qsizetype want)
{
    // The output is allocated at full size up front and trimmed at the end to what the stream
    // actually produced.
    QByteArray out(want, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(want);
    QByteArray in;
    int ret = Z_OK;
    // Stops when the prefix is full, the input runs out, or inflate returns anything but Z_OK
    // (Z_STREAM_END at the body's end, or an error). Whatever was produced by then is kept.
    while (z.avail_out > 0 && ret == Z_OK) {
        in = file.read(kReadChunk);
        if (in.isEmpty())
            break;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        // Each chunk is drained before the next read, so no input is dropped between reads.
        while (z.avail_in > 0 && z.avail_out > 0 && ret == Z_OK)
            ret = inflate(&z, Z_NO_FLUSH);
    }
    out.truncate(want - qsizetype(z.avail_out));
    inflateEnd(&z);
    return out;
}

QByteArray unlzmaPrefix(QFile& file, qsizetype want, quint32 uncompressedBody)
{
    // Rebuild the .lzma header liblzma knows: properties, then the size.
    const QByteArray props = file.read(5);
    if (props.size() != 5)
        return {};
    QByteArray header = props;
    // The 8-byte size field is the body's length, little-endian, with its top 4 bytes zero. For
    // example, 1000 becomes E8 03 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        header.append(char(i < 4 ? (uncompressedBody >> (8 * i)) & 0xFF : 0));
    lzma_stream s = LZMA_STREAM_INIT;
    // Decoder memory is capped at 256 MiB; a stream that needs more stops in lzma_code with
    // whatever was decoded before.
    if (lzma_alone_decoder(&s, 256u << 20) != LZMA_OK)
        return {};
    QByteArray out(want, Qt::Uninitialized);
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = size_t(want);
    // The rebuilt header is consumed first, and reads from the file begin only once it is used up.
    s.next_in = reinterpret_cast<const uint8_t*>(header.constData());
    s.avail_in = size_t(header.size());
    lzma_ret ret = LZMA_OK;
    QByteArray in;
    while (s.avail_out > 0 && ret == LZMA_OK) {
        if (s.avail_in == 0) {
            in = file.read(kReadChunk);
            if (in.isEmpty())
                break;
            s.next_in = reinterpret_cast<const uint8_t*>(in.constData());
            s.avail_in = size_t(in.size());
        }
        ret = lzma_code(&s, LZMA_RUN);
    }
    out.truncate(want - qsizetype(s.avail_out));
    lzma_end(&s);
    return out;
}

// A signed field of `bits` bits starting at bit `at` (0 = top bit of byte 0).
qint32 signedBits(const QByteArray& b, int at, int bits)
{
    // A zero-width field is 0; without this check the sign test below would shift by -1.
    if (bits == 0)
        return 0;
    quint32 v = 0;
    for (int i = 0; i < bits; ++i) {
        const int bit = at + i;
        // Bits are read most significant first and may cross byte boundaries. With at=5 and
        // bits=3, the low three bits of byte 0 are read.
        v = (v << 1) | ((quint8(b[bit / 8]) >> (7 - bit % 8)) & 1u);
    }
    // Sign extension: when the field's top bit is set, every bit above the field is set as well.
    // For example, bits=4 and v=0b1110 give -2; a 32-bit field is already full width.
    if (bits < 32 && (v >> (bits - 1)) & 1u)
        v |= ~0u << bits;
    return qint32(v);
}

} // namespace

QByteArray ReadUncompressedPrefix(const QString& path, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(8);
    if (header.size() < 8 || header[1] != 'W' || header[2] != 'S')
        return {};
    // For an uncompressed movie the prefix is simply the file's first maxBytes bytes, header
    // included.
    if (header[0] == 'F')
        return header + file.read(qMax<qsizetype>(0, maxBytes - 8));
    const quint32 length = u32At(header, 4);
    // The header's length counts its own 8 bytes. The body to decode is therefore the lesser of
    // maxBytes and that length, minus 8, and never negative. For a length of 500000 with a 1 MiB
    // cap, 499992 bytes are decoded.
    const qsizetype want = qMax<qsizetype>(0, qMin<qsizetype>(maxBytes, qsizetype(length)) - 8);
    if (header[0] == 'C')
        return header + inflatePrefix(file, want);
    if (header[0] == 'Z') {
        if (file.read(4).size() != 4) // the compressed length: the stream's own end says enough
            return {};
        // A declared length under 8 gives a size field of 0.
        return header + unlzmaPrefix(file, want, length >= 8 ? length - 8 : 0);
    }
    return {};
}

std::optional<SwfSummary> ParseSwfSummary(const QByteArray& b)
{
    if (b.size() < 9 || b[1] != 'W' || b[2] != 'S')
        return std::nullopt;
    SwfSummary s;
    switch (b[0]) {
    case 'F': s.compression = SwfCompression::None; break;
    case 'C': s.compression = SwfCompression::Zlib; break;
    case 'Z': s.compression = SwfCompression::Lzma; break;
    default: return std::nullopt;
    }
    s.version = quint8(b[3]);
    s.fileLength = u32At(b, 4);
    // Nbits is the top 5 bits of byte 8. The rectangle then takes 5 + 4·Nbits bits, rounded up to
    // whole bytes: Nbits 15 gives 65 bits, which is 9 bytes.
    const int nbits = quint8(b[8]) >> 3;
    const qsizetype rectBytes = (5 + 4 * nbits + 7) / 8;
    const qsizetype after = 8 + rectBytes;
    // The frame rate and count, 4 more bytes, must also be present; otherwise the header is
    // incomplete.
    if (b.size() < after + 4)
        return std::nullopt;
    const QByteArray rect = b.mid(8, rectBytes);
    s.xMin = signedBits(rect, 5, nbits);
    s.xMax = signedBits(rect, 5 + nbits, nbits);
    s.yMin = signedBits(rect, 5 + 2 * nbits, nbits);
    s.yMax = signedBits(rect, 5 + 3 * nbits, nbits);
    s.frameRate = u16At(b, after);
    s.frameCount = u16At(b, after + 2);

    qsizetype at = after + 4;
    while (at + 2 <= b.size()) {
        const quint16 tagHeader = u16At(b, at);
        const quint16 code = tagHeader >> 6;
        qint64 length = tagHeader & 0x3F;
        at += 2;
        // A long tag header: the real length is a u32 that follows it. A prefix that ends inside
        // that u32 stops the scan.
        if (length == 0x3F) {
            if (at + 4 > b.size())
                break;
            length = u32At(b, at);
            at += 4;
        }
        if (code == 0 || code == 1) // End, ShowFrame: the first frame is over
            break;
        // Tag 9 holds RGB bytes, packed here with red in the low byte. When those bytes lie past
        // the prefix, the colour stays unset.
        if (code == 9 && length >= 3 && at + 3 <= b.size()) {
            s.backgroundColour = quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8
                                 | quint32(quint8(b[at + 2])) << 16;
            break;
        }
        // Any other tag is skipped by its length, and a length that runs past the prefix ends the
        // loop with what was found.
        at += length;
    }
    return s;
}

std::optional<SwfSummary> ReadSwfSummary(const QString& path)
{
    return ParseSwfSummary(ReadUncompressedPrefix(path, kSummaryBytes));
}

} // namespace brindlex
