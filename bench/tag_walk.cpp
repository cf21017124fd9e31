// The tag walk against what zlib and liblzma can decode on their own.
//
// One movie of a real size (about 1.2 MB uncompressed: pictures that do not
// compress, shapes that do, a frame after each pair), stored in the three
// forms. BM_LibraryDecode is the yardstick: a tight loop of inflate() or
// lzma_code() over the same compressed stream into a 64 KiB buffer, with
// nothing else. BM_WalkSwfTags walks the same bytes from memory, and
// BM_WalkSwfTagsFromFile from a file as `info` does. The rates are of
// decoded bytes; the walk should be within a few per cent of the library.

#include "swf/TagWalk.h"
#include "support/SwfFixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <lzma.h>
#include <zlib.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Builds the movie once, on the first call, and returns it as form 0 (FWS, uncompressed), 1 (CWS,
// zlib) or 2 (ZWS, LZMA); each benchmark argument indexes this array.
const QByteArray& movieIn(int form)
{
    static const std::array<QByteArray, 3> forms = [] {
        SwfMovie movie;
        movie.version = 10;
        movie.tags = {SwfTag::fileAttributes(), SwfTag::setBackgroundColor(1, 2, 3)};
        // Each round adds a noise tag, a pattern tag and a frame. Round 3, for example, gives 5 +
        // 3 = 8 KiB of noise and 50 + 3 * 40 = 170 rows of 64 pattern bytes, which is 10880 bytes.
        for (quint32 i = 0; i < 40; ++i) {
            movie.tags.push_back(SwfTag{21, noiseBytes(qsizetype(5 + i % 16) * 1024, i)});
            QByteArray shape;
            for (int r = 0; r < 50 + int(i % 4) * 40; ++r)
                shape += QByteArray::fromHex("0102030405060708090a0b0c0d0e0f00").repeated(4);
            movie.tags.push_back(SwfTag{2, shape});
            movie.tags.push_back(SwfTag::showFrame());
        }
        movie.tags.push_back(SwfTag::end());
        const QByteArray fws = makeSwf(movie);
        // The ZWS form is written without an end marker, so a decoder can only stop by counting
        // bytes against the declared length.
        return std::array<QByteArray, 3>{fws, compressCws(fws), compressZws(fws, LzmaEnd::NoMarker)};
    }();
    return forms[size_t(form)];
}

const char* formName(int form)
{
    static const char* const names[] = {"FWS", "CWS", "ZWS"};
    return names[form];
}

// Reads bytes 4 to 7 as a little-endian length that counts the 8-byte header. For example, 00 50
// 12 00 gives 0x125000.
qint64 declaredLength(const QByteArray& movie)
{
    return qint64(quint8(movie[4])) | qint64(quint8(movie[5])) << 8 | qint64(quint8(movie[6])) << 16
           | qint64(quint8(movie[7])) << 24;
}

void BM_LibraryDecode(benchmark::State& state)
{
    const int form = int(state.range(0));
    const QByteArray& movie = movieIn(form);
    // The body is everything after the 8-byte header: the bytes the decoders produce and the bytes
    // the rates count.
    const qint64 body = declaredLength(movie) - 8;
    // The buffer is static so 64 KiB does not sit on the stack; each round overwrites it and
    // nothing reads it.
    static char out[64 * 1024];
    for (auto _ : state) {
        qint64 total = 0;
        // Form 1 is decoded with zlib and any other form as LZMA, which is why only arguments 1
        // and 2 are registered.
        if (form == 1) {
            z_stream z{};
            inflateInit(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(movie.constData() + 8));
            z.avail_in = uInt(movie.size() - 8);
            // The loop stops on any return other than Z_OK, Z_STREAM_END included, or once the
            // declared body has come out.
            for (int ret = Z_OK; ret == Z_OK && total < body;) {
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                ret = inflate(&z, Z_NO_FLUSH);
                total += qint64(sizeof out - z.avail_out);
            }
            inflateEnd(&z);
        } else {
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
            // In ZWS the five LZMA properties bytes sit at offset 12, after the header and a
            // 4-byte length, and the raw stream begins at 17.
            if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t*>(movie.constData() + 12), 5)
                != LZMA_OK)
                state.SkipWithError("properties");
            lzma_stream s = LZMA_STREAM_INIT;
            if (lzma_raw_decoder(&s, filters) != LZMA_OK)
                state.SkipWithError("decoder");
            free(filters[0].options);
            s.next_in = reinterpret_cast<const uint8_t*>(movie.constData() + 17);
            s.avail_in = size_t(movie.size() - 17);
            for (lzma_ret ret = LZMA_OK; ret == LZMA_OK && total < body;) {
                // Room is capped at what the body still needs, because the stream has no end
                // marker. With 70000 bytes left, the first call gets 65536 and the next gets 4464.
                const size_t room = size_t(qMin<qint64>(sizeof out, body - total));
                s.next_out = reinterpret_cast<uint8_t*>(out);
                s.avail_out = room;
                ret = lzma_code(&s, LZMA_RUN);
                total += qint64(room - s.avail_out);
            }
            lzma_end(&s);
        }
        // Keeps the decoded total alive so the loop cannot be optimised away.
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(formName(form));
    // Rates count decoded body bytes, the same measure the tag-walk benchmarks report, so the
    // figures compare directly.
    state.SetBytesProcessed(state.iterations() * body);
}
BENCHMARK(BM_LibraryDecode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WalkSwfTags(benchmark::State& state)
{
    const int form = int(state.range(0));
    // Held in a non-const QByteArray because QBuffer takes a non-const pointer.
    QByteArray movie = movieIn(form);
    for (auto _ : state) {
        // A fresh buffer each iteration makes every walk start at offset 0.
        QBuffer device(&movie);
        device.open(QIODevice::ReadOnly);
        const SwfTagFacts facts = WalkSwfTags(device);
        // A walk that ends short of Complete marks the run as an error instead of reporting a rate
        // for partial work.
        if (facts.state != MovieState::Complete)
            state.SkipWithError("not complete");
    }
    state.SetLabel(formName(form));
    state.SetBytesProcessed(state.iterations() * (declaredLength(movie) - 8));
}
// DenseRange(0, 2) covers all three forms, including the uncompressed one that BM_LibraryDecode
// has no counterpart for.
BENCHMARK(BM_WalkSwfTags)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_WalkSwfTagsFromFile(benchmark::State& state)
{
    const int form = int(state.range(0));
    // The file is written once, before timing, into a temporary folder that goes away with dir;
    // the loop only opens and walks it.
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("movie.swf")));
    if (!out.open(QIODevice::WriteOnly) || out.write(movieIn(form)) != movieIn(form).size())
        state.SkipWithError("cannot write the movie");
    out.close();
    for (auto _ : state) {
        QFile file(out.fileName());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the movie");
        const SwfTagFacts facts = WalkSwfTags(file);
        if (facts.state != MovieState::Complete)
            state.SkipWithError("not complete");
    }
    state.SetLabel(formName(form));
    state.SetBytesProcessed(state.iterations() * (declaredLength(movieIn(form)) - 8));
}
BENCHMARK(BM_WalkSwfTagsFromFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main; this benchmark needs no QApplication.
BENCHMARK_MAIN();
