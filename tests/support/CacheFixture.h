#pragma once

// Browser cache entries built in code, byte for byte as Firefox (cache2) and
// Chromium (simple cache) write them, from a body and a few response facts;
// and the coded forms servers send bodies in. Bad variants are made by
// cutting or flipping the bytes these return.

#include <QByteArray>
#include <QString>

namespace brindlex::test {

[[nodiscard]] QByteArray gzipBytes(const QByteArray& data);
// zlib-wrapped (what "deflate" should be) or raw deflate (what servers also send).
[[nodiscard]] QByteArray deflateBytes(const QByteArray& data, bool zlibWrapped = true);
[[nodiscard]] QByteArray brotliBytes(const QByteArray& data);
[[nodiscard]] QByteArray zstdBytes(const QByteArray& data);

struct FirefoxEntry {
    QByteArray body; // as stored: already in its Content-Encoding
    QByteArray url = "http://127.0.0.1:8765/games/Super%20Movie.swf?v=3";
    QByteArray keyTags = "O^partitionKey=%28http%2C127.0.0.1%29,";
    QByteArray contentEncoding; // no header when empty
    QByteArray statusLine = "HTTP/1.1 200 OK";
    quint32 version = 4;
    qint64 chunkSize = 256 * 1024;
    QByteArray altData; // stored after the body, announced by an alt-data element
};
[[nodiscard]] QByteArray makeFirefoxEntry(const FirefoxEntry& entry);
[[nodiscard]] QByteArray firefoxKey(const FirefoxEntry& entry);
// Upper-case hex SHA-1 of the key, the entry's file name.
[[nodiscard]] QString firefoxEntryName(const QByteArray& key);

struct ChromiumEntry {
    QByteArray body; // as stored: already in its Content-Encoding
    QByteArray url = "http://127.0.0.1:8765/games/Super%20Movie.swf?v=3";
    QByteArray keyPrefix = "1/0/_dk_http://127.0.0.1 http://127.0.0.1 ";
    QByteArray contentEncoding; // no header when empty
    QByteArray statusLine = "HTTP/1.1 200 OK";
    bool bodyCrc = true;
    bool keySha256 = true;
    bool extraFlags = true;
    int recordSize = 24; // 20 for old 32-bit builds
    bool streamSizeInRecord1 = false; // older versions wrote the body size there
};
[[nodiscard]] QByteArray makeChromiumEntry(const ChromiumEntry& entry);
// "%016x_0" of the first 8 bytes of the key's SHA-1, little-endian.
[[nodiscard]] QString chromiumEntryName(const QByteArray& key);

// Entry folders where the browsers keep them, relative to a cache home.
inline const QString kFirefoxEntries = QStringLiteral("mozilla/firefox/tl84ybwk.default-esr/cache2/entries");
inline const QString kChromiumEntries = QStringLiteral("chromium/Default/Cache/Cache_Data");

} // namespace brindlex::test
