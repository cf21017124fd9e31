#include "swf/BodyStream.h"

#include "platform/DeviceRead.h"
#include "swf/Signature.h"

#include <QIODevice>
#include <algorithm>
#include <cstdlib>
#include <lzma.h>
#include <zlib.h>

namespace brindlex {

namespace {

constexpr qint64 kInputBytes = 64 * 1024;
constexpr quint32 kMinLzmaDictionary = 4096;
// How many decoded bytes past the declared length storedEnd() passes over to
// find the end of a zlib stream; a stream that goes on longer is not looked into.
constexpr qint64 kMaxPassedOver = 1 << 20;
// How far past the end of its data an LZMA decoder without an end marker may
// have read by the time the body is complete.
constexpr qint64 kLzmaReadAhead = 64;

} // namespace

struct SwfBodyStream::Decoder {
    QIODevice& device;
    qint64 movieStart = 0;
    qint64 deviceAt = 0; // where the next input byte is read
    State state = State::NotMovie;
    SwfCompression compression = SwfCompression::None;
    QByteArray header;
    quint32 declared = 0;
    quint32 lzmaLengthField = 0;
    QByteArray lzmaProps;
    qint64 bodyLength = 0;
    qint64 delivered = 0;

    // Compressed input, read a buffer at a time.
    QByteArray input;
    qint64 inputUsed = 0;
    bool inputAtEnd = false;

    bool zlibOpen = false;
    bool zlibEnded = false; // the zlib stream's end (its checksum) was read
    z_stream zlib{};
    bool lzmaOpen = false;
    lzma_stream lzma = LZMA_STREAM_INIT;

    explicit Decoder(QIODevice& d) : device(d) {}
    ~Decoder()
    {
        if (zlibOpen)
            inflateEnd(&zlib);
        if (lzmaOpen)
            lzma_end(&lzma);
    }

    // Reads up to `max` bytes of the file at deviceAt; -1 on a read error.
    qint64 readDevice(char* data, qint64 max)
    {
        if (!device.isSequential() && device.pos() != deviceAt && !device.seek(deviceAt))
            return -1;
        const qint64 done = readFully(device, data, max);
        if (done < 0)
            return -1;
        deviceAt += done;
        return done;
    }

    // Makes compressed input available; false at the end of the file or on an
    // error.
    bool fillInput()
    {
        if (inputUsed < input.size())
            return true;
        if (inputAtEnd)
            return false;
        input.resize(kInputBytes);
        const qint64 got = readDevice(input.data(), kInputBytes);
        if (got < 0) {
            state = State::ReadError;
            input.clear();
            return false;
        }
        input.resize(qsizetype(got));
        inputUsed = 0;
        inputAtEnd = got == 0;
        return got > 0;
    }

    void openZlib()
    {
        zlibOpen = inflateInit(&zlib) == Z_OK;
        if (!zlibOpen)
            state = State::Corrupt;
    }

    void openLzma()
    {
        lzma_filter filters[2];
        filters[0].id = LZMA_FILTER_LZMA1;
        filters[0].options = nullptr;
        filters[1].id = LZMA_VLI_UNKNOWN;
        if (lzma_properties_decode(
                &filters[0], nullptr, reinterpret_cast<const uint8_t*>(lzmaProps.constData()), size_t(lzmaProps.size()))
            != LZMA_OK) {
            state = State::Corrupt;
            return;
        }
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // No match reaches further back than the body is long, so a larger
        // dictionary would only be memory taken on the header's word.
        options->dict_size = quint32(qMax<qint64>(kMinLzmaDictionary, qMin<qint64>(options->dict_size, bodyLength)));
        if (options->dict_size > kMaxLzmaDictionary) {
            free(options);
            state = State::Corrupt;
            return;
        }
        // A raw decoder with no size: it stops at an end marker if there is
        // one, and otherwise where this reader stops asking.
        lzmaOpen = lzma_raw_decoder(&lzma, filters) == LZMA_OK;
        free(options);
        if (!lzmaOpen)
            state = State::Corrupt;
    }

