/*
 * Reads a Firefox cache2 entry backward from its 4-byte trailer. The data length M locates the
 * metadata, whose layout depends on the chunk size; each candidate size is tried until the stored
 * metadata hash confirms one. The confirmed layout yields the chunk hashes, the key with its
 * address, and the elements. Of these, response-head gives the status and Content-Encoding, and
 * alt-data can shorten the body, which starts at offset 0.
 */
#include "browsercache/Firefox.h"

#include "browsercache/EntryFile.h"

#include <QList>

namespace brindlex {

namespace {

// Metadata larger than this is no entry we take: real ones are a few KiB.
constexpr qint64 kMaxMetadata = 1024 * 1024;

// One mixing round over the three state words, all in unsigned 32-bit arithmetic that wraps.
void mix(quint32& a, quint32& b, quint32& c)
{
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}

// The address after the key's tags ("O^partitionKey=...,a,:http://...").
std::optional<QByteArray> urlOfKey(const QByteArray& key)
{
    qsizetype i = 0;
    while (i < key.size()) {
        if (key[i] == ':')
            return key.mid(i + 1);
        // A tag letter, its value, then one "," (a "," inside the value is doubled).
        ++i;
        for (;;) {
            if (i >= key.size())
                return std::nullopt;
            if (key[i] == ',') {
                if (i + 1 < key.size() && key[i + 1] == ',') {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
    }
    return std::nullopt;
}

struct Layout {
    qint64 chunkSize = 0;
    qsizetype headerAt = 0; // inside the metadata
    quint32 version = 0;
    qsizetype elementsAt = 0;
    qsizetype hashEnd = 0;
};

// The layout whose stored hash matches, trying each chunk size.
std::optional<Layout> findLayout(const QByteArray& meta, qint64 dataLength)
{
    // Example: M = 600000 with 256 KiB chunks gives 3 chunks, so the header starts at 4 + 6 = 10.
    // The 28-byte floor makes the version, and the key size at header + 24, readable.
    for (qint64 chunkSize : kFirefoxChunkSizes) {
        const qint64 chunks = (dataLength + chunkSize - 1) / chunkSize;
        Layout layout;
        layout.chunkSize = chunkSize;
        if (4 + 2 * chunks + 28 > meta.size())
            continue;
        layout.headerAt = qsizetype(4 + 2 * chunks);
        layout.version = u32be(meta, layout.headerAt);
        if (layout.version < 1 || layout.version > 4)
            continue;
        const qsizetype headerSize = layout.version == 1 ? 28 : 32;
        layout.hashEnd = meta.size() - (layout.version == 4 ? 8 : 4);
        const quint32 keySize = u32be(meta, layout.headerAt + 24);
        // A keySize below the room left after the header keeps keyEnd, and so its NUL, before the
        // hash end.
        if (layout.headerAt + headerSize > layout.hashEnd || keySize >= quint32(layout.hashEnd - layout.headerAt - headerSize))
            continue;
        const qsizetype keyEnd = layout.headerAt + headerSize + qsizetype(keySize);
        if (meta[keyEnd] != '\0')
            continue;
        if (layout.version == 4 && u32be(meta, meta.size() - 8) != 4)
            continue;
        // The hash at metadata offset 0 covers bytes 4 up to the hash end. A wrong chunk size
        // shifts the header, so this check is what picks the size.
        if (FirefoxCacheHash(QByteArrayView(meta).sliced(4, layout.hashEnd - 4)) != u32be(meta, 0))
            continue;
        layout.elementsAt = keyEnd + 1;
        return layout;
    }
    return std::nullopt;
}

} // namespace

quint32 FirefoxCacheHash(QByteArrayView bytes)
{
    const auto* k = reinterpret_cast<const quint8*>(bytes.data());
    quint32 length = quint32(bytes.size());
    quint32 a = 0x9e3779b9, b = 0x9e3779b9, c = 0;
    // Whole 12-byte blocks are read little-endian into a, b and c and mixed; the 0 to 11 bytes
    // left over go to the switch.
    while (length >= 12) {
        a += k[0] + (quint32(k[1]) << 8) + (quint32(k[2]) << 16) + (quint32(k[3]) << 24);
        b += k[4] + (quint32(k[5]) << 8) + (quint32(k[6]) << 16) + (quint32(k[7]) << 24);
        c += k[8] + (quint32(k[9]) << 8) + (quint32(k[10]) << 16) + (quint32(k[11]) << 24);
        mix(a, b, c);
        k += 12;
        length -= 12;
    }
    c += quint32(bytes.size());
    // The low byte of c carries the length; the rest of the bytes go around it.
    switch (length) {
    case 11: c += quint32(k[10]) << 24; [[fallthrough]];
    case 10: c += quint32(k[9]) << 16; [[fallthrough]];
    case 9: c += quint32(k[8]) << 8; [[fallthrough]];
    case 8: b += quint32(k[7]) << 24; [[fallthrough]];
    case 7: b += quint32(k[6]) << 16; [[fallthrough]];
    case 6: b += quint32(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += quint32(k[3]) << 24; [[fallthrough]];
    case 3: a += quint32(k[2]) << 16; [[fallthrough]];
    case 2: a += quint32(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
    }
    mix(a, b, c);
    return c;
}

std::optional<CachedBody> ReadFirefoxCacheEntry(QIODevice& device, qint64 size)
{
    CacheEntryFile file(device, size);
    const std::optional<QByteArray> trailer = file.read(size - 4, 4);
    if (size < 4 + 32 || !trailer)
        return std::nullopt;
    const quint32 dataLength = u32be(*trailer, 0);
    // Rejects encrypted entries, a data length that reaches into the trailer, and metadata over
    // kMaxMetadata.
    if ((dataLength & 0x80000000u) != 0 || dataLength > size - 4 || size - dataLength > kMaxMetadata)
        return std::nullopt;
    const std::optional<QByteArray> meta = file.read(dataLength, size - dataLength);
    if (!meta)
        return std::nullopt;
    const std::optional<Layout> layout = findLayout(*meta, dataLength);
    if (!layout)
        return std::nullopt;

    CachedBody body;
    body.chunkSize = layout->chunkSize;
    body.hashedLength = dataLength;
    // One big-endian 16-bit hash per chunk, lying between the metadata hash and the header.
    for (qsizetype at = 4; at < layout->headerAt; at += 2)
        body.chunkHashes.push_back(u16be(*meta, at));
    const qsizetype headerSize = layout->version == 1 ? 28 : 32;
    body.key = meta->mid(layout->headerAt + headerSize, qsizetype(u32be(*meta, layout->headerAt + 24)));
    const std::optional<QByteArray> url = urlOfKey(body.key);
    if (!url)
        return std::nullopt;
    body.url = *url;

    // Elements: name NUL value NUL, up to the hash end exactly.
    const QList<QByteArray> parts = meta->mid(layout->elementsAt, layout->hashEnd - layout->elementsAt).split('\0');
    // Splitting "a\0b\0" gives "a", "b" and "", so complete pairs always leave an odd count that
    // ends in an empty piece.
    if (parts.size() % 2 != 1 || !parts.back().isEmpty())
        return std::nullopt;
    qint64 bodyEnd = dataLength;
    std::optional<QByteArray> responseHead;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i] == "response-head") {
            responseHead = parts[i + 1];
        } else if (parts[i] == "alt-data") {
            // "1;<offset>,<type>": only the bytes before offset are the response.
            const QByteArray& info = parts[i + 1];
            const qsizetype semicolon = info.indexOf(';'), comma = info.indexOf(',');
            bool ok = false;
            // Example: "1;500,x" parses "500", so the body is the first 500 bytes; the offset may
            // not exceed M.
            const qint64 offset = info.mid(semicolon + 1, comma - semicolon - 1).toLongLong(&ok);
            if (!info.startsWith("1;") || comma < 0 || !ok || offset < 0 || offset > dataLength)
                return std::nullopt;
            bodyEnd = offset;
        }
    }
    if (!responseHead)
        return std::nullopt;
    // Lines may end in CRLF or LF; the first must be the status line.
    QList<QByteArray> lines = responseHead->split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    body.status = HttpStatusCode(lines.front());
    if (body.status != 200)
        return std::nullopt;
    body.contentEncoding = HttpHeaderValue(lines, "Content-Encoding");
    // The data starts the file, and bodyEnd is M unless alt-data cut it.
    body.offset = 0;
    body.length = bodyEnd;
    const std::optional<QByteArray> head = file.read(0, std::min<qint64>(bodyEnd, CachedBody::kHeadBytes));
    if (!head)
        return std::nullopt;
    body.head = *head;
    return body;
}

} // namespace brindlex
