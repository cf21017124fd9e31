/*
 * Writes a movie's 8 header bytes, then its body in the form the header's first byte names. 'C'
 * goes through one zlib deflate stream, 'Z' through a raw LZMA1 encoder, and any other byte writes
 * the body as it is. The constructor writes the header and opens the encoder, write() feeds the
 * body in pieces, and finish() drains the encoder. For 'Z', finish() then seeks back to fill in
 * the compressed length that openLzma reserved. The first failure clears ok, and from then on
 * every call returns false.
 */
#include "swf/BodyWriter.h"

#include "platform/DeviceRead.h"

#include <QIODevice>
#include <lzma.h>
#include <zlib.h>

namespace brindlex {

namespace {

constexpr qsizetype kOutputBytes = 64 * 1024;
constexpr quint32 kMinLzmaDictionary = 4096;

} // namespace

struct SwfBodyWriter::Encoder {
    QIODevice& device;
    char form = 'F';
    bool ok = true;
    bool finished = false;
    // Every encoder call drains into this one buffer, and put() writes it out before the next call
    // fills it again.
    QByteArray output = QByteArray(kOutputBytes, Qt::Uninitialized);
    qint64 lengthFieldAt = -1; // ZWS: where the compressed length goes
    // Only put() adds to this, and put() writes only encoder output, so for 'Z' it is exactly the
    // LZMA data's size that finish() stores.
    qint64 compressedBytes = 0;

    bool zlibOpen = false;
    z_stream zlib{};
    bool lzmaOpen = false;
    lzma_stream lzma = LZMA_STREAM_INIT;

    explicit Encoder(QIODevice& d) : device(d) { }
    ~Encoder()
    {
        if (zlibOpen)
            deflateEnd(&zlib);
        if (lzmaOpen)
            lzma_end(&lzma);
    }

    bool put(qint64 size)
    {
        compressedBytes += size;
        return writeAll(device, output.constData(), size);
    }

    bool openLzma(quint32 dictionary)
    {
        lzma_options_lzma options;
        if (lzma_lzma_preset(&options, 6))
            return false;
        options.dict_size = dictionary;
        options.ext_flags = 0; // no end marker
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        char props[5];
        if (lzma_properties_encode(filters, reinterpret_cast<uint8_t*>(props)) != LZMA_OK)
            return false;
        lzmaOpen = lzma_raw_encoder(&lzma, filters) == LZMA_OK;
        if (!lzmaOpen)
            return false;
        // Recorded just after the header. The four zero bytes written here are overwritten by
        // finish() once the compressed size is known.
        lengthFieldAt = device.pos();
        const char placeholder[4] = {};
        return writeAll(device, placeholder, 4) && writeAll(device, props, 5);
    }

    bool deflateSome(const char* data, qint64 size, int flush)
    {
        zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zlib.avail_in = uInt(size);
        for (;;) {
            zlib.next_out = reinterpret_cast<Bytef*>(output.data());
            zlib.avail_out = uInt(output.size());
            const int ret = deflate(&zlib, flush);
            if (ret == Z_STREAM_ERROR || !put(output.size() - qint64(zlib.avail_out)))
                return false;
            // Without Z_FINISH the loop stops once all input is taken and the buffer came back not
            // full, since a full buffer may mean the encoder holds more output. With Z_FINISH it
            // runs until the stream's end is written.
            if (flush == Z_FINISH ? ret == Z_STREAM_END : zlib.avail_in == 0 && zlib.avail_out > 0)
                return true;
        }
    }

