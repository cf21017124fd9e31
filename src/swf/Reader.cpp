#include "swf/Reader.h"

#include "swf/BodyStream.h"
#include "platform/FileSystemName.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QIODevice>

namespace brindlex {

namespace {

constexpr qsizetype kFirstSummaryBytes = 16 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

quint32 u32At(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

quint16 u16At(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// A signed field of `bits` bits starting at bit `at` (0 = top bit of byte 0).
qint32 signedBits(const QByteArray& b, int at, int bits)
{
    if (bits == 0)
        return 0;
    quint32 v = 0;
    for (int i = 0; i < bits; ++i) {
        const int bit = at + i;
        v = (v << 1) | ((quint8(b[bit / 8]) >> (7 - bit % 8)) & 1u);
    }
    if (bits < 32 && (v >> (bits - 1)) & 1u)
        v |= ~0u << bits;
    return qint32(v);
}

// The same field read as an unsigned number (bits < 32).
quint32 unsignedBits(const QByteArray& b, int at, int bits)
{
    return bits == 0 ? 0u : quint32(signedBits(b, at, bits)) & ((1u << bits) - 1u);
}

quint32 colourOf(const QByteArray& rgb)
{
    return quint32(quint8(rgb[0])) | quint32(quint8(rgb[1])) << 8 | quint32(quint8(rgb[2])) << 16;
}

// Bytes of a movie held in memory.
class BufferBytes {
public:
    explicit BufferBytes(const QByteArray& bytes) : m_bytes(bytes) {}
    [[nodiscard]] QByteArray read(qint64 offset, qint64 count) const
    {
        if (offset >= m_bytes.size())
            return {};
        return m_bytes.mid(qsizetype(offset), qsizetype(qMin<qint64>(count, m_bytes.size() - offset)));
    }

private:
    const QByteArray& m_bytes;
};

// Bytes of a movie file, read a window at a time so that a walk over many
// small tags does not cost a system call per tag.
class DeviceBytes {
public:
    explicit DeviceBytes(QIODevice& device) : m_device(device) {}
    [[nodiscard]] QByteArray read(qint64 offset, qint64 count)
    {
        if (m_start < 0 || offset < m_start || offset + count > m_start + m_window.size()) {
            m_window.clear();
            m_start = offset;
            if (!m_device.seek(offset))
                return {};
            m_window = m_device.read(qMax<qint64>(count, kReadChunk));
        }
        return m_window.mid(qsizetype(offset - m_start), qsizetype(count));
    }

private:
    QIODevice& m_device;
    QByteArray m_window;
    qint64 m_start = -1;
};

template <typename Bytes>
std::optional<qint64> walkToBackgroundColour(Bytes& bytes, qint64 at)
{
    for (;;) {
        const QByteArray header = bytes.read(at, 2);
        if (header.size() < 2)
            return std::nullopt;
        const quint16 tagHeader = u16At(header, 0);
        const quint16 code = tagHeader >> 6;
        qint64 length = tagHeader & 0x3F;
        at += 2;
        if (length == 0x3F) {
            const QByteArray longLength = bytes.read(at, 4);
            if (longLength.size() < 4)
                return std::nullopt;
            length = u32At(longLength, 0);
            at += 4;
        }
        if (code == 0 || code == 1) // End, ShowFrame: the first frame is over
            return std::nullopt;
        if (code == 9) {
            // The colour lies inside this tag, and all three bytes are there.
            if (length < 3 || bytes.read(at, 3).size() < 3)
                return std::nullopt;
            return at;
        }
        at += length;
    }
}

} // namespace

QByteArray ReadUncompressedPrefix(QIODevice& device, qsizetype maxBytes)
{
    SwfBodyStream body(device);
    if (body.header().size() < 8)
        return {};
    QByteArray out = body.header();
    if (body.compression() == SwfCompression::None) {
        // Stored bytes are shown as they are, also past a declared length that is too small.
        return out + device.read(qMax<qsizetype>(0, maxBytes - 8));
    }
    const qsizetype want = qMax<qsizetype>(0, qMin<qint64>(maxBytes, body.declaredLength()) - 8);
    out.resize(8 + want);
    out.truncate(8 + qMax<qint64>(0, readFully(body, out.data() + 8, want)));
    return out;
}

QByteArray ReadUncompressedPrefix(const QString& path, qsizetype maxBytes)
{
    QFile file;
    if (!openForReading(file, path))
        return {};
    return ReadUncompressedPrefix(file, maxBytes);
}

quint32 TwipsToPixels(quint32 twips)
{
    quint32 pixels = twips / 20;
    const quint32 rest = twips % 20;
    if (rest > 10 || (rest == 10 && (pixels & 1u)))
        ++pixels;
    return pixels;
}

std::optional<SwfSummary> ParseSwfHeader(const QByteArray& b)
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
    const int nbits = quint8(b[8]) >> 3;
    const qsizetype rectBytes = (5 + 4 * nbits + 7) / 8;
    const qsizetype after = 8 + rectBytes;
    if (b.size() < after + 4)
        return std::nullopt;
    const QByteArray rect = b.mid(8, rectBytes);
    s.xMin = signedBits(rect, 5, nbits);
    s.xMax = signedBits(rect, 5 + nbits, nbits);
    s.yMin = signedBits(rect, 5 + 2 * nbits, nbits);
    s.yMax = signedBits(rect, 5 + 3 * nbits, nbits);
    s.widthPixels = TwipsToPixels(unsignedBits(rect, 5 + nbits, nbits));
    s.heightPixels = TwipsToPixels(unsignedBits(rect, 5 + 3 * nbits, nbits));
    s.frameRate = u16At(b, after);
    s.frameCount = u16At(b, after + 2);
    s.frameRateOffset = after + 1;
    s.firstTagOffset = after + 4;
    return s;
}

std::optional<qint64> FindBackgroundColour(const QByteArray& movie, qint64 firstTag)
{
    BufferBytes bytes(movie);
    return walkToBackgroundColour(bytes, firstTag);
}

std::optional<qint64> FindBackgroundColour(QIODevice& movie, qint64 firstTag)
{
    DeviceBytes bytes(movie);
    return walkToBackgroundColour(bytes, firstTag);
}

std::optional<SwfSummary> ParseSwfSummary(const QByteArray& b)
{
    std::optional<SwfSummary> s = ParseSwfHeader(b);
    if (!s)
        return std::nullopt;
    s->backgroundColourOffset = FindBackgroundColour(b, s->firstTagOffset);
    if (s->backgroundColourOffset)
        s->backgroundColour = colourOf(b.mid(qsizetype(*s->backgroundColourOffset), 3));
    return s;
}

std::optional<SwfSummary> ReadSwfSummary(QIODevice& file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kSwfHeaderMaxBytes);
    if (!head.startsWith("FWS")) {
        // The colour almost always sits in the first few hundred bytes: decode
        // a little first, and up to the full amount only when the walk needs it.
        const QByteArray first = ReadUncompressedPrefix(file, kFirstSummaryBytes);
        std::optional<SwfSummary> s = ParseSwfSummary(first);
        if (s && !s->backgroundColourOffset && first.size() == kFirstSummaryBytes)
            s = ParseSwfSummary(ReadUncompressedPrefix(file, kSwfSummaryBytes));
        return s;
    }
    // An uncompressed movie is walked in the file, past tags of any size, so
    // that this finds the colour exactly where the page's header reading does.
    std::optional<SwfSummary> s = ParseSwfHeader(head);
    if (!s)
        return std::nullopt;
    s->backgroundColourOffset = FindBackgroundColour(file, s->firstTagOffset);
    if (s->backgroundColourOffset && file.seek(*s->backgroundColourOffset)) {
        const QByteArray rgb = file.read(3);
        if (rgb.size() == 3)
            s->backgroundColour = colourOf(rgb);
        else
            s->backgroundColourOffset.reset();
    }
    return s;
}

std::optional<SwfSummary> ReadSwfSummary(const QString& path)
{
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    return ReadSwfSummary(file);
}

} // namespace brindlex
