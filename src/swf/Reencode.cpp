/*
 * Decodes the movie's body through SwfBodyStream a buffer at a time, overwrites the bytes the
 * patches name, and hands each buffer to an SwfBodyWriter built from the same header and LZMA
 * dictionary size. Progress is reported after each buffer against the header's declared length.
 * Once the stream ends cleanly and the writer finishes, bytes the source stores after the
 * compressed stream are copied through unchanged.
 */
#include "swf/Reencode.h"

#include "platform/DeviceRead.h"
#include "swf/BodyStream.h"
#include "swf/BodyWriter.h"

#include <QByteArray>

namespace brindlex {

namespace {

constexpr qsizetype kBodyBytes = 64 * 1024;
constexpr qint64 kHeaderBytes = 8;

} // namespace

ReencodeResult ReencodeMovie(QIODevice& source, QIODevice& target, const std::vector<MovieBytePatch>& patches,
                             const ReencodeProgress& progress)
{
    SwfBodyStream body(source);
    if (body.state() == SwfBodyStream::State::ReadError)
        return ReencodeResult::ReadError;
    if (body.state() == SwfBodyStream::State::NotMovie)
        return ReencodeResult::NotMovie;
    const QByteArray properties = body.lzmaProperties();
    // LZMA properties hold the dictionary size as a little-endian u32 after their first byte;
    // properties of any other length pass 0.
    const quint32 dictionary = properties.size() == 5 ? u32le(properties, 1) : 0;
    SwfBodyWriter writer(target, body.header(), dictionary);

    QByteArray buffer(kBodyBytes, Qt::Uninitialized);
    for (;;) {
        // position() counts body bytes after the header, so adding 8 gives an offset in the whole
        // uncompressed movie, as patch offsets are counted: position 65536 gives start 65544.
        const qint64 start = kHeaderBytes + body.position();
        const qint64 got = body.read(buffer.data(), buffer.size());
        if (got <= 0)
            break;
        // Every patch is tested against every buffer. With start 65544 and got 65536, a patch at
        // 70000 writes buffer[4456]. Offsets below 8 lie in the header, which no buffer covers.
        for (const MovieBytePatch& patch : patches) {
            if (patch.offset >= start && patch.offset < start + got)
                buffer[qsizetype(patch.offset - start)] = patch.value;
        }
        if (!writer.write(buffer.constData(), got))
            return ReencodeResult::WriteError;
        // The total is the header's length field, bytes 4-7.
        if (progress && !progress(start + got, qint64(u32le(body.header(), 4))))
            return ReencodeResult::Stopped;
    }
    // A read of 0 or less ends the loop, and only the End state means the whole body was decoded.
    switch (body.state()) {
    case SwfBodyStream::State::End: break;
    case SwfBodyStream::State::ReadError: return ReencodeResult::ReadError;
    case SwfBodyStream::State::NotMovie: return ReencodeResult::NotMovie;
    default: return ReencodeResult::BodyBroken;
    }
    if (!writer.finish())
        return ReencodeResult::WriteError;
    // Bytes the file keeps behind the movie's stream stay behind it, as an
    // in-place save leaves them.
    const qint64 end = body.storedEnd();
    // The state is checked again because a read failure while finding the stored end shows there.
    if (body.state() == SwfBodyStream::State::ReadError)
        return ReencodeResult::ReadError;
    // Nothing is copied when the end is unknown, the source cannot seek or report a size, or no
    // bytes follow the stream.
    if (end < 0 || source.isSequential() || end >= source.size())
        return ReencodeResult::Done;
    if (!source.seek(end))
        return ReencodeResult::ReadError;
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            return ReencodeResult::ReadError;
        if (got == 0)
            return ReencodeResult::Done;
        if (!writeAll(target, buffer.constData(), got))
            return ReencodeResult::WriteError;
    }
}

} // namespace brindlex
