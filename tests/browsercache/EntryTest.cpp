/*
 * Tests the cache-entry reader on entries the fixture builds in both browser layouts. readEntry
 * calls the reader in the order a caller would: ReadCacheEntry parses the entry into a CachedBody,
 * PeekDecodedBody decodes only the first bytes, and CopyDecodedBody streams the whole decoded body
 * into a sink while hashing it. The tests vary content codings, layout versions, truncation,
 * corrupted bytes, a file rewritten during the copy, and a decoding limit. In each case a movie
 * must come back only when every step succeeds.
 */
#include "browsercache/Body.h"
#include "browsercache/Entry.h"
#include "browsercache/Firefox.h"

#include "support/CacheFixture.h"
#include "support/SwfFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <functional>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// A device over bytes that lets a test change them between reads, the way a
// browser writing the entry would.
class ChangingBuffer : public QBuffer {
public:
    explicit ChangingBuffer(const QByteArray& bytes)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // Called after each read with the device and a read count that starts at 1. The count only
    // grows while a hook is set.
    std::function<void(ChangingBuffer&, int)> afterRead;

protected:
    // The hook runs after the read has filled data, so the current read still sees the old bytes
    // and a change shows from the next read on.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        if (afterRead)
            afterRead(*this, ++m_reads);
        return got;
    }

private:
    int m_reads = 0;
};

// Holds what readEntry gathers from one entry: the parsed body description, the first three
// decoded bytes (or "-" when the peek fails), and the full decoded body.
struct Decoded {
    CachedBody body;
    QByteArray first;
    std::optional<QByteArray> movie; // nothing when the full read fails
};

// Runs parse, peek and copy on the same device. It returns nothing only when parsing fails, so a
// sound entry with an undecodable body still yields a Decoded whose movie is empty. After a
// successful copy it checks that the reported length and the SHA-256 hash fed through
// CopyDecodedBody match what reached the sink.
std::optional<Decoded> readEntry(QIODevice& device, qint64 size)
{
    const std::optional<CachedBody> body = ReadCacheEntry(device, size);
    if (!body)
        return std::nullopt;
    Decoded out{*body, {}, {}};
    // A failed peek becomes "-", a single byte that can never equal the three-byte prefixes the
    // tests expect.
    out.first = PeekDecodedBody(device, *body, 3).value_or("-");
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 length = 0;
    if (CopyDecodedBody(device, *body, &sink, hash, length)) {
        EXPECT_EQ(length, sink.data().size());
        EXPECT_EQ(hash.result(), QCryptographicHash::hash(sink.data(), QCryptographicHash::Sha256));
        out.movie = sink.data();
    }
    return out;
}

// Wraps the bytes in a read-only QBuffer and passes the whole byte count as the entry size.
std::optional<Decoded> readEntry(const QByteArray& file)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    return readEntry(device, file.size());
}

// Builds an uncompressed movie with one background colour and one shown frame per requested frame,
// so its size grows linearly with frames. frames must stay below 65536 because frameCount is a
// quint16; 40000, for example, fits.
QByteArray bigMovie(int frames)
{
    SwfMovie movie;
    movie.tags.clear();
    for (int i = 0; i < frames; ++i) {
        // The colours change with i and wrap through quint8, so consecutive frames do not hold
        // identical bytes.
        movie.tags.push_back(SwfTag::setBackgroundColor(quint8(i), quint8(i * 7), quint8(i * 13)));
        movie.tags.push_back(SwfTag::showFrame());
    }
    movie.tags.push_back(SwfTag::end());
    movie.frameCount = quint16(frames);
    return makeSwf(movie);
}

using Coder = QByteArray (*)(const QByteArray&);
QByteArray identity(const QByteArray& data) { return data; }
QByteArray rawDeflate(const QByteArray& data) { return deflateBytes(data, false); }
QByteArray zlibDeflate(const QByteArray& data) { return deflateBytes(data, true); }
QByteArray gzipThenBrotli(const QByteArray& data) { return brotliBytes(gzipBytes(data)); }

struct Coding {
    const char* header;
    Coder code;
};
// Pairs each header value with the encoder that produces matching bytes. "deflate" appears twice,
// so both a zlib-wrapped and a raw stream must decode under that name. "GZIP" requires the header
// to match regardless of case. "gzip, br" lists the codings in the order they were applied,
// matching gzipThenBrotli.
const Coding kCodings[] = {
    {"", identity},          {"identity", identity},     {"gzip", gzipBytes}, {"x-gzip", gzipBytes},
    {"deflate", zlibDeflate}, {"deflate", rawDeflate},   {"br", brotliBytes}, {"zstd", zstdBytes},
    {"GZIP", gzipBytes},     {"gzip, br", gzipThenBrotli},
};

} // namespace

