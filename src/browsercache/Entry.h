#pragma once

// One HTTP response as a browser keeps it in its disk cache: where the stored
// body lies in the entry file, the address it came from, the coding it was sent
// in, and what lets a reader notice a body that changed while it was read. The
// readers for each browser's layout fill it; the body module decodes it.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <optional>
#include <vector>

namespace brindlex {

struct CachedBody {
    qint64 offset = 0;          // first stored body byte in the entry file
    qint64 length = 0;          // stored body bytes, still Content-Encoded
    QByteArray head;            // the first stored body bytes (up to kHeadBytes), read with the entry
    QByteArray key;             // the cache key as stored
    QByteArray url;             // the address inside the key
    QByteArray contentEncoding; // the response's Content-Encoding, empty for none
    int status = 0;             // HTTP status of the stored response

    // Chromium: CRC-32 of the stored body.
    std::optional<quint32> crc32;
    // Firefox: the low 16 bits of a hash of each chunkSize-byte chunk of the
    // first hashedLength bytes of the file (the body and any data after it).
    qint64 chunkSize = 0;
    qint64 hashedLength = 0;
    std::vector<quint16> chunkHashes;

    static constexpr qsizetype kHeadBytes = 512;
};

// Either browser's entry, told apart by the Chromium magic at offset 0. `file`
// is open for reading, `size` its length. Nothing for a file that is no
// complete, consistent entry of an answered GET (a 200 response).
[[nodiscard]] std::optional<CachedBody> ReadCacheEntry(QIODevice& file, qint64 size);

// Shared by the readers: the status of a status line ("HTTP/1.1 200 OK"), 0
// when it is none; and the value of a header among `lines` ("Name: value"),
// matched without regard to letter case, several lines joined by ", ".
[[nodiscard]] int HttpStatusCode(QByteArrayView statusLine);
[[nodiscard]] QByteArray HttpHeaderValue(const QList<QByteArray>& lines, QByteArrayView name);

// The last path segment of an address, query and fragment cut off, still
// percent-encoded; the host when the path has none; empty when neither.
[[nodiscard]] QByteArray LastUrlSegment(const QByteArray& url);

} // namespace brindlex