    qint64 readStored(char* data, qint64 max)
    {
        const qint64 got = readDevice(data, max);
        if (got < 0) {
            state = State::ReadError;
            return 0;
        }
        if (got < max)
            state = State::Truncated;
        return got;
    }

    qint64 inflateSome(char* data, qint64 max)
    {
        zlib.next_out = reinterpret_cast<Bytef*>(data);
        zlib.avail_out = uInt(max);
        while (zlib.avail_out > 0) {
            // At the end of the input zlib still gets a call: it may hold
            // output that an earlier, smaller read had no room for.
            const bool more = fillInput();
            if (state == State::ReadError)
                break;
            zlib.next_in = reinterpret_cast<Bytef*>(input.data() + inputUsed);
            zlib.avail_in = more ? uInt(input.size() - inputUsed) : 0;
            const uInt outBefore = zlib.avail_out;
            const int ret = inflate(&zlib, Z_NO_FLUSH);
            inputUsed = input.size() - qint64(zlib.avail_in);
            if (ret == Z_STREAM_END) {
                zlibEnded = true;
                // The stream finished; if the body is not complete yet it is short.
                if (zlib.avail_out > 0)
                    state = State::Truncated;
                break;
            }
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                state = State::Corrupt;
                break;
            }
            if (!more && zlib.avail_out == outBefore) {
                state = State::Truncated; // the data ran out before the body did
                break;
            }
        }
        return max - qint64(zlib.avail_out);
    }

    qint64 unlzmaSome(char* data, qint64 max)
    {
        lzma.next_out = reinterpret_cast<uint8_t*>(data);
        lzma.avail_out = size_t(max);
        while (lzma.avail_out > 0) {
            // Input is fetched only when the decoder has none left; the decoder
            // may still hold output for an empty input, so LZMA_FINISH at the end.
            const bool more = fillInput();
            if (state == State::ReadError)
                break;
            lzma.next_in = reinterpret_cast<const uint8_t*>(input.constData() + inputUsed);
            lzma.avail_in = size_t(input.size() - inputUsed);
            const size_t outBefore = lzma.avail_out;
            const lzma_ret ret = lzma_code(&lzma, more ? LZMA_RUN : LZMA_FINISH);
            inputUsed = input.size() - qint64(lzma.avail_in);
            if (ret == LZMA_STREAM_END) {
                if (lzma.avail_out > 0)
                    state = State::Truncated;
                break;
            }
            if (ret == LZMA_BUF_ERROR || (!more && lzma.avail_out == outBefore)) {
                state = State::Truncated; // the data ran out before the body did
                break;
            }
            if (ret != LZMA_OK) {
                state = State::Corrupt;
                break;
            }
        }
        return max - qint64(lzma.avail_out);
    }
};

SwfBodyStream::SwfBodyStream(QIODevice& device, qint64 movieStart) : m_decoder(std::make_unique<Decoder>(device))
{
    Decoder& d = *m_decoder;
    d.movieStart = movieStart;
    d.deviceAt = movieStart;
    QByteArray head(8, Qt::Uninitialized);
    const qint64 got = movieStart < 0 ? -1 : d.readDevice(head.data(), 8);
    if (got < 0) {
        d.state = State::ReadError;
        return;
    }
    head.truncate(qsizetype(got));
    if (!HasSwfSignature(head))
        return; // NotMovie
    d.compression = head[0] == 'F' ? SwfCompression::None : head[0] == 'C' ? SwfCompression::Zlib : SwfCompression::Lzma;
    d.header = head;
    if (got < 8) {
        d.state = State::Truncated; // a copy cut inside its header
        return;
    }
    d.declared = u32le(head, 4);
    if (d.declared < 8) {
        d.compression = SwfCompression::None;
        return; // NotMovie
    }
    d.bodyLength = qint64(d.declared) - 8;
    d.state = State::Reading;
    switch (d.compression) {
    case SwfCompression::None: break;
    case SwfCompression::Zlib: d.openZlib(); break;
    case SwfCompression::Lzma: {
        QByteArray fields(9, Qt::Uninitialized);
        const qint64 more = d.readDevice(fields.data(), 9);
        if (more < 0) {
            d.state = State::ReadError;
            return;
        }
        if (more < 9) {
            d.state = State::Truncated;
            return;
        }
        d.lzmaLengthField = u32le(fields, 0);
        d.lzmaProps = fields.mid(4);
        d.openLzma();
        break;
    }
    }
    if (d.state == State::Reading && d.bodyLength == 0)
        d.state = State::End;
}

