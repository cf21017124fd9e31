/*
 * Builds SWF movies byte by byte for tests. The SwfTag factories make tag bodies, and tagBytes
 * frames each one with a short or long record header. makeSwf writes the FWS header, stage
 * rectangle, frame rate, frame count and tags, then patches the length field. compressCws and
 * compressZws rewrite everything after the 8-byte header with zlib or LZMA, keeping the header's
 * declared uncompressed length. PackedBits and BitWriter pack rectangle and shape records most
 * significant bit first, with zero padding in the last byte.
 */
#include "support/SwfFixture.h"

#include <algorithm>
#include <lzma.h>
#include <stdexcept>
#include <zlib.h>

namespace brindlex::test {

namespace {

void putU16(QByteArray& out, quint16 v)
{
    // Low byte first, the order of every integer in the movie header and tags.
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

int bitsFor(quint32 v)
{
    int n = 1; // a sign bit, as writers of the format do
    // Adds one per significant bit: 8000 needs 13 bits, so the result is 14, and 0 gives 1.
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Bits written most significant first, as the format packs them.
class PackedBits {
public:
    void put(quint32 value, int bits)
    {
        // Takes the low `bits` bits of value from the top down; higher bits are dropped, so a
        // width set too small truncates the value.
        for (int i = bits - 1; i >= 0; --i) {
            m_acc = (m_acc << 1) | ((value >> i) & 1u);
            if (++m_used == 8) {
                m_out.append(char(m_acc));
                m_acc = 0;
                m_used = 0;
            }
        }
    }
    QByteArray finish()
    {
        // Pads a partial byte with zero bits on the right, so three bits 101 become 10100000.
        if (m_used > 0)
            m_out.append(char(m_acc << (8 - m_used)));
        // Only the partial byte is reset; m_out is kept, so a second call returns the same bytes
        // again.
        m_acc = 0;
        m_used = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_used = 0;
};

QByteArray rectBytes(const SwfMovie& m)
{
    // For the default 0..11000 by 0..8000 stage, the widths are 1, 15, 1 and 14. So n is 15, and
    // the record holds 5 + 4 * 15 = 65 bits, 9 bytes.
    const int n = m.nbits >= 0 ? m.nbits
                               : std::max({bitsFor(m.xmin), bitsFor(m.xmax), bitsFor(m.ymin), bitsFor(m.ymax)});
    PackedBits bits;
    bits.put(quint32(n), 5);
    for (quint32 v : {m.xmin, m.xmax, m.ymin, m.ymax})
        bits.put(v, n);
    return bits.finish();
}

} // namespace

SwfTag SwfTag::setBackgroundColor(quint8 red, quint8 green, quint8 blue)
{
    QByteArray body;
    body.append(char(red)).append(char(green)).append(char(blue));
    // Tag code 9 with three colour bytes; a 3-byte body gets the 2-byte header.
    return {9, body, false};
}

SwfTag SwfTag::fileAttributes(quint32 flags)
{
    QByteArray body;
    putU32(body, flags);
    return {69, body, false};
}

SwfTag SwfTag::metadata(const QByteArray& xml)
{
    QByteArray body = xml;
    // The XML is stored NUL-terminated.
    body.append('\0');
    return {77, body, false};
}

SwfTag SwfTag::filledRectangle(quint16 id, quint32 width, quint32 height, quint8 red, quint8 green, quint8 blue)
{
    // Reuses SwfMovie for its rectangle fields: xmin and ymin stay 0 and nbits stays -1, so
    // rectBytes picks the smallest width.
    SwfMovie bounds;
    bounds.xmax = width;
    bounds.ymax = height;
    QByteArray body;
    putU16(body, id);
    body += rectBytes(bounds);
    body += char(1);                                    // one fill style:
    body += char(0x00);                                 // solid,
    body += char(red), body += char(green), body += char(blue);
    body += char(0);                                    // no line styles
    PackedBits bits;
    bits.put(1, 4);                                     // fill index bits
    bits.put(0, 4);                                     // line index bits
    bits.put(0b000101, 6);                              // style change: fill style 1, move to
    bits.put(1, 5);                                     // move bits
    bits.put(0, 1);                                     // x
    bits.put(0, 1);                                     // y
    bits.put(1, 1);                                     // fill style 1
    // The mask keeps negative deltas as 16-bit two's complement: -100 is written as 0xFF9C. This
    // is why width and height must stay at or below 32767.
    const auto edge = [&bits](bool vertical, qint32 delta) {
        bits.put(0b11, 2);                              // straight edge
        bits.put(16 - 2, 4);                            // 16-bit deltas
        bits.put(0, 1);                                 // not a general line
        bits.put(vertical ? 1 : 0, 1);
        bits.put(quint32(delta) & 0xFFFF, 16);
    };
    // The edges go right, down, left and up from the origin, so the outline closes where it
    // started.
    edge(false, qint32(width));
    edge(true, qint32(height));
    edge(false, -qint32(width));
    edge(true, -qint32(height));
    bits.put(0, 6);                                     // end of shape
    body += bits.finish();
    // Only code and body are given, so longHeader takes its default false.
    return {2, body}; // DefineShape
}

namespace {

// Bits written high first, as movies store their records.
class BitWriter {
public:
    void unsignedBits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bits.push_back((value >> i) & 1);
    }
    // Keeps the low `count` bits of the two's complement form, so -3 in 4 bits is 1101.
    void signedBits(qint32 value, int count) { unsignedBits(quint32(value) & ((1u << count) - 1), count); }
    QByteArray bytes() const
    {
        // Rounds up to whole bytes; unused low bits of the last byte stay zero.
        QByteArray out((m_bits.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < m_bits.size(); ++i) {
            if (m_bits[i])
                out[qsizetype(i / 8)] = char(out[qsizetype(i / 8)] | (0x80 >> (i % 8)));
        }
        return out;
    }

private:
    std::vector<bool> m_bits;
};

int signedWidth(std::initializer_list<qint32> values)
{
    // Starting at 2 means even 0 and -1 get two bits.
    int width = 2;
    for (const qint32 v : values) {
        int bits = 1;
        // Finds the smallest signed width holding v: 100 needs 8 bits (-128..127), and -129 needs
        // 9.
        while (v >= (1 << (bits - 1)) || v < -(1 << (bits - 1)))
            ++bits;
        width = std::max(width, bits);
    }
    return width;
}

} // namespace

SwfTag SwfTag::solidRectangle(quint16 id, qint32 left, qint32 top, qint32 right, qint32 bottom, quint8 red,
                              quint8 green, quint8 blue)
{
    QByteArray body;
    body.append(char(id & 0xFF)).append(char(id >> 8));
    BitWriter bounds;
    // Unlike rectBytes, the bounds are signed here. For left 0, top 0, right 200 and bottom 100
    // the width is 9, so the record takes 5 + 36 = 41 bits, 6 bytes.
    const int n = signedWidth({left, right, top, bottom});
    bounds.unsignedBits(quint32(n), 5);
    // Order is left, right, top, bottom: x minimum and maximum, then y.
    for (const qint32 v : {left, right, top, bottom})
        bounds.signedBits(v, n);
    body += bounds.bytes();
    // One solid fill, no line styles.
    body.append(char(1)).append(char(0)).append(char(red)).append(char(green)).append(char(blue)).append(char(0));
    BitWriter shape;
    shape.unsignedBits(1, 4); // fill index bits
    shape.unsignedBits(0, 4); // line index bits
    // Style change: move to the top left corner, fill style 0 is the fill.
    shape.unsignedBits(0, 1);
    // Unlike filledRectangle, which sets fill style 1, these flags pair the move with fill style
    // 0.
    shape.unsignedBits(0b00011, 5);
    const int m = signedWidth({left, top});
    shape.unsignedBits(quint32(m), 5);
    shape.signedBits(left, m);
    shape.signedBits(top, m);
    // Fill index 1 in the 1-bit field set by the fill index bits above.
    shape.unsignedBits(1, 1);
    const auto edge = [&shape](qint32 delta, bool vertical) {
        // Each edge gets its own width, stored as bits - 2 in 4 bits: a delta of 200 needs 9 bits
        // and stores 7.
        const int bits = signedWidth({delta});
        shape.unsignedBits(0b11, 2); // an edge, straight
        shape.unsignedBits(quint32(bits - 2), 4);
        shape.unsignedBits(0, 1); // not a general line
        shape.unsignedBits(vertical ? 1 : 0, 1);
        shape.signedBits(delta, bits);
    };
    // Traced from the top-left corner: right, down, left, up, back to the start.
    edge(right - left, false);
    edge(bottom - top, true);
    edge(left - right, false);
    edge(top - bottom, true);
    shape.unsignedBits(0, 6); // end of the shape
    body += shape.bytes();
    return {2, body, false};
}

SwfTag SwfTag::placeObject(quint16 id, quint16 depth)
{
    QByteArray body;
    body.append(char(id & 0xFF)).append(char(id >> 8)).append(char(depth & 0xFF)).append(char(depth >> 8));
    // A zero byte is a matrix with no scale or rotation and a translation width of 0.
    body.append(char(0)); // the identity matrix
    return {4, body, false};
}

SwfTag SwfTag::doAction(const QByteArray& actions)
{
    // The appended zero ends the action list.
    return {12, actions + QByteArray(1, '\0'), false};
}

SwfTag SwfTag::loadMovie(const QByteArray& url, const QByteArray& target)
{
    QByteArray action;
    // Both strings are NUL-terminated, and the 16-bit length counts exactly these bytes.
    action += url + '\0' + target + '\0';
    QByteArray body;
    body += char(0x83); // GetURL
    putU16(body, quint16(action.size()));
    body += action;
    // Ends the action list.
    body += char(0x00);
    return {12, body}; // DoAction
}

SwfTag SwfTag::showFrame()
{
    return {1, {}, false};
}

SwfTag SwfTag::end()
{
    return {0, {}, false};
}

QByteArray tagBytes(const SwfTag& tag)
{
    QByteArray out;
    // A body under 63 bytes fits the 6-bit length of the short header. 63 itself marks a long
    // header, so a 63-byte body gets 2 header bytes plus a 4-byte length.
    if (!tag.longHeader && tag.body.size() < 0x3F) {
        // Code in the top 10 bits, length in the low 6: ShowFrame, code 1, with an empty body
        // gives 0x0040, written 40 00.
        putU16(out, quint16((tag.code << 6) | tag.body.size()));
    } else {
        putU16(out, quint16((tag.code << 6) | 0x3F));
        putU32(out, quint32(tag.body.size()));
    }
    out.append(tag.body);
    return out;
}

QByteArray makeSwf(const SwfMovie& movie)
{
    QByteArray out("FWS");
    out.append(char(movie.version));
    putU32(out, 0); // patched below
    out.append(rectBytes(movie));
    putU16(out, movie.frameRate);
    putU16(out, movie.frameCount);
    for (const SwfTag& tag : movie.tags)
        out.append(tagBytes(tag));
    // The length covers the whole file including the 8 header bytes; declaredLength replaces it
    // with any value, so a wrong one can be stated.
    const quint32 length = movie.declaredLength.value_or(quint32(out.size()));
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((length >> (8 * i)) & 0xFF);
    return out;
}

QByteArray compressCws(const QByteArray& fws)
{
    // Only bytes from offset 8 on are compressed; signature, version and the uncompressed length
    // are kept.
    const QByteArray body = fws.mid(8);
    // compressBound gives the largest output zlib can produce, so one compress2 call fits, and the
    // buffer is cut to the real size afterwards.
    uLongf size = compressBound(uLong(body.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
                  uLong(body.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.truncate(qsizetype(size));
    QByteArray out = fws.left(8);
    // Only the first signature letter changes, from F to C.
    out[0] = 'C';
    return out + packed;
}

QByteArray compressZws(const QByteArray& fws, LzmaEnd end)
{
    const QByteArray body = fws.mid(8);
    lzma_options_lzma options;
    // Preset 6 fills in the LZMA options; a nonzero return means failure.
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    lzma_stream stream = LZMA_STREAM_INIT;
    // Room is one and a half times the input plus 1024 bytes. The single LZMA_FINISH call must fit
    // in it, otherwise it does not reach LZMA_STREAM_END and the function throws.
    QByteArray packed(body.size() + body.size() / 2 + 1024, Qt::Uninitialized);
    qsizetype at = 0;
    if (end == LzmaEnd::Marker) {
        // The .lzma encoder itself writes 5 property bytes and 8 size bytes before the data, and
        // ends the data with an end marker.
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            throw std::runtime_error("lzma init failed");
    } else {
        options.ext_flags = 0; // no end marker
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        uint32_t propsSize = 0;
        // The raw encoder writes no header, so the properties, required to be 5 bytes, are encoded
        // by hand at the start. Output begins at 13, giving both paths the same layout.
        if (lzma_properties_size(&propsSize, filters) != LZMA_OK || propsSize != 5
            || lzma_properties_encode(filters, reinterpret_cast<uint8_t*>(packed.data())) != LZMA_OK
            || lzma_raw_encoder(&stream, filters) != LZMA_OK)
            throw std::runtime_error("lzma init failed");
        at = 13; // the layout of the .lzma output, its size field unused
    }
    stream.next_in = reinterpret_cast<const uint8_t*>(body.constData());
    stream.avail_in = size_t(body.size());
    stream.next_out = reinterpret_cast<uint8_t*>(packed.data() + at);
    stream.avail_out = size_t(packed.size() - at);
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    const size_t written = size_t(packed.size() - at) - stream.avail_out;
    // The encoder is released before the result is checked, so it is freed on failure too.
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma failed");
    packed.truncate(at + qsizetype(written));
    // The .lzma header is 5 property bytes and an 8-byte size; a ZWS movie
    // keeps the properties and states the compressed size instead.
    QByteArray out = fws.left(8);
    out[0] = 'Z';
    // ZWS states the size of the LZMA data alone. For a 13 + 300 byte .lzma output it writes 300,
    // then the 5 properties, then the 300 data bytes, skipping the 8 size bytes.
    putU32(out, quint32(packed.size() - 13));
    out.append(packed.left(5));
    out.append(packed.mid(13));
    return out;
}

QByteArray withDeclaredLength(QByteArray file, quint32 length)
{
    // All three forms keep the little-endian length at bytes 4 to 7, so one patch fits FWS, CWS
    // and ZWS; file is a copy, so the caller's array is unchanged.
    for (int i = 0; i < 4; ++i)
        file[4 + i] = char((length >> (8 * i)) & 0xFF);
    return file;
}

QByteArray noiseBytes(qsizetype size, quint32 seed)
{
    QByteArray noise(size, Qt::Uninitialized);
    for (char& c : noise) {
        // One linear congruential step per byte, keeping only the top 8 bits of the 32-bit state,
        // so a given seed always yields the same bytes.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return noise;
}

std::vector<qsizetype> differingOffsets(const QByteArray& a, const QByteArray& b)
{
    std::vector<qsizetype> at;
    // Bytes past the shorter array's end are not compared, so arrays differing only in length give
    // an empty result.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

} // namespace brindlex::test