TEST(BrowserCacheEntry, FirefoxHashMatchesTheCache)
{
    // The cache's own constant for a chunk of zeros, and lookup2's tail handling.
    EXPECT_EQ(FirefoxCacheHash(QByteArray(256 * 1024, '\0')) & 0xFFFF, 0x1826u);
    // Eleven bytes are shorter than one 12-byte lookup2 block, so both inputs go entirely through
    // the tail handling and differ only in their last byte.
    EXPECT_NE(FirefoxCacheHash("abcdefghijk"), FirefoxCacheHash("abcdefghijl"));
    // Compares a byte with its high bit set against the byte just below it; the two must hash
    // differently.
    EXPECT_NE(FirefoxCacheHash("\x80"), FirefoxCacheHash("\x7F"));
}

// Crosses two movies, a small uncompressed one and a compressed 300-frame one, with all ten
// kCodings and both entry layouts: 2 × 10 × 2 = 40 reads. Each must parse, peek the first three
// bytes and copy back the exact movie.
TEST(BrowserCacheEntry, EveryCodingOfEitherBrowserGivesBackTheMovie)
{
    const QByteArray fws = makeSwf({});
    const QByteArray cws = compressCws(bigMovie(300));
    for (const QByteArray& movie : {fws, cws}) {
        for (const Coding& coding : kCodings) {
            // The trace names the coding and the movie's first three bytes, so a failure shows
            // which of the 20 pairs broke.
            SCOPED_TRACE(std::string(coding.header) + " " + movie.left(3).toStdString());
            FirefoxEntry firefox;
            firefox.body = coding.code(movie);
            firefox.contentEncoding = coding.header;
            ChromiumEntry chromium;
            chromium.body = firefox.body;
            chromium.contentEncoding = coding.header;
            for (const QByteArray& file : {makeFirefoxEntry(firefox), makeChromiumEntry(chromium)}) {
                const std::optional<Decoded> read = readEntry(file);
                ASSERT_TRUE(read);
                // This is the address the fixture entries carry when a test sets none.
                EXPECT_EQ(read->body.url, "http://127.0.0.1:8765/games/Super%20Movie.swf?v=3");
                EXPECT_EQ(read->first, movie.left(3));
                EXPECT_EQ(read->movie, movie);
            }
        }
    }
}

// Builds one file per layout variant, all holding the same multi-chunk movie. Each must parse,
// keep the address and return the movie byte for byte, so a failure points at the one detail that
// was changed.
TEST(BrowserCacheEntry, LayoutVariantsOfEachBrowser)
{
    const QByteArray movie = bigMovie(40000); // about 200 KiB, several 16 KiB chunks
    std::vector<std::pair<std::string, QByteArray>> files;
    for (quint32 version : {1u, 2u, 3u, 4u}) {
        FirefoxEntry e;
        e.body = movie;
        e.version = version;
        files.push_back({"firefox version " + std::to_string(version), makeFirefoxEntry(e)});
    }
    FirefoxEntry small;
    small.body = movie;
    small.chunkSize = 16 * 1024;
    files.push_back({"firefox 16 KiB chunks", makeFirefoxEntry(small)});
    FirefoxEntry alt;
    alt.body = movie;
    alt.altData = "FWS and bytecode after the response";
    files.push_back({"firefox with alternative data", makeFirefoxEntry(alt)});
    FirefoxEntry tags;
    tags.body = movie;
    tags.keyTags = "a,~1234,,5,O^privateBrowsingId=1,";
    files.push_back({"firefox key with more tags", makeFirefoxEntry(tags)});
    // This ChromiumEntry variant switches several fields at once to their older form rather than
    // testing each alone.
    ChromiumEntry old;
    old.body = movie;
    old.recordSize = 20;
    old.keySha256 = false;
    old.extraFlags = false;
    old.streamSizeInRecord1 = true;
    old.keyPrefix = "0/";
    files.push_back({"chromium 32-bit records, old key", makeChromiumEntry(old)});
    ChromiumEntry noCrc;
    noCrc.body = movie;
    noCrc.bodyCrc = false;
    noCrc.keyPrefix = "";
    files.push_back({"chromium without body CRC, bare key", makeChromiumEntry(noCrc)});
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const std::optional<Decoded> read = readEntry(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->movie, movie);
        EXPECT_EQ(read->body.url, "http://127.0.0.1:8765/games/Super%20Movie.swf?v=3");
    }
}

