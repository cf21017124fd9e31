#pragma once

// Movies built in code for tests: an uncompressed movie from a header and a
// tag list, and its zlib (CWS) and LZMA (ZWS) compressed forms. Bad variants
// are made by cutting or flipping the bytes these return.

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace brindlex::test {

struct SwfTag {
    quint16 code = 0;
    QByteArray body;
    bool longHeader = false; // force the 6-byte header even for a short body

    static SwfTag setBackgroundColor(quint8 red, quint8 green, quint8 blue);
    static SwfTag fileAttributes(quint32 flags = 0x08); // 0x08: uses ActionScript 3
    static SwfTag metadata(const QByteArray& xml);
    // A DefineShape: a rectangle from (0, 0) of the size in twips (up to
    // 32767), filled with one colour.
    static SwfTag filledRectangle(quint16 id, quint32 width, quint32 height, quint8 red, quint8 green, quint8 blue);
    // A DoAction whose script loads `url` into `target` ("_level1", or a clip's
    // path), as loadMovie and loadMovieNum compile to.
    static SwfTag loadMovie(const QByteArray& url, const QByteArray& target);
    // A shape `id`: a rectangle filled with one colour, corners in twips.
    static SwfTag solidRectangle(quint16 id, qint32 left, qint32 top, qint32 right, qint32 bottom, quint8 red,
                                 quint8 green, quint8 blue);
    // Places character `id` at `depth`, where it was drawn.
    static SwfTag placeObject(quint16 id, quint16 depth);
    // ActionScript 1 actions (the body's bytes, without the ending zero).
    static SwfTag doAction(const QByteArray& actions);
    static SwfTag showFrame();
    static SwfTag end();
};

struct SwfMovie {
    quint8 version = 6;
    // Stage as the frame rectangle's fields, in twips; nbits < 0 picks the
    // smallest width that holds them.
    quint32 xmin = 0, xmax = 11000, ymin = 0, ymax = 8000;
    int nbits = -1;
    quint16 frameRate = 12 << 8; // 8.8 fixed point
    quint16 frameCount = 1;
    std::vector<SwfTag> tags = {SwfTag::setBackgroundColor(0xFF, 0xFF, 0xFF), SwfTag::showFrame(), SwfTag::end()};
    // The header's file-length field; the real length when unset.
    std::optional<quint32> declaredLength;
};

[[nodiscard]] QByteArray tagBytes(const SwfTag& tag);
// "FWS" and everything after it.
[[nodiscard]] QByteArray makeSwf(const SwfMovie& movie);
// The same movie stored as CWS: the eight header bytes, then the rest deflated by zlib.
[[nodiscard]] QByteArray compressCws(const QByteArray& fws);
// The same movie stored as ZWS: header, compressed size, LZMA properties, LZMA data.
// Writers differ in whether the LZMA data ends with an end marker; both occur.
enum class LzmaEnd { Marker, NoMarker };
[[nodiscard]] QByteArray compressZws(const QByteArray& fws, LzmaEnd end = LzmaEnd::Marker);

// `file` (any of the three forms) with the header's declared length set to `length`.
[[nodiscard]] QByteArray withDeclaredLength(QByteArray file, quint32 length);
// Bytes that do not compress, as pictures and sounds do not; the same for the same seed.
[[nodiscard]] QByteArray noiseBytes(qsizetype size, quint32 seed);
// Offsets at which two byte arrays differ, over the shorter one's length.
[[nodiscard]] std::vector<qsizetype> differingOffsets(const QByteArray& a, const QByteArray& b);

} // namespace brindlex::test
