#pragma once

// A movie's header as a player sees it, whichever of the three forms the file
// is stored in. The preview's frame count, `brindlex-cli info` and the
// properties page's header reading all come from here.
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
// frame rate (u16, 8.8 fixed point: fraction byte, then integer byte), the
// frame count (u16), then the tags. With Nbits = N the rectangle takes
// 1 + R bytes, R = (4N + 5) >> 3, so the rate's integer byte is at 10 + R and
// the first tag at 13 + R.
// A tag header is a u16: code in the top 10 bits, length in the low 6; a
// length of 0x3F means a u32 length follows. Code 0 is End, 1 ShowFrame,
// 9 SetBackgroundColor (red, green, blue).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class QIODevice;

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

    // The stage in whole pixels as the properties page shows it: Xmax and Ymax
    // read as unsigned fields (Xmin and Ymin ignored), twips / 20 rounded half to even.
    quint32 widthPixels = 0, heightPixels = 0;
    // Offsets in the uncompressed movie: the rate's integer byte, the first
    // tag's header, and the three bytes of backgroundColour.
    qint64 frameRateOffset = 0;
    qint64 firstTagOffset = 0;
    std::optional<qint64> backgroundColourOffset;
};

// The most bytes a header takes up to and including its frame count.
constexpr qsizetype kSwfHeaderMaxBytes = 8 + 17 + 4;

// Twips to pixels: / 20, halves to the even neighbour (10 -> 0, 30 -> 2, 50 -> 2).
[[nodiscard]] quint32 TwipsToPixels(quint32 twips);

// How much of a compressed movie is decoded to look for the first frame's
// background colour; it comes before the frame's pictures and sounds in every
// writer's output.
constexpr qsizetype kSwfSummaryBytes = 1 << 20;

// The first `maxBytes` bytes of the movie as if it were stored uncompressed
// (fewer when the movie is shorter or its data ends early). Empty when the
// file cannot be opened or has no movie signature.
[[nodiscard]] QByteArray ReadUncompressedPrefix(const QString& path, qsizetype maxBytes);
// The same from the start of an open file.
[[nodiscard]] QByteArray ReadUncompressedPrefix(QIODevice& file, qsizetype maxBytes);

// The header fields from the first bytes of an uncompressed movie (any of the
// three signatures); the colour is not looked for. nullopt when the bytes end
// before the frame count.
[[nodiscard]] std::optional<SwfSummary> ParseSwfHeader(const QByteArray& head);

// Walks the tags from `firstTag` to the first SetBackgroundColor before the
// first ShowFrame and returns the offset of its three colour bytes. nullopt
// when there is none, when that tag is shorter than three bytes, or when the
// data ends first (a tag list that runs off the end finds nothing).
[[nodiscard]] std::optional<qint64> FindBackgroundColour(const QByteArray& movie, qint64 firstTag);
// The same over an uncompressed movie file, seeking past tag bodies.
[[nodiscard]] std::optional<qint64> FindBackgroundColour(QIODevice& movie, qint64 firstTag);

// Parses the header and the first frame's tags from uncompressed bytes.
// nullopt when they do not hold a whole header.
[[nodiscard]] std::optional<SwfSummary> ParseSwfSummary(const QByteArray& uncompressed);

// nullopt when the file cannot be read or is not a movie.
[[nodiscard]] std::optional<SwfSummary> ReadSwfSummary(const QString& path);
// The same from an open file.
[[nodiscard]] std::optional<SwfSummary> ReadSwfSummary(QIODevice& file);

} // namespace brindlex