// Every proper prefix of each entry, from zero bytes up to one byte short, must fail to parse. For
// an entry of n bytes that is n separate reads, and none may yield a CachedBody.
TEST(BrowserCacheEntry, EveryCutOfAnEntryGivesNothing)
{
    FirefoxEntry firefox;
    firefox.body = gzipBytes(makeSwf({}));
    firefox.contentEncoding = "gzip";
    ChromiumEntry chromium;
    chromium.body = firefox.body;
    chromium.contentEncoding = "gzip";
    for (const QByteArray& whole : {makeFirefoxEntry(firefox), makeChromiumEntry(chromium)}) {
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_FALSE(readEntry(whole.left(cut)));
        }
    }
}

// Each case either breaks the entry itself, so parsing must fail, or keeps the entry sound while
// its body cannot be decoded into a movie. In the second kind, parsing succeeds but the copy must
// give nothing.
TEST(BrowserCacheEntry, InconsistentEntriesGiveNoMovie)
{
    const QByteArray movie = makeSwf({});
    FirefoxEntry ff;
    ff.body = gzipBytes(movie);
    ff.contentEncoding = "gzip";
    const QByteArray firefox = makeFirefoxEntry(ff);
    ChromiumEntry cr;
    cr.body = ff.body;
    cr.contentEncoding = "gzip";
    const QByteArray chromium = makeChromiumEntry(cr);
    // Offset of the first body byte in the makeChromiumEntry file: 24 bytes come before the key,
    // then the key itself (prefix plus address).
    const qsizetype chromiumBody = 24 + (cr.keyPrefix + cr.url).size();

    // Writes bytes over the file at an offset. A negative offset counts from the end, so -4 in a
    // 100-byte file writes at 96.
    auto patched = [](QByteArray file, qsizetype at, std::string_view bytes) {
        file.replace(at < 0 ? file.size() + at : at, qsizetype(bytes.size()), QByteArray(bytes.data(), qsizetype(bytes.size())));
        return file;
    };
    using namespace std::string_view_literals;
    // Toggles bit 5 of one byte, so 'a' (0x61) becomes 'A' (0x41). Negative offsets count from the
    // end, as in patched.
    auto flipped = [](QByteArray file, qsizetype at) {
        at = at < 0 ? file.size() + at : at;
        file[at] = char(file[at] ^ 0x20);
        return file;
    };
    FirefoxEntry notInflating = ff;
    notInflating.body = "\x1F\x8B\x08\x00" + QByteArray(60, '\xFF');
    FirefoxEntry cutGzip = ff;
    // Dropping the last six bytes leaves the gzip trailer incomplete, so the stream cannot be
    // finished.
    cutGzip.body = ff.body.left(ff.body.size() - 6);
    FirefoxEntry partial = ff;
    partial.statusLine = "HTTP/1.1 206 Partial Content";
    FirefoxEntry unknownCoding = ff;
    unknownCoding.contentEncoding = "compress";
    ChromiumEntry crPartial = cr;
    crPartial.statusLine = "HTTP/1.1 206 Partial Content";
    ChromiumEntry crBadGzip = cr;
    crBadGzip.body = QByteArray(40, 'x');

    struct Case {
        const char* name;
        QByteArray file;
        bool parses; // the entry itself is sound, its body is not a movie we can take
    };
    const Case cases[] = {
        {"firefox: data length past the end", patched(firefox, -4, "\x7F\x00\x00\x00"sv), false},
        {"firefox: data length just past the metadata", patched(firefox, -4, QByteArray(3, '\0').append(char(firefox.size() - 3)).toStdString()), false},
        {"firefox: encrypted flag", patched(firefox, -4, "\x80"sv), false},
        {"firefox: metadata byte flipped", flipped(firefox, -20), false},
        {"firefox: key size off by one", flipped(firefox, qsizetype(ff.body.size()) + 4 + 2 + 27), false},
        {"firefox: 206 response", makeFirefoxEntry(partial), false},
        {"firefox: body byte flipped", flipped(firefox, 12), true},
        {"firefox: gzip that does not inflate", makeFirefoxEntry(notInflating), true},
        {"firefox: gzip stream cut short", makeFirefoxEntry(cutGzip), true},
        {"firefox: coding we cannot undo", makeFirefoxEntry(unknownCoding), true},
        {"chromium: stream 0 size past the start", patched(chromium, -8, "\xFF\xFF\x00\x00"sv), false},
        {"chromium: negative stream 0 size", patched(chromium, -8, "\xFF\xFF\xFF\xFF"sv), false},
        {"chromium: key length past the end", patched(chromium, 12, "\x00\x00\x01\x00"sv), false},
        {"chromium: other version", patched(chromium, 8, "\x06"sv), false},
        {"chromium: end record 1 missing", flipped(chromium, chromiumBody + ff.body.size()), false},
        {"chromium: header byte flipped", flipped(chromium, -60), false},
        {"chromium: 206 response", makeChromiumEntry(crPartial), false},
        {"chromium: body byte flipped", flipped(chromium, chromiumBody + 12), true},
        {"chromium: gzip that does not inflate", makeChromiumEntry(crBadGzip), true},
    };
    // movie must be empty whenever parsing succeeds, so in the cases marked as parsing the copy
    // has to fail rather than return altered bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Decoded> read = readEntry(c.file);
        EXPECT_EQ(read.has_value(), c.parses);
        if (read) {
            EXPECT_EQ(read->movie, std::nullopt);
        }
    }
}

