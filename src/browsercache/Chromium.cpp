/*
 * Reads a Chromium simple-cache entry from both ends inward. The header and end record 0 give the
 * key length and stream 0's size, and these place stream 0, end record 1 and so the body between
 * the key and that record. Stream 0 is CRC-checked when flagged, and its headers must show status
 * 200 before the body's place, CRC, key, address and first bytes are filled in. All reads share
 * one CacheEntryFile and its two windows.
 */
#include "browsercache/Chromium.h"

#include "browsercache/EntryFile.h"

#include <QList>
#include <zlib.h>

namespace brindlex {

namespace {

constexpr quint32 kVersion = 5;
constexpr quint32 kHasCrc32 = 1;
constexpr quint32 kHasKeySha256 = 2;
constexpr qint64 kKeySha256Size = 32;
// Keys and stream 0 larger than these are no entry we take: real ones are far smaller.
constexpr quint32 kMaxKey = 64 * 1024;
constexpr qint64 kMaxStream0 = 1024 * 1024;

// Fields of an end record after its 8-byte magic, each little-endian: flags at 8, CRC-32 at 12,
// stream size at 16.
struct EndRecord {
    quint32 flags = 0;
    quint32 crc32 = 0;
    qint32 streamSize = 0;
};

std::optional<EndRecord> endRecordAt(CacheEntryFile& file, qint64 offset, qint64 recordSize)
{
    const std::optional<QByteArray> bytes = file.read(offset, recordSize);
    if (!bytes || !bytes->startsWith(QByteArrayView(kChromiumFinalMagic, 8)))
        return std::nullopt;
    return EndRecord{u32le(*bytes, 8), u32le(*bytes, 12), qint32(u32le(*bytes, 16))};
}

// The raw headers string of the pickled response info, split at its NULs.
std::optional<QList<QByteArray>> headersOfStream0(const QByteArray& pickle)
{
    // The leading payload size may not claim more bytes than follow it.
    if (pickle.size() < 8 || u32le(pickle, 0) > quint32(pickle.size() - 4))
        return std::nullopt;
    const quint32 flags = u32le(pickle, 4);
    qsizetype at = 8;
    quint32 extra = 0;
    // Bit 31 says an extra-flags word follows. Without it the headers' length sits at 24 (8 + 16);
    // with it at 28, or 36 when extra & 4.
    if (flags & 0x80000000u) {
        if (pickle.size() < at + 4)
            return std::nullopt;
        extra = u32le(pickle, at);
        at += 4;
    }
    at += 16; // request and response time
    if (extra & 4)
        at += 8; // original response time
    if (pickle.size() < at + 4)
        return std::nullopt;
    const quint32 length = u32le(pickle, at);
    if (length > quint32(pickle.size() - at - 4))
        return std::nullopt;
    const QByteArray raw = pickle.mid(at + 4, qsizetype(length));
    if (!raw.startsWith("HTTP/"))
        return std::nullopt;
    return raw.split('\0');
}

// The address in a key: after the last space of a double key, else after the
// numeric prefixes ("1/0/").
QByteArray urlOfKey(const QByteArray& key)
{
    const qsizetype space = key.lastIndexOf(' ');
    if (space >= 0)
        return key.mid(space + 1);
    qsizetype at = 0;
    for (;;) {
        qsizetype i = at;
        while (i < key.size() && key[i] >= '0' && key[i] <= '9')
            ++i;
        if (i == at || i >= key.size() || key[i] != '/')
            return key.mid(at);
        at = i + 1;
    }
}

std::optional<CachedBody> readWithRecordSize(CacheEntryFile& file, qint64 recordSize)
{
    const qint64 size = file.size();
    const std::optional<EndRecord> end0 = endRecordAt(file, size - recordSize, recordSize);
    const std::optional<QByteArray> header = file.read(0, recordSize);
    if (!end0 || !header)
        return std::nullopt;
    const quint32 keyLength = u32le(*header, 12);
    if (u32le(*header, 8) != kVersion || keyLength > kMaxKey || end0->streamSize < 0 || end0->streamSize > kMaxStream0)
        return std::nullopt;

    // Worked from the end: with size 10000, recordSize 24, S0 800 and the SHA-256 flag, stream 0
    // spans 9144..9944 and end record 1 starts at 9120. A 50-byte key then puts the body at 74,
    // with length 9046.
    const qint64 stream0End = size - recordSize - ((end0->flags & kHasKeySha256) ? kKeySha256Size : 0);
    const qint64 stream0Start = stream0End - end0->streamSize;
    const qint64 bodyStart = recordSize + keyLength;
    const qint64 end1At = stream0Start - recordSize;
    // No room for end record 1 after the key means the sizes contradict each other.
    if (end1At < bodyStart)
        return std::nullopt;
    const std::optional<EndRecord> end1 = endRecordAt(file, end1At, recordSize);
    // New versions store 0 here; any other value must equal the body length that the layout
    // implies.
    if (!end1 || (end1->streamSize != 0 && end1->streamSize != end1At - bodyStart))
        return std::nullopt;

    const std::optional<QByteArray> stream0 = file.read(stream0Start, end0->streamSize);
    if (!stream0)
        return std::nullopt;
    if ((end0->flags & kHasCrc32)
        && ::crc32(0, reinterpret_cast<const Bytef*>(stream0->constData()), uInt(stream0->size())) != end0->crc32)
        return std::nullopt;
    const std::optional<QList<QByteArray>> headers = headersOfStream0(*stream0);
    if (!headers)
        return std::nullopt;

    CachedBody body;
    body.status = HttpStatusCode(headers->front());
    if (body.status != 200)
        return std::nullopt;
    body.contentEncoding = HttpHeaderValue(*headers, "Content-Encoding");
    const std::optional<QByteArray> key = file.read(recordSize, keyLength);
    if (!key)
        return std::nullopt;
    body.key = *key;
    body.url = urlOfKey(body.key);
    body.offset = bodyStart;
    body.length = end1At - bodyStart;
    if (end1->flags & kHasCrc32)
        body.crc32 = end1->crc32;
    // At most kHeadBytes, fewer for a shorter body.
    const std::optional<QByteArray> head = file.read(bodyStart, std::min<qint64>(body.length, CachedBody::kHeadBytes));
    if (!head)
        return std::nullopt;
    body.head = *head;
    return body;
}

} // namespace

std::optional<CachedBody> ReadChromiumCacheEntry(QIODevice& device, qint64 size)
{
    CacheEntryFile file(device, size);
    const std::optional<QByteArray> magic = file.read(0, 8);
    if (!magic || *magic != QByteArrayView(kChromiumInitialMagic, 8))
        return std::nullopt;
    // 64-bit builds pad the records to 24 bytes; old 32-bit builds wrote 20.
    for (qint64 recordSize : {24, 20}) {
        // Three records is the least any layout needs: the header and both end records. If 24-byte
        // records fail, 20-byte ones are tried next.
        if (size < 3 * recordSize)
            continue;
        if (auto body = readWithRecordSize(file, recordSize))
            return body;
    }
    return std::nullopt;
}

} // namespace brindlex
