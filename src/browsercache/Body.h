#pragma once

// A cached response body, cut out of its entry file and decoded from the
// Content-Encoding it was stored in: gzip, deflate (zlib or raw), br, zstd,
// identity, or a list of them applied in order. Decoding is streamed through
// buffers of a fixed size, so neither a large body nor one that inflates
// enormously is ever held whole.

#include "browsercache/Entry.h"

#include <QByteArrayView>
#include <functional>
#include <memory>

class QCryptographicHash;

namespace brindlex {

// A movie's file length is a u32: a decoded body beyond that is no movie.
inline constexpr qint64 kMaxDecodedBody = qint64(0xFFFFFFFFu);

// Receives decoded bytes piece by piece; returns false to stop the decoding.
using DecodedSink = std::function<bool(QByteArrayView)>;

class ContentDecoder {
public:
    virtual ~ContentDecoder() = default;
    // Feeds stored bytes; false when they are not valid in the coding or the sink stopped.
    virtual bool decode(QByteArrayView input, const DecodedSink& sink) = 0;
    // Whether the coded stream has come to its proper end.
    [[nodiscard]] virtual bool finished() const = 0;
};

// A decoder for a Content-Encoding value; null for a coding we cannot undo.
[[nodiscard]] std::unique_ptr<ContentDecoder> MakeContentDecoder(QByteArrayView contentEncoding);

// The first `count` decoded bytes (fewer when the whole body is shorter), read
// from body.head and, only when that is not enough, a little more of the file.
// Nothing when the body does not decode.
[[nodiscard]] std::optional<QByteArray> PeekDecodedBody(QIODevice& file, const CachedBody& body, qsizetype count);

// The decoded body streamed into `output` (may be null) and `hash`; its length in
// `decodedLength`. False, with `output` holding a part, when the stored body
// does not match the checks the entry carries (the file changed while read),
// does not decode to its end, would exceed maxDecoded bytes, or cannot be written.
[[nodiscard]] bool CopyDecodedBody(QIODevice& file, const CachedBody& body, QIODevice* output,
                                   QCryptographicHash& hash, qint64& decodedLength,
                                   qint64 maxDecoded = kMaxDecodedBody);

} // namespace brindlex