SwfBodyStream::~SwfBodyStream() = default;

SwfBodyStream::State SwfBodyStream::state() const
{
    return m_decoder->state;
}

SwfCompression SwfBodyStream::compression() const
{
    return m_decoder->compression;
}

quint8 SwfBodyStream::version() const
{
    return m_decoder->header.size() >= 4 ? quint8(m_decoder->header[3]) : 0;
}

quint32 SwfBodyStream::declaredLength() const
{
    return m_decoder->declared;
}

QByteArray SwfBodyStream::header() const
{
    return m_decoder->header;
}

quint32 SwfBodyStream::lzmaCompressedLengthField() const
{
    return m_decoder->lzmaLengthField;
}

QByteArray SwfBodyStream::lzmaProperties() const
{
    return m_decoder->lzmaProps;
}

qint64 SwfBodyStream::read(char* data, qint64 max)
{
    Decoder& d = *m_decoder;
    if (d.state != State::Reading || max <= 0)
        return 0;
    // Also bounded by what one zlib call can take.
    const qint64 want = std::min({max, d.bodyLength - d.delivered, qint64(1) << 30});
    qint64 got = 0;
    switch (d.compression) {
    case SwfCompression::None: got = d.readStored(data, want); break;
    case SwfCompression::Zlib: got = d.inflateSome(data, want); break;
    case SwfCompression::Lzma: got = d.unlzmaSome(data, want); break;
    }
    d.delivered += got;
    if (d.state == State::Reading && d.delivered == d.bodyLength)
        d.state = State::End;
    return got;
}

qint64 SwfBodyStream::storedEnd()
{
    Decoder& d = *m_decoder;
    if (d.state != State::End)
        return -1;
    switch (d.compression) {
    case SwfCompression::None: return d.movieStart + qint64(d.declared);
    case SwfCompression::Zlib: {
        // What is left of the stream after the body: its checksum, and any
        // bytes it decodes to past the declared length, which are passed over.
        char spare[4096];
        qint64 passedOver = 0;
        while (!d.zlibEnded && passedOver < kMaxPassedOver) {
            const bool more = d.fillInput();
            if (d.state == State::ReadError)
                return -1;
            d.zlib.next_in = reinterpret_cast<Bytef*>(d.input.data() + d.inputUsed);
            d.zlib.avail_in = more ? uInt(d.input.size() - d.inputUsed) : 0;
            d.zlib.next_out = reinterpret_cast<Bytef*>(spare);
            d.zlib.avail_out = sizeof spare;
            const int ret = inflate(&d.zlib, Z_NO_FLUSH);
            d.inputUsed = d.input.size() - qint64(d.zlib.avail_in);
            passedOver += qint64(sizeof spare) - d.zlib.avail_out;
            if (ret == Z_STREAM_END)
                d.zlibEnded = true;
            else if ((ret != Z_OK && ret != Z_BUF_ERROR) || (!more && d.zlib.avail_out == sizeof spare))
                return -1;
        }
        return d.zlibEnded ? d.movieStart + 8 + qint64(d.zlib.total_in) : -1;
    }
    case SwfCompression::Lzma: {
        // Raw LZMA data need not mark its end: the length field says where it
        // is. The decoder may have taken a few bytes past it (its range coder
        // reads ahead); far more, and the field is wrong.
        const qint64 end = d.movieStart + 17 + qint64(d.lzmaLengthField);
        return qint64(d.lzma.total_in) <= qint64(d.lzmaLengthField) + kLzmaReadAhead ? end : -1;
    }
    }
    return -1;
}

qint64 SwfBodyStream::position() const
{
    return m_decoder->delivered;
}

} // namespace brindlex
