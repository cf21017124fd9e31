/*
 * Undoes the HTTP content codings of a cached body. MakeContentDecoder turns a Content-Encoding
 * value into one decoder per coding (zlib for gzip and deflate, brotli, zstd, or a pass-through)
 * and chains several so that the last coding applied is undone first. Every decoder hands its
 * output, in pieces of at most kOutputBuffer bytes, to a sink that can halt decoding by returning
 * false. PeekDecodedBody reads just enough stored bytes to get the first decoded ones.
 * CopyDecodedBody decodes the whole body into a hash and an optional device while checking the
 * stored chunk hashes or CRC-32.
 */
#include "browsercache/Body.h"

#include "browsercache/Firefox.h"
#include "platform/DeviceRead.h"

#include <QCryptographicHash>
#include <QList>
#include <brotli/decode.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace brindlex {

namespace {

// Each decoder allocates this buffer once and reuses it every round, so no sink call gets more
// than 64 KiB.
constexpr qsizetype kOutputBuffer = 64 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;
// How much stored body a peek may read to get its first decoded bytes.
constexpr qint64 kMaxPeekInput = 64 * 1024;
// HTTP's zstd coding allows windows up to 8 MiB; larger ones would let a
// cached body make us allocate what it likes.
constexpr int kZstdMaxWindowLog = 23;

class IdentityDecoder final : public ContentDecoder {
public:
    // An empty input never reaches the sink. A false from the sink is returned, so the caller
    // stops.
    bool decode(QByteArrayView input, const DecodedSink& sink) override { return input.isEmpty() || sink(input); }
    [[nodiscard]] bool finished() const override { return true; }
};

class ZlibDecoder final : public ContentDecoder {
public:
    enum class Format { Gzip, Deflate };
    explicit ZlibDecoder(Format format) : m_format(format), m_buffer(kOutputBuffer, Qt::Uninitialized) {}
    ~ZlibDecoder() override
    {
        // inflateEnd is called only after inflateInit2 succeeded, because the stream is set up
        // lazily on the first non-empty input.
        if (m_started)
            inflateEnd(&m_stream);
    }

    bool decode(QByteArrayView input, const DecodedSink& sink) override
    {
        if (m_ended || input.isEmpty())
            return true; // bytes after the end of the stream are ignored, as browsers do
        if (!m_started) {
            // "deflate" should be a zlib stream, but servers send raw deflate too.
            const auto* b = reinterpret_cast<const quint8*>(input.data());
            // A zlib header has compression method 8 in the low nibble of its first byte, and the
            // two bytes read as a big-endian number divide by 31. For example, 0x78 0x9C gives
            // 0x789C = 30876 = 31 × 996.
            const bool zlibHeader = input.size() >= 2 && (b[0] & 0x0F) == 8 && ((b[0] << 8) | b[1]) % 31 == 0;
            // 16 + MAX_WBITS makes zlib expect a gzip wrapper, and a negative value means raw
            // deflate with no header.
            const int windowBits = m_format == Format::Gzip ? 16 + MAX_WBITS : (zlibHeader ? MAX_WBITS : -MAX_WBITS);
            if (inflateInit2(&m_stream, windowBits) != Z_OK)
                return false;
            m_started = true;
        }
        // zlib's next_in is not a const pointer, hence the cast.
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_stream.avail_in = uInt(input.size());
        // Each round offers the whole buffer again. The loop goes on while inflate fills it, since
        // more output may still be pending.
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
            m_stream.avail_out = uInt(m_buffer.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const qsizetype produced = m_buffer.size() - qsizetype(m_stream.avail_out);
            if (produced > 0 && !sink(QByteArrayView(m_buffer.constData(), produced)))
                return false;
            if (result == Z_STREAM_END) {
                m_ended = true;
                return true;
            }
            // No progress is possible without more input, and that is not an error. The next
            // decode call carries on.
            if (result == Z_BUF_ERROR && m_stream.avail_in == 0)
                return true;
            if (result != Z_OK)
                return false;
            // All input is consumed and the buffer was not filled, so everything this input yields
            // has been handed on.
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return true;
        }
    }
    [[nodiscard]] bool finished() const override { return m_ended; }

private:
    Format m_format;
    z_stream m_stream{};
    bool m_started = false;
    bool m_ended = false;
    QByteArray m_buffer;
};

class BrotliDecoder final : public ContentDecoder {
public:
    BrotliDecoder() : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)), m_buffer(kOutputBuffer, Qt::Uninitialized) {}
    ~BrotliDecoder() override { BrotliDecoderDestroyInstance(m_state); }

    bool decode(QByteArrayView input, const DecodedSink& sink) override
    {
        // The state is null when creation failed, and every call then reports failure.
        if (!m_state)
            return false;
        if (m_ended || input.isEmpty())
            return true;
        std::size_t availableIn = std::size_t(input.size());
        const auto* nextIn = reinterpret_cast<const std::uint8_t*>(input.data());
        for (;;) {
            std::size_t availableOut = std::size_t(m_buffer.size());
            auto* nextOut = reinterpret_cast<std::uint8_t*>(m_buffer.data());
            // Brotli advances nextIn and availableIn itself, so a round after NEEDS_MORE_OUTPUT
            // resumes where the last one stopped.
            const BrotliDecoderResult result = BrotliDecoderDecompressStream(m_state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            const qsizetype produced = m_buffer.size() - qsizetype(availableOut);
            if (produced > 0 && !sink(QByteArrayView(m_buffer.constData(), produced)))
                return false;
            switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                m_ended = true;
                return true;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                return true;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            default:
                return false;
            }
        }
    }
    [[nodiscard]] bool finished() const override { return m_ended; }

