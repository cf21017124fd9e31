#pragma once

// A movie's header as a player sees it, whichever of the three forms the file
// is stored in. The preview's frame count and `brindlex-cli info` come from here.
//
// Bytes 0-2 are the signature: "FWS" uncompressed, "CWS" zlib, "ZWS" LZMA.
// Byte 3 is the version, bytes 4-7 the length of the whole movie once
// uncompressed (u32, little-endian, the 8 header bytes included).
//   FWS: the body follows at offset 8.
//   CWS: a zlib stream of the body follows at offset 8.
//   ZWS: u32 compressed length at 8, 5 bytes of LZMA properties at 12, raw
//        LZMA data at 17 (an .lzma stream without its 8-byte size field).
// The body: the frame rectangle (5 bits Nbits, then Xmin, Xmax, Ymin, Ymax of
// Nbits bits each, signed, most significant bit first, padded to a byte), the
// frame rate (u16, 8.8 fixed point), the frame count (u16), then the tags.
// A tag header is a u16: code in the top 10 bits, length in the low 6; a
// length of 0x3F means a u32 length follows.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace brindlex {

enum class SwfCompression { None, Zlib, Lzma };

struct SwfSummary {
    SwfCompression compression = SwfCompression::None;
    quint8 version = 0;
    quint32 fileLength = 0;              // the header's field
    qint32 xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    quint16 frameRate = 0;               // 8.8 fixed point
    quint16 frameCount = 0;
    // Red in the low byte: the first SetBackgroundColor before the first
    // ShowFrame, when it lies within the part of the movie that was read.
    std::optional<quint32> backgroundColour;
};

// The first `maxBytes` bytes of the movie as if it were stored uncompressed
// (fewer when the movie is shorter or its data ends early). Empty when the
// file cannot be opened or has no movie signature.
[[nodiscard]] QByteArray ReadUncompressedPrefix(const QString& path, qsizetype maxBytes);

// Parses the header and the first frame's tags from uncompressed bytes.
// nullopt when they do not hold a whole header.
[[nodiscard]] std::optional<SwfSummary> ParseSwfSummary(const QByteArray& uncompressed);

// nullopt when the file cannot be read or is not a movie.
[[nodiscard]] std::optional<SwfSummary> ReadSwfSummary(const QString& path);

} // namespace brindlex
