/*
 * Encodes a movie's header summary and tag-walk facts in the index's compact form and decodes them
 * back. FactsWriter appends variable-length integers (zig-zagged when signed) and length-prefixed
 * bytes; FactsReader reads them in the same order and latches a failure on truncation or an
 * out-of-range value. encodeMovieFacts and readMovieFacts must list the fields in the same order
 * and write optional values' placeholders alike; decodeValue adds the version check and requires
 * that every byte is taken.
 */
#include "index/FactsCodec.h"

#include <limits>

namespace brindlex {

namespace {

constexpr quint64 kFactsVersion = 1;

} // namespace

void FactsWriter::unsignedNumber(quint64 value)
{
    // Seven bits a byte, low bits first, with the high bit set on every byte but the last: 300
    // (0x12C) becomes 0xAC 0x02, and values below 128 take a single byte.
    while (value >= 0x80) {
        m_out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    m_out.append(char(value));
}

void FactsWriter::signedNumber(qint64 value)
{
    // Zig-zag: 0, -1, 1, -2 become 0, 1, 2, 3, so small negatives stay short; value >> 63 is all
    // ones for a negative and zero otherwise.
    unsignedNumber((quint64(value) << 1) ^ quint64(value >> 63));
}

void FactsWriter::bytes(const QByteArray& value)
{
    unsignedNumber(quint64(value.size()));
    m_out.append(value);
}

quint64 FactsReader::unsignedNumber(quint64 max)
{
    quint64 value = 0;
    // Stops at the first byte without its high bit; running out of bytes, or needing an eleventh
    // byte (shift 70), fails.
    for (int shift = 0; !m_failed; shift += 7) {
        if (m_at >= m_bytes.size() || shift > 63) {
            m_failed = true;
            break;
        }
        const quint8 byte = quint8(m_bytes[m_at++]);
        value |= quint64(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            break;
    }
    if (value > max)
        m_failed = true;
    // Once failed, no more bytes are read and every later read returns 0, so a caller can read all
    // fields and check failed() once.
    return m_failed ? 0 : value;
}

qint64 FactsReader::signedNumber()
{
    const quint64 value = unsignedNumber();
    // Undoes the zig-zag: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
    return qint64(value >> 1) ^ -qint64(value & 1);
}

QByteArray FactsReader::bytes()
{
    // The length may be at most the bytes left, so a corrupt length fails instead of reading past
    // the end.
    const quint64 length = unsignedNumber(quint64(m_bytes.size() - m_at));
    if (m_failed)
        return {};
    const QByteArray value = m_bytes.mid(m_at, qsizetype(length));
    m_at += qsizetype(length);
    return value;
}

QByteArray encodeMovieFacts(const MovieFacts& facts)
{
    FactsWriter out;
    out.unsignedNumber(kFactsVersion);
    out.flag(facts.summary.has_value());
    if (const std::optional<SwfSummary>& s = facts.summary) {
        out.unsignedNumber(quint64(s->compression));
        out.unsignedNumber(s->version);
        out.unsignedNumber(s->fileLength);
        for (qint32 edge : {s->xMin, s->xMax, s->yMin, s->yMax})
            out.signedNumber(edge);
        out.unsignedNumber(s->frameRate);
        out.unsignedNumber(s->frameCount);
        out.flag(s->backgroundColour.has_value());
        // Written as 0 even when absent, so each record has the same field sequence; the reader
        // reads it either way and keeps it only when the flag was set.
        out.unsignedNumber(s->backgroundColour.value_or(0));
        out.unsignedNumber(s->widthPixels);
        out.unsignedNumber(s->heightPixels);
        out.signedNumber(s->frameRateOffset);
        out.signedNumber(s->firstTagOffset);
        out.flag(s->backgroundColourOffset.has_value());
        out.signedNumber(s->backgroundColourOffset.value_or(0));
    }
    const SwfTagFacts& w = facts.walk;
    out.unsignedNumber(quint64(w.outcome));
    out.unsignedNumber(quint64(w.state));
    out.unsignedNumber(quint64(w.compression));
    out.unsignedNumber(w.version);
    out.unsignedNumber(w.declaredLength);
    out.signedNumber(w.bytesPresent);
    out.unsignedNumber(w.framesPresent);
    out.unsignedNumber(quint64(w.script));
    out.flag(w.fileAttributes.has_value());
    out.unsignedNumber(w.fileAttributes.value_or(0));
    out.bytes(w.metadataTitle.toUtf8());
    out.flag(w.productInfo.has_value());
    if (const std::optional<SwfProductInfo>& p = w.productInfo) {
        out.unsignedNumber(p->product);
        out.unsignedNumber(p->edition);
        out.unsignedNumber(p->major);
        out.unsignedNumber(p->minor);
        out.unsignedNumber(p->build);
        out.flag(p->compiled.has_value());
        // Milliseconds since the epoch, with the same placeholder rule as the other optional
        // values.
        out.signedNumber(p->compiled ? p->compiled->toMSecsSinceEpoch() : 0);
    }
    out.unsignedNumber(quint64(w.protect));
    out.unsignedNumber(quint64(w.debugger));
    return out.result();
}

namespace {

MovieFacts readMovieFacts(FactsReader& in)
{
    // Each reads with a maximum, so a value too wide for its field fails the record rather than
    // wrapping.
    const auto u32 = [&] { return quint32(in.unsignedNumber(0xFFFFFFFFu)); };
    const auto u16 = [&] { return quint16(in.unsignedNumber(0xFFFF)); };
    const auto u8 = [&] { return quint8(in.unsignedNumber(0xFF)); };
    const auto i32 = [&] {
        const qint64 value = in.signedNumber();
        // signedNumber has no maximum of its own, so the 32-bit range is checked here.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            in.fail();
        return qint32(value);
    };
    MovieFacts facts;
    if (in.flag()) {
        SwfSummary s;
        // Enum values are read with a maximum of 2, so only 0 to 2 decode; anything larger fails
        // the record.
        s.compression = SwfCompression(in.unsignedNumber(2));
        s.version = u8();
        s.fileLength = u32();
        s.xMin = i32();
        s.xMax = i32();
        s.yMin = i32();
        s.yMax = i32();
        s.frameRate = u16();
        s.frameCount = u16();
        const bool hasColour = in.flag();
        const quint32 colour = u32();
        if (hasColour)
            s.backgroundColour = colour;
        s.widthPixels = u32();
        s.heightPixels = u32();
        s.frameRateOffset = in.signedNumber();
        s.firstTagOffset = in.signedNumber();
        const bool hasOffset = in.flag();
        const qint64 offset = in.signedNumber();
        if (hasOffset)
            s.backgroundColourOffset = offset;
        facts.summary = s;
    }
    SwfTagFacts& w = facts.walk;
    w.outcome = SwfWalkOutcome(in.unsignedNumber(2));
    w.state = MovieState(in.unsignedNumber(2));
    w.compression = SwfCompression(in.unsignedNumber(2));
    w.version = u8();
    w.declaredLength = u32();
    w.bytesPresent = in.signedNumber();
    w.framesPresent = u32();
    w.script = ScriptKind(in.unsignedNumber(2));
    const bool hasAttributes = in.flag();
    const quint32 attributes = u32();
    if (hasAttributes)
        w.fileAttributes = attributes;
    w.metadataTitle = QString::fromUtf8(in.bytes());
    if (in.flag()) {
        SwfProductInfo p;
        p.product = u32();
        p.edition = u32();
        p.major = u8();
        p.minor = u8();
        p.build = in.unsignedNumber();
        const bool hasDate = in.flag();
        const qint64 ms = in.signedNumber();
        if (hasDate)
            p.compiled = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        w.productInfo = p;
    }
    w.protect = SwfLock(in.unsignedNumber(2));
    w.debugger = SwfLock(in.unsignedNumber(2));
    return facts;
}


} // namespace

std::optional<MovieFacts> decodeMovieFacts(const QByteArray& bytes)
{
    // None unless the version is 1, every field decodes in range and no byte is left over.
    return decodeValue(bytes, kFactsVersion, readMovieFacts);
}

} // namespace brindlex