private:
    BrotliDecoderState* m_state;
    bool m_ended = false;
    QByteArray m_buffer;
};

class ZstdDecoder final : public ContentDecoder {
public:
    ZstdDecoder() : m_context(ZSTD_createDCtx()), m_buffer(kOutputBuffer, Qt::Uninitialized)
    {
        // The window limit must hold before any input is seen. If it cannot be set, the context is
        // dropped and decode refuses everything.
        if (m_context && ZSTD_isError(ZSTD_DCtx_setParameter(m_context, ZSTD_d_windowLogMax, kZstdMaxWindowLog))) {
            ZSTD_freeDCtx(m_context);
            m_context = nullptr;
        }
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(m_context); }

    bool decode(QByteArrayView input, const DecodedSink& sink) override
    {
        if (!m_context)
            return false;
        ZSTD_inBuffer in{input.data(), std::size_t(input.size()), 0};
        bool outputFull = false;
        // Rounds run while input remains, or while the last round filled the buffer, because zstd
        // may hold output after taking all input. An empty input runs no round.
        while (in.pos < in.size || outputFull) {
            ZSTD_outBuffer out{m_buffer.data(), std::size_t(m_buffer.size()), 0};
            const std::size_t result = ZSTD_decompressStream(m_context, &out, &in);
            if (ZSTD_isError(result))
                return false;
            if (out.pos > 0 && !sink(QByteArrayView(m_buffer.constData(), qsizetype(out.pos))))
                return false;
            // ZSTD_decompressStream returns 0 only when a frame is complete and flushed. The flag
            // is set again each round, so a following frame clears it.
            m_frameEnded = result == 0;
            outputFull = out.pos == out.size;
        }
        return true;
    }
    [[nodiscard]] bool finished() const override { return m_frameEnded; }

private:
    ZSTD_DCtx* m_context;
    bool m_frameEnded = false;
    QByteArray m_buffer;
};

// Codings listed in the order they were applied; undone last first.
class ChainDecoder final : public ContentDecoder {
public:
    explicit ChainDecoder(std::vector<std::unique_ptr<ContentDecoder>> stages) : m_stages(std::move(stages)) {}

    bool decode(QByteArrayView input, const DecodedSink& sink) override { return feed(0, input, sink); }
    [[nodiscard]] bool finished() const override
    {
        for (const auto& stage : m_stages) {
            if (!stage->finished())
                return false;
        }
        return true;
    }

private:
    // The output of each stage feeds the next, and the last stage's output reaches the caller's
    // sink. A false anywhere unwinds through every stage.
    bool feed(std::size_t stage, QByteArrayView input, const DecodedSink& sink)
    {
        if (stage == m_stages.size())
            return sink(input);
        return m_stages[stage]->decode(input, [&](QByteArrayView piece) { return feed(stage + 1, piece, sink); });
    }

    std::vector<std::unique_ptr<ContentDecoder>> m_stages;
};

// The caller has already trimmed and lower-cased the coding. An unknown coding yields null.
std::unique_ptr<ContentDecoder> decoderFor(const QByteArray& coding)
{
    if (coding == "gzip" || coding == "x-gzip")
        return std::make_unique<ZlibDecoder>(ZlibDecoder::Format::Gzip);
    if (coding == "deflate")
        return std::make_unique<ZlibDecoder>(ZlibDecoder::Format::Deflate);
    if (coding == "br")
        return std::make_unique<BrotliDecoder>();
    if (coding == "zstd")
        return std::make_unique<ZstdDecoder>();
    return nullptr;
}

} // namespace

// For "gzip, br" the reverse walk builds [br, gzip], so brotli is undone first. Empty and identity
// entries are skipped, any unknown coding makes the result null, and no stage at all gives the
// pass-through.
std::unique_ptr<ContentDecoder> MakeContentDecoder(QByteArrayView contentEncoding)
{
    std::vector<std::unique_ptr<ContentDecoder>> stages;
    const QList<QByteArray> codings = contentEncoding.toByteArray().split(',');
    for (auto it = codings.rbegin(); it != codings.rend(); ++it) {
        const QByteArray coding = it->trimmed().toLower();
        if (coding.isEmpty() || coding == "identity")
            continue;
        std::unique_ptr<ContentDecoder> stage = decoderFor(coding);
        if (!stage)
            return nullptr;
        stages.push_back(std::move(stage));
    }
    if (stages.empty())
        return std::make_unique<IdentityDecoder>();
    if (stages.size() == 1)
        return std::move(stages.front());
    return std::make_unique<ChainDecoder>(std::move(stages));
}