TEST(BrowserCacheEntry, NeverTakesTheMetadataForTheBody)
{
    // The body is HTML; the metadata after it holds a movie signature.
    FirefoxEntry e;
    e.body = "<html>hello</html>";
    e.url = "http://127.0.0.1/FWS.swf";
    const std::optional<Decoded> read = readEntry(makeFirefoxEntry(e));
    ASSERT_TRUE(read);
    // Only the first three decoded body bytes are compared; the signature in the address stored
    // after the body must not appear here.
    EXPECT_EQ(read->first, "<ht");
}

// Parsing happens before the hook is installed, so only the reads made by CopyDecodedBody are
// counted. After the copy's first read, the hook overwrites four bytes further on, and the copy
// must report failure for both layouts.
TEST(BrowserCacheEntry, AnEntryRewrittenWhileReadGivesNoMovie)
{
    const QByteArray movie = bigMovie(40000);
    FirefoxEntry ff;
    ff.body = movie;
    ChromiumEntry cr;
    cr.body = movie;
    for (const QByteArray& file : {makeFirefoxEntry(ff), makeChromiumEntry(cr)}) {
        ChangingBuffer device(file);
        const std::optional<CachedBody> body = ReadCacheEntry(device, file.size());
        ASSERT_TRUE(body);
        // The browser rewrites part of the body after the copy's first read.
        device.afterRead = [](ChangingBuffer& d, int read) {
            if (read == 1)
                d.buffer().replace(270000, 4, "XXXX"); // in the second Firefox chunk
        };
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 length = 0;
        // No sink is passed, since only the boolean result matters here.
        EXPECT_FALSE(CopyDecodedBody(device, *body, nullptr, hash, length));
    }
}

// The last argument caps the decoded length at 1 MiB. The copy must fail, and length must stay
// within the cap even though the full output would be 64 times larger.
TEST(BrowserCacheEntry, DecodingStopsAtItsLimit)
{
    // 64 MiB of zeros gzip to about 64 KiB: the copy stops at its limit.
    const QByteArray bomb = gzipBytes(QByteArray(64 * 1024 * 1024, '\0'));
    FirefoxEntry e;
    e.body = bomb;
    e.contentEncoding = "gzip";
    const QByteArray file = makeFirefoxEntry(e);
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    const std::optional<CachedBody> body = ReadCacheEntry(device, file.size());
    ASSERT_TRUE(body);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 length = 0;
    EXPECT_FALSE(CopyDecodedBody(device, *body, nullptr, hash, length, 1024 * 1024));
    EXPECT_LE(length, 1024 * 1024);
}

// Pairs each input with the segment LastUrlSegment must return. For the first, that is the last
// path segment without query or fragment, still percent-encoded. Input that is not an address, or
// is empty, comes back unchanged.
TEST(BrowserCacheEntry, LastUrlSegment)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"http://127.0.0.1:8765/games/Super%20Movie.swf?v=3", "Super%20Movie.swf"},
        {"https://example.org/a/b/game#frag", "game"},
        {"https://user:pw@example.org:8080/", "example.org"},
        {"https://example.org", "example.org"},
        {"https://[::1]:8080/x/", "[::1]:8080"},
        {"not an address", "not an address"},
        {"", ""},
    };
    for (const auto& [url, segment] : cases)
        EXPECT_EQ(LastUrlSegment(url), segment) << url.toStdString();
}