    bool lzmaSome(const char* data, qint64 size, lzma_action action)
    {
        lzma.next_in = reinterpret_cast<const uint8_t*>(data);
        lzma.avail_in = size_t(size);
        for (;;) {
            lzma.next_out = reinterpret_cast<uint8_t*>(output.data());
            lzma.avail_out = size_t(output.size());
            const lzma_ret ret = lzma_code(&lzma, action);
            if ((ret != LZMA_OK && ret != LZMA_STREAM_END) || !put(output.size() - qint64(lzma.avail_out)))
                return false;
            if (action == LZMA_FINISH ? ret == LZMA_STREAM_END : lzma.avail_in == 0 && lzma.avail_out > 0)
                return true;
        }
    }
};

SwfBodyWriter::SwfBodyWriter(QIODevice& device, const QByteArray& header, quint32 lzmaDictionary) :
    m_encoder(std::make_unique<Encoder>(device))
{
    Encoder& e = *m_encoder;
    e.ok = header.size() == 8 && writeAll(device, header.constData(), 8);
    if (!e.ok)
        return;
    e.form = header[0];
    if (e.form == 'C') {
        e.zlibOpen = deflateInit(&e.zlib, Z_BEST_COMPRESSION) == Z_OK;
        e.ok = e.zlibOpen;
    } else if (e.form == 'Z') {
        // The body's length is the declared length minus the 8 header bytes, so the dictionary is
        // sized to the body.
        e.ok = e.openLzma(lzmaDictionaryFor(lzmaDictionary, qint64(u32le(header, 4)) - 8));
    }
}

SwfBodyWriter::~SwfBodyWriter() = default;

bool SwfBodyWriter::write(const char* data, qint64 size)
{
    Encoder& e = *m_encoder;
    if (!e.ok || e.finished)
        return false;
    while (e.ok && size > 0) {
        // One zlib call takes at most 4 GiB.
        const qint64 part = qMin<qint64>(size, qint64(1) << 30);
        switch (e.form) {
        case 'C': e.ok = e.deflateSome(data, part, Z_NO_FLUSH); break;
        case 'Z': e.ok = e.lzmaSome(data, part, LZMA_RUN); break;
        default: e.ok = writeAll(e.device, data, part); break;
        }
        data += part;
        size -= part;
    }
    return e.ok;
}

bool SwfBodyWriter::finish()
{
    Encoder& e = *m_encoder;
    if (!e.ok || e.finished)
        return false;
    // Set before the work, so a finish that fails cannot be tried again.
    e.finished = true;
    if (e.form == 'C') {
        e.ok = e.deflateSome(nullptr, 0, Z_FINISH);
    } else if (e.form == 'Z') {
        e.ok = e.lzmaSome(nullptr, 0, LZMA_FINISH);
        if (e.ok) {
            const qint64 end = e.device.pos();
            const quint32 length = quint32(e.compressedBytes);
            const char field[4]
                = {char(length & 0xFF), char((length >> 8) & 0xFF), char((length >> 16) & 0xFF), char(length >> 24)};
            // The size is checked against 32 bits before the field is written. Seeking back to
            // `end` leaves the device after the LZMA data, where further bytes can follow.
            e.ok = e.compressedBytes <= 0xFFFFFFFFll && e.device.seek(e.lengthFieldAt) && writeAll(e.device, field, 4)
                && e.device.seek(end);
        }
    }
    return e.ok;
}

quint32 SwfBodyWriter::lzmaDictionaryFor(quint32 lzmaDictionary, qint64 bodyLength)
{
    // The smallest power of two that holds the body: a bigger dictionary only
    // costs the decoder memory.
    quint32 needed = kMinLzmaDictionary;
    // For example, a body of 100000 bytes doubles 4096 up to 131072. A movie dictionary of 65536
    // then lowers that to 65536, and 0 leaves it at 131072. A body over 8 MiB stops at
    // kLargestWrittenDictionary.
    while (needed < bodyLength && needed < kLargestWrittenDictionary)
        needed *= 2;
    quint32 dictionary = qMin(needed, kLargestWrittenDictionary);
    if (lzmaDictionary != 0)
        dictionary = qMin(dictionary, qMax(lzmaDictionary, kMinLzmaDictionary));
    return dictionary;
}

} // namespace brindlex