std::optional<QByteArray> PeekDecodedBody(QIODevice& file, const CachedBody& body, qsizetype count)
{
    const std::unique_ptr<ContentDecoder> decoder = MakeContentDecoder(body.contentEncoding);
    if (!decoder)
        return std::nullopt;
    QByteArray decoded;
    // The sink keeps at most count bytes and returns false once it holds them, which stops the
    // decoder early.
    const DecodedSink sink = [&](QByteArrayView piece) {
        decoded.append(piece.first(std::min(piece.size(), count - decoded.size())));
        return decoded.size() < count;
    };
    // The stored head may run past the body, so it is clipped to body.length.
    const QByteArrayView head = QByteArrayView(body.head).first(std::min<qint64>(body.head.size(), body.length));
    if (!decoder->decode(head, sink))
        return decoded.size() >= count ? std::optional(decoded) : std::nullopt;
    qint64 read = head.size();
    // Reads grow as 4096, 8192, 16384 and so on. The loop ends once kMaxPeekInput bytes are read,
    // although the last piece may carry it past that.
    qint64 piece = 4096;
    while (decoded.size() < count && read < body.length && read < kMaxPeekInput) {
        const std::optional<QByteArray> more = readExactlyAt(file, body.offset + read, std::min(piece, body.length - read));
        if (!more)
            return std::nullopt;
        read += more->size();
        piece *= 2;
        if (!decoder->decode(*more, sink))
            return decoded.size() >= count ? std::optional(decoded) : std::nullopt;
    }
    // Reaching the body's end or the input limit returns what was decoded, which can be fewer than
    // count bytes.
    return decoded;
}

bool CopyDecodedBody(QIODevice& file, const CachedBody& body, QIODevice* output, QCryptographicHash& hash,
                     qint64& decodedLength, qint64 maxDecoded)
{
    // The count starts at zero so that a caller sees the bytes decoded before any failure.
    decodedLength = 0;
    const std::unique_ptr<ContentDecoder> decoder = MakeContentDecoder(body.contentEncoding);
    if (!decoder)
        return false;
    const DecodedSink sink = [&](QByteArrayView piece) {
        // The limit is checked before the piece is counted, hashed or written. The subtraction
        // form cannot overflow.
        if (piece.size() > maxDecoded - decodedLength)
            return false;
        decodedLength += piece.size();
        hash.addData(piece);
        // With a null output, only the length and the hash are produced.
        return !output || output->write(piece.data(), piece.size()) == piece.size();
    };
    const qint64 bodyEnd = body.offset + body.length;

    // Chunks are read from file offset 0, so every chunk up to the body's end is verified, but
    // only the part inside the body is decoded. For example, with chunkSize 262144, offset 100 and
    // length 300000, chunk 0 decodes 100..262144 and chunk 1 decodes 262144..300100.
    if (body.chunkSize > 0) {
        // Firefox: whole chunks, each checked against its stored hash, as far as the body reaches.
        for (qint64 start = 0, index = 0; start < bodyEnd; start += body.chunkSize, ++index) {
            if (std::size_t(index) >= body.chunkHashes.size())
                return false;
            // A chunk is clipped to the hashed length, which may end before a full chunk.
            const std::optional<QByteArray> chunk = readExactlyAt(file, start, std::min(body.chunkSize, body.hashedLength - start));
            if (!chunk || quint16(FirefoxCacheHash(*chunk) & 0xFFFF) != body.chunkHashes[std::size_t(index)])
                return false;
            const qint64 from = std::max(start, body.offset), to = std::min(start + chunk->size(), bodyEnd);
            if (from < to && !decoder->decode(QByteArrayView(*chunk).sliced(from - start, to - from), sink))
                return false;
        }
    } else {
        // The CRC is seeded with zlib's initial value and runs over exactly the stored body bytes.
        quint32 crc = ::crc32(0, nullptr, 0);
        for (qint64 at = body.offset; at < bodyEnd; at += kReadPiece) {
            const std::optional<QByteArray> piece = readExactlyAt(file, at, std::min(kReadPiece, bodyEnd - at));
            if (!piece)
                return false;
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(piece->constData()), uInt(piece->size()));
            if (!decoder->decode(*piece, sink))
                return false;
        }
        // The CRC is compared only when one was stored.
        if (body.crc32 && crc != *body.crc32)
            return false;
    }
    // Success also needs every stage to have reached the end of its stream, so a cut-short body
    // fails.
    return decoder->finished();
}

} // namespace brindlex
