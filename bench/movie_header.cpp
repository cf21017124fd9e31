// Header reading at the size of a real movie: 1 MB, version 10, FileAttributes
// and a 500-byte Metadata tag before the colour, then the first frame's data.
// The colour is found by walking the tags, so the cost should not grow with
// the movie. The preview's reader (ReadSwfSummary) is measured beside it,
// on the same movie uncompressed and zlib-compressed.

#include "swf/MovieHeader.h"
#include "swf/Reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace brindlex;

namespace {

// Appends v least significant byte first, the order of every multi-byte field built here: 0x1234
// becomes the bytes 34 12.
void putU16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void putU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A tag header keeps the code above its low six bits, which hold the body length when it is under
// 0x3F; longer bodies put 0x3F there and add a 32-bit length. The 3-byte colour body gets the
// header 9 << 6 | 3 = 0x243, and the 500-byte Metadata body gets a 6-byte header.
void putTag(QByteArray& out, quint16 code, const QByteArray& body)
{
    if (body.size() < 0x3F) {
        putU16(out, quint16(code << 6 | body.size()));
    } else {
        putU16(out, quint16(code << 6 | 0x3F));
        putU32(out, quint32(body.size()));
    }
    out.append(body);
}

QByteArray megabyteMovie()
{
    QByteArray out("FWS\x0A", 4);
    putU32(out, 0);
    out.append(QByteArray::fromHex("7800055F00000FA000")); // 550 x 400
    putU16(out, 24 << 8);
    putU16(out, 100);
    putTag(out, 69, QByteArray::fromHex("08000000"));          // FileAttributes
    putTag(out, 77, QByteArray(499, 'm') + '\0');             // Metadata
    putTag(out, 9, QByteArray::fromHex("123456"));             // SetBackgroundColor
    // 538 bytes precede this tag, so its body is 1,048,576 - 538 - 14 = 1,048,024 bytes and the
    // finished movie is 1,048,572 bytes.
    putTag(out, 87, QByteArray((1 << 20) - out.size() - 14, 'd')); // DefineBinaryData
    putTag(out, 1, {});                                        // ShowFrame
    putTag(out, 0, {});                                        // End
    // The total is known only now. It overwrites the zero length at offsets 4 to 7 and counts the
    // header too.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((quint32(out.size()) >> (8 * i)) & 0xFF);
    return out;
}

QByteArray compressed(const QByteArray& fws)
{
    // Only what follows the 8-byte header is deflated. The header goes back in front with 'C' as
    // its first letter and its uncompressed length unchanged.
    const QByteArray body = fws.mid(8);
    uLongf size = compressBound(uLong(body.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
              uLong(body.size()), Z_DEFAULT_COMPRESSION);
    packed.truncate(qsizetype(size));
    QByteArray out = fws.left(8);
    out[0] = 'C';
    return out + packed;
}

// dir is declared first so it exists when fws and cws take paths inside it. Both files are written
// once, in the constructor.
struct Files {
    QTemporaryDir dir;
    QString fws = dir.filePath("movie.swf");
    QString cws = dir.filePath("packed.swf");
    Files()
    {
        const QByteArray movie = megabyteMovie();
        QFile f(fws);
        f.open(QIODevice::WriteOnly);
        f.write(movie);
        QFile c(cws);
        c.open(QIODevice::WriteOnly);
        c.write(compressed(movie));
    }
};

// Built on the first call, which each benchmark makes before its loop, so writing the movies is
// never timed.
Files& files()
{
    static Files f;
    return f;
}

const MessageLookup kMessages = [](const QString& key) { return key; };

void BM_ReadMovieHeader(benchmark::State& state)
{
    const QString path = files().fws;
    for (auto _ : state) {
        const MovieProperties p = ReadMovieHeader(path, kMessages);
        if (p.backgroundColour != 0x563412u)
            state.SkipWithError("colour not found");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ReadMovieHeader);

void BM_ReadSwfSummary_Uncompressed(benchmark::State& state)
{
    const QString path = files().fws;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadSwfSummary(path));
}
BENCHMARK(BM_ReadSwfSummary_Uncompressed);

void BM_ReadSwfSummary_Zlib(benchmark::State& state)
{
    const QString path = files().cws;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadSwfSummary(path));
}
BENCHMARK(BM_ReadSwfSummary_Zlib);

void BM_SaveMovieProperties(benchmark::State& state)
{
    const QString path = files().fws;
    int i = 0;
    // Each save overwrites movie.swf itself, with arguments that differ from the previous
    // iteration's.
    for (auto _ : state)
        SaveMovieProperties(path, QString::number(1 + (i++ % 60)), quint32(i), kMessages);
}
BENCHMARK(BM_SaveMovieProperties);

} // namespace

BENCHMARK_MAIN();
