#pragma once

// A movie's body as a player sees it, decoded a buffer at a time, whichever of
// the three forms the file is stored in.
//
// The 8 header bytes: signature ("FWS" plain, "CWS" zlib, "ZWS" LZMA), the
// version (u8), the declared length (u32 LE: the whole movie once uncompressed,
// these 8 bytes included). The body is the declared length minus 8 bytes:
//   FWS: stored as it is from offset 8.
//   CWS: a zlib stream (RFC 1950) from offset 8.
//   ZWS: at 8 a u32 LE compressed length (the LZMA data's size, i.e. the
//        file's size minus 17 for a movie that fills its file), at 12 the five
//        LZMA properties bytes (lc/lp/pb, then the dictionary size as u32 LE),
//        from 17 raw LZMA data, with or without an end marker.
//
// The stream ends at the declared length. Anything after it (decoded bytes a
// stream goes on to produce, or file bytes behind the movie) is not read:
// players ignore it too, and a movie inside a projector has the projector's
// trailer behind it. A body that ends before the declared length is Truncated
// (a cut file, or a compressed stream that finishes early); one whose data
// does not decode is Corrupt.
//
// The ZWS compressed-length field is read and kept but not trusted: the LZMA
// data is decoded until the declared length is reached, as players do, so a
// field that is wrong neither hides a good movie nor lets a bad one through.
// A writer that re-encodes a movie puts the right value there.
//
// Memory is bounded whatever the header claims: one input buffer, the zlib
// window, and for ZWS the LZMA dictionary, which is never larger than the body
// (no match can reach further back) and refused as Corrupt above
// kMaxLzmaDictionary (256 MiB): a ZWS header can make the decoder take that
// much, but no more.

#include "swf/Reader.h"

#include <QtGlobal>
#include <memory>

class QIODevice;

namespace brindlex {

class SwfBodyStream {
public:
    enum class State { Reading, End, NotMovie, Truncated, Corrupt, ReadError };

    // The largest LZMA dictionary a stream may ask the decoder for, once it is
    // capped at the body's size; a larger one is treated as a body that does
    // not decode. (What the writer uses is SwfBodyWriter::kLargestWrittenDictionary.)
    static constexpr quint32 kMaxLzmaDictionary = 256u << 20;

    // Reads and checks the header at `movieStart` of `device` (a movie inside a
    // projector starts later); for ZWS also the compressed-length field and the
    // LZMA properties. state() is NotMovie when there is no movie signature or
    // the declared length is under 8.
    explicit SwfBodyStream(QIODevice& device, qint64 movieStart = 0);
    ~SwfBodyStream();
    SwfBodyStream(const SwfBodyStream&) = delete;
    SwfBodyStream& operator=(const SwfBodyStream&) = delete;

    [[nodiscard]] State state() const;
    [[nodiscard]] SwfCompression compression() const;
    // 0 when the file stops before it.
    [[nodiscard]] quint8 version() const;
    // The header's field, the 8 header bytes included; 0 when the file stops
    // before it.
    [[nodiscard]] quint32 declaredLength() const;
    // The 8 header bytes as stored (signature, version, declared length);
    // fewer when the file stops inside them (state() is then Truncated).
    [[nodiscard]] QByteArray header() const;
    // ZWS only: the compressed-length field as stored, and the five properties
    // bytes.
    [[nodiscard]] quint32 lzmaCompressedLengthField() const;
    [[nodiscard]] QByteArray lzmaProperties() const;

    // Up to `max` decoded body bytes; 0 at the end or on failure (state() says
    // which). Never yields more than declaredLength() - 8 bytes in all, whatever
    // the stream claims (a decompression bomb costs nothing); a body that ends
    // before that is Truncated, one that does not decode is Corrupt. Memory stays
    // bounded (see above).
    [[nodiscard]] qint64 read(char* data, qint64 max);
    // Decoded body bytes delivered so far.
    [[nodiscard]] qint64 position() const;

    // Once the body was read to its End: where the movie's stored bytes end in
    // the device, so that what a file keeps behind them can be kept too. For
    // CWS the rest of the zlib stream is read for this (its checksum; up to
    // 1 MiB decoded past the declared length); for ZWS it is the end the
    // compressed-length field gives, when the data decoded fits in it. -1 when
    // it cannot be told (the stream runs on to the end of the file, or a
    // read fails).
    [[nodiscard]] qint64 storedEnd();

private:
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
};

} // namespace brindlex
