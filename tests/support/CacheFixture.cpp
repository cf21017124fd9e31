/*
 * Builds browser cache entry files and compressed bodies in memory for tests. A Firefox entry is
 * the body and any alt-data, then a hash, then a big-endian metadata block with per-chunk hashes,
 * fixed fields, the key and NUL-separated elements, and finally trailing words that point back to
 * the hash. A Chromium simple-cache entry is a little-endian header, the key and body, an end
 * record, then stream 0 with the response headers, an optional key SHA-256 and a second end
 * record. Compressors throw std::runtime_error when a library call fails, so a broken fixture
 * stops the test.
 */
#include "support/CacheFixture.h"

#include "browsercache/Chromium.h"
#include "browsercache/Firefox.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <brotli/encode.h>
#include <stdexcept>
#include <zlib.h>
#include <zstd.h>

namespace brindlex::test {

namespace {

// Firefox metadata is written big-endian and Chromium fields little-endian, hence the separate
// append helpers.
void putBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void putLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putLe64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// windowBits picks the wrapper as zlib defines it: 16+MAX_WBITS gives gzip, MAX_WBITS gives zlib
// and a negative value gives raw deflate.
QByteArray zlibCompress(const QByteArray& data, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound plus some slack lets one Z_FINISH call finish. Any other result than
    // Z_STREAM_END throws below.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 64), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd frees the stream.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

} // namespace

QByteArray gzipBytes(const QByteArray& data)
{
    return zlibCompress(data, 16 + MAX_WBITS);
}

QByteArray deflateBytes(const QByteArray& data, bool zlibWrapped)
{
    return zlibCompress(data, zlibWrapped ? MAX_WBITS : -MAX_WBITS);
}

QByteArray brotliBytes(const QByteArray& data)
{
    // size is both input and output: the buffer capacity going in, the compressed length coming
    // out.
    std::size_t size = BrotliEncoderMaxCompressedSize(std::size_t(data.size())) + 64;
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, std::size_t(data.size()),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size, reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("brotli");
    out.resize(qsizetype(size));
    return out;
}

QByteArray zstdBytes(const QByteArray& data)
{
    QByteArray out(qsizetype(ZSTD_compressBound(std::size_t(data.size()))), Qt::Uninitialized);
    const std::size_t size = ZSTD_compress(out.data(), std::size_t(out.size()), data.data(), std::size_t(data.size()), 3);
    if (ZSTD_isError(size))
        throw std::runtime_error("zstd");
    out.resize(qsizetype(size));
    return out;
}

QByteArray firefoxKey(const FirefoxEntry& entry)
{
    return entry.keyTags + ':' + entry.url;
}

QByteArray makeFirefoxEntry(const FirefoxEntry& e)
{
    // Alt-data is stored right after the body, so the chunk hashes and the final offset cover
    // both.
    const QByteArray data = e.body + e.altData;
    QByteArray meta;
    // One 16-bit hash per chunk, high byte first. For example, 300 KiB of data with 256 KiB chunks
    // gives two hashes, the second over the last 44 KiB.
    for (qint64 start = 0; start < data.size(); start += e.chunkSize) {
        const quint16 hash = quint16(FirefoxCacheHash(QByteArrayView(data).sliced(start, std::min<qint64>(e.chunkSize, data.size() - start))));
        meta.append(char(hash >> 8)).append(char(hash & 0xFF));
    }
    const QByteArray key = firefoxKey(e);
    // Written in order: the version, five fixed values, then the key length that tells a reader
    // how many key bytes follow.
    for (quint32 field : {e.version, 1u, 1700000000u, 1700000000u, 4000u, 1800000000u, quint32(key.size())})
        putBe32(meta, field);
    // Only versions above 1 carry the extra flags word.
    if (e.version > 1)
        putBe32(meta, 0); // flags
    meta += key + '\0';
    QByteArray head = e.statusLine + "\r\nContent-Type: application/x-shockwave-flash\r\n";
    if (!e.contentEncoding.isEmpty())
        head += "Content-Encoding: " + e.contentEncoding + "\r\n";
    head += "Content-Length: " + QByteArray::number(e.body.size()) + "\r\n";
    // The literal holds NULs, so its length is given: 16+2+15+4+14 = 51 bytes. The response-head
    // value is `head` followed by the terminating NUL appended next.
    meta += QByteArray("strongly-framed\0" "1\0" "request-method\0" "GET\0" "response-head\0", 51) + head + '\0';
    if (!e.altData.isEmpty())
        meta += QByteArray("alt-data\0", 9) + "1;" + QByteArray::number(e.body.size()) + ",javascript/moz-bytecode" + '\0';
    // 25 bytes for the name and NUL, plus 3 for "25" and its NUL.
    meta += QByteArray("net-response-time-onstop\0" "25\0", 28);
    QByteArray file = data;
    putBe32(file, FirefoxCacheHash(meta));
    file += meta;
    if (e.version == 4)
        putBe32(file, 4);
    // The last word is data.size(), the offset where the metadata hash begins, since the file is
    // data, then hash, then metadata.
    putBe32(file, quint32(data.size()));
    return file;
}

QString firefoxEntryName(const QByteArray& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().toUpper());
}

QByteArray makeChromiumEntry(const ChromiumEntry& e)
{
    const QByteArray key = e.keyPrefix + e.url;
    // A 24-byte record adds a zero padding word to the header and to both end records; a 20-byte
    // record has none.
    const bool padded = e.recordSize == 24;
    auto endRecord = [&](quint32 flags, quint32 crc, quint32 streamSize) {
        QByteArray record(kChromiumFinalMagic, 8);
        putLe32(record, flags);
        putLe32(record, crc);
        putLe32(record, streamSize);
        if (padded)
            putLe32(record, 0);
        return record;
    };
    auto crcOf = [](const QByteArray& bytes) {
        return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    };

    QByteArray file(kChromiumInitialMagic, 8);
    putLe32(file, 5);
    putLe32(file, quint32(key.size()));
    putLe32(file, 0x1234ABCD); // key hash: not checked by the reader
    if (padded)
        putLe32(file, 0);
    file += key + e.body;
    // The end record after the body sets flag 1 and carries the body's CRC only when bodyCrc is
    // on. Its size field is the body size only in the older variant, otherwise 0.
    file += endRecord(e.bodyCrc ? 1 : 0, e.bodyCrc ? crcOf(e.body) : 0, e.streamSizeInRecord1 ? quint32(e.body.size()) : 0);

    // Header lines are NUL-terminated, and an extra NUL ends the block.
    QByteArray headers = e.statusLine + '\0' + "Content-Type: application/x-shockwave-flash" + '\0';
    if (!e.contentEncoding.isEmpty())
        headers += "Content-Encoding: " + e.contentEncoding + '\0';
    headers += '\0';
    QByteArray payload;
    // The extraFlags variant writes a different flags word, followed by an extra 32-bit field and
    // a third 64-bit field.
    putLe32(payload, e.extraFlags ? 0x80040003u : 0x00040003u);
    if (e.extraFlags)
        putLe32(payload, 6);
    putLe64(payload, 13340000000000000ull);
    putLe64(payload, 13340000000100000ull);
    if (e.extraFlags)
        putLe64(payload, 13340000000100000ull);
    putLe32(payload, quint32(headers.size()));
    payload += headers;
    // Pads the header block to a 4-byte boundary before the trailing zero word.
    while (payload.size() % 4 != 0)
        payload += '\0';
    putLe32(payload, 0); // certificate and connection details follow in real entries
    QByteArray stream0;
    // Stream 0 is the payload with its own 32-bit length in front. The CRC and size in the closing
    // record cover both.
    putLe32(stream0, quint32(payload.size()));
    stream0 += payload;

    file += stream0;
    // The key's SHA-256 sits between stream 0 and its end record, announced there by flag 2.
    if (e.keySha256)
        file += QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    file += endRecord(1 | (e.keySha256 ? 2 : 0), crcOf(stream0), quint32(stream0.size()));
    return file;
}

QString chromiumEntryName(const QByteArray& key)
{
    const QByteArray sha1 = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    // If the SHA-1 starts with bytes 01 02 03 04 05 06 07 08, the little-endian read gives the
    // name "0807060504030201_0".
    return QStringLiteral("%1_0").arg(qFromLittleEndian<quint64>(sha1.constData()), 16, 16, QLatin1Char('0'));
}

} // namespace brindlex::test
