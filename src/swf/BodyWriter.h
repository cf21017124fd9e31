#pragma once

// A movie written in the form its header's signature names, its body given a
// buffer at a time (the counterpart of SwfBodyStream; the bytes are pictured
// there).
//
//   FWS: the header, then the body as it is.
//   CWS: the header, then one zlib stream of the body at the best compression
//        (level 9), so that a movie saved again does not grow.
//   ZWS: the header, the compressed length (u32 LE, the LZMA data's size,
//        filled in by finish()), the five LZMA properties, then raw LZMA data
//        without an end marker: the declared length says where the body ends,
//        and decoders that go by it (as players do) need nothing more.
//        Settings: lc 3, lp 0, pb 2 and the binary-tree match finder of preset
//        6, the usual choice of movie writers; the dictionary is the one the
//        movie had, at most 8 MiB and no larger than the body needs.
//
// Memory is bounded: the encoder's state (about 300 KiB for zlib, about 11 times
// the dictionary for LZMA) and one output buffer.

#include <QByteArray>
#include <QtGlobal>
#include <memory>

class QIODevice;

namespace brindlex {

class SwfBodyWriter {
public:
    // The largest dictionary a ZWS is written with: ample for movies, and a
    // decoder's memory stays small.
    static constexpr quint32 kLargestWrittenDictionary = 8u << 20;

    // Writes `header` (the 8 header bytes; the signature picks the form) to
    // `device` at its current position. `lzmaDictionary` is the dictionary the
    // movie was compressed with (ZWS only; 0 when there was none).
    SwfBodyWriter(QIODevice& device, const QByteArray& header, quint32 lzmaDictionary = 0);
    ~SwfBodyWriter();
    SwfBodyWriter(const SwfBodyWriter&) = delete;
    SwfBodyWriter& operator=(const SwfBodyWriter&) = delete;

    // False once anything failed (a write, the encoder); later calls do nothing.
    [[nodiscard]] bool write(const char* data, qint64 size);
    // Ends the compressed stream and, for ZWS, fills in the compressed length.
    [[nodiscard]] bool finish();

    // The dictionary a ZWS is written with, for a body of `bodyLength` bytes.
    [[nodiscard]] static quint32 lzmaDictionaryFor(quint32 lzmaDictionary, qint64 bodyLength);

private:
    struct Encoder;
    std::unique_ptr<Encoder> m_encoder;
};

} // namespace brindlex
