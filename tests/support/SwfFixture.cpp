#include "support/SwfFixture.h"

#include <algorithm>
#include <lzma.h>
#include <stdexcept>
#include <zlib.h>

namespace brindlex::test {

namespace {

void putU16(QByteArray& out, quint16 v)
{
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
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

QByteArray rectBytes(const SwfMovie& m)
{
    const int n = m.nbits >= 0 ? m.nbits
                               : std::max({bitsFor(m.xmin), bitsFor(m.xmax), bitsFor(m.ymin), bitsFor(m.ymax)});
    QByteArray out;
    quint32 acc = 0;
    int used = 0;
    auto put = [&](quint32 value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++used == 8) {
                out.append(char(acc));
                acc = 0;
                used = 0;
            }
        }
    };
    put(quint32(n), 5);
    for (quint32 v : {m.xmin, m.xmax, m.ymin, m.ymax})
        put(v, n);
    if (used > 0)
        out.append(char(acc << (8 - used)));
    return out;
}

} // namespace

SwfTag SwfTag::setBackgroundColor(quint8 red, quint8 green, quint8 blue)
{
    QByteArray body;
    body.append(char(red)).append(char(green)).append(char(blue));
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
    body.append('\0');
    return {77, body, false};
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
    if (!tag.longHeader && tag.body.size() < 0x3F) {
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
    const quint32 length = movie.declaredLength.value_or(quint32(out.size()));
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((length >> (8 * i)) & 0xFF);
    return out;
}

QByteArray compressCws(const QByteArray& fws)
{
    const QByteArray body = fws.mid(8);
    uLongf size = compressBound(uLong(body.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
                  uLong(body.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.truncate(qsizetype(size));
    QByteArray out = fws.left(8);
    out[0] = 'C';
    return out + packed;
}

QByteArray compressZws(const QByteArray& fws, LzmaEnd end)
{
    const QByteArray body = fws.mid(8);
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    lzma_stream stream = LZMA_STREAM_INIT;
    QByteArray packed(body.size() + body.size() / 2 + 1024, Qt::Uninitialized);
    qsizetype at = 0;
    if (end == LzmaEnd::Marker) {
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            throw std::runtime_error("lzma init failed");
    } else {
        options.ext_flags = 0; // no end marker
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        uint32_t propsSize = 0;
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
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma failed");
    packed.truncate(at + qsizetype(written));
    // The .lzma header is 5 property bytes and an 8-byte size; a ZWS movie
    // keeps the properties and states the compressed size instead.
    QByteArray out = fws.left(8);
    out[0] = 'Z';
    putU32(out, quint32(packed.size() - 13));
    out.append(packed.left(5));
    out.append(packed.mid(13));
    return out;
}

QByteArray withDeclaredLength(QByteArray file, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        file[4 + i] = char((length >> (8 * i)) & 0xFF);
    return file;
}

QByteArray noiseBytes(qsizetype size, quint32 seed)
{
    QByteArray noise(size, Qt::Uninitialized);
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return noise;
}

std::vector<qsizetype> differingOffsets(const QByteArray& a, const QByteArray& b)
{
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

} // namespace brindlex::test
