// Browser cache entries come from a folder any program can write to. The
// input is an entry file's bytes (half the runs get a real Firefox or Chromium
// entry around them, so the body and decoding paths are reached). Beyond "no
// crash", what must hold: a body found lies inside the file, a peek never
// gives more than asked, and a full copy starts with what the peek saw.

#include "browsercache/Body.h"
#include "browsercache/Chromium.h"
#include "browsercache/Entry.h"
#include "browsercache/Firefox.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void check(const QByteArray& file)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    const std::optional<CachedBody> body = ReadCacheEntry(device, file.size());
    if (!body)
        return;
    require(body->offset >= 0 && body->length >= 0 && body->offset + body->length <= file.size());
    require(body->head == file.mid(body->offset, std::min<qint64>(body->length, CachedBody::kHeadBytes)));
    const std::optional<QByteArray> first = PeekDecodedBody(device, *body, 8);
    require(!first || first->size() <= 8);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 length = 0;
    // A small limit keeps inflating inputs fast; the limit's own handling is fuzzed with it.
    if (CopyDecodedBody(device, *body, &out, hash, length, 1 << 20)) {
        require(length == out.data().size());
        require(first && out.data().startsWith(*first));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    check(input);
    // Wrap the input as the body of a well-formed entry, coding named by the first byte.
    static const char* const codings[] = {"", "gzip", "deflate", "br", "zstd", "gzip, br"};
    const QByteArray coding = codings[data[0] % 6];
    if (data[0] & 0x80) {
        QByteArray key = "1/0/http://h/x.swf";
        QByteArray file(kChromiumInitialMagic, 8);
        auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) file.append(char(v >> (8 * i))); };
        le32(5); le32(quint32(key.size())); le32(0); le32(0);
        file += key + input;
        file += QByteArray(kChromiumFinalMagic, 8); le32(0); le32(0); le32(0); le32(0);
        QByteArray headers = "HTTP/1.1 200 OK\0Content-Encoding: " + coding + QByteArray("\0\0", 2);
        QByteArray payload;
        auto p32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) payload.append(char(v >> (8 * i))); };
        p32(3); payload += QByteArray(16, '\0'); p32(quint32(headers.size())); payload += headers;
        QByteArray stream0;
        for (int i = 0; i < 4; ++i) stream0.append(char(quint32(payload.size()) >> (8 * i)));
        stream0 += payload;
        file += stream0;
        file += QByteArray(kChromiumFinalMagic, 8); le32(0); le32(0); le32(quint32(stream0.size())); le32(0);
        check(file);
    } else {
        QByteArray meta;
        auto be32 = [&](quint32 v) { for (int i = 3; i >= 0; --i) meta.append(char(v >> (8 * i))); };
        for (qint64 start = 0; start < input.size(); start += 256 * 1024) {
            const quint32 h = FirefoxCacheHash(QByteArrayView(input).sliced(start, std::min<qint64>(256 * 1024, input.size() - start)));
            meta.append(char((h >> 8) & 0xFF)).append(char(h & 0xFF));
        }
        const QByteArray key = ":http://h/x.swf";
        be32(3); be32(1); be32(0); be32(0); be32(0); be32(0); be32(quint32(key.size())); be32(0);
        meta += key + '\0';
        meta += QByteArray("response-head\0", 14) + "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\n" + '\0';
        QByteArray file = input;
        const quint32 h = FirefoxCacheHash(meta);
        for (int i = 3; i >= 0; --i) file.append(char(h >> (8 * i)));
        file += meta;
        for (int i = 3; i >= 0; --i) file.append(char(quint32(input.size()) >> (8 * i)));
        check(file);
    }
    return 0;
}
