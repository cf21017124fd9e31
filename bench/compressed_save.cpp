// Saving the rate of a 64 MiB CWS movie (decoded, patched and encoded again
// through fixed buffers, written beside and renamed over) beside the plain
// work of zlib on the same body in one process: inflate it whole, deflate it
// whole at level 9. The aim is 1.2 times the baseline or less. Half the
// body's bytes are random, as pictures and sounds are, half repeat.

#include "swf/MovieHeader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <zlib.h>

using namespace brindlex;

namespace {

constexpr qsizetype kMovieBytes = 64 << 20;

QByteArray tag(quint16 code, const QByteArray& body)
{
    QByteArray out;
    const quint16 header = quint16(code << 6 | 0x3F);
    out.append(char(header & 0xFF)).append(char(header >> 8));
    for (int i = 0; i < 4; ++i)
        out.append(char((quint32(body.size()) >> (8 * i)) & 0xFF));
    return out + body;
}

QByteArray movieBody()
{
    QByteArray body = QByteArray::fromHex("7800055F00000FA000") + QByteArray::fromHex("00180100");
    body += tag(9, QByteArray::fromHex("123456"));
    std::mt19937 random(1);
    QByteArray noise(32 << 10, Qt::Uninitialized), text;
    while (text.size() < noise.size())
        text += "function stage this.x = this.y + 1; return ";
    text.truncate(noise.size());
    while (body.size() < kMovieBytes) {
        for (char& c : noise)
            c = char(random());
        body += tag(87, noise) + tag(82, text);
    }
    return body;
}

QByteArray deflated(const QByteArray& body)
{
    uLongf size = compressBound(uLong(body.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
              uLong(body.size()), Z_BEST_COMPRESSION);
    out.truncate(qsizetype(size));
    return out;
}

struct Movie {
    QTemporaryDir dir;
    QByteArray body = movieBody();
    QByteArray file;
    QString path = dir.filePath("m.swf");
    Movie()
    {
        const quint32 length = quint32(body.size() + 8);
        file = QByteArray("CWS\x0A", 4);
        for (int i = 0; i < 4; ++i)
            file.append(char((length >> (8 * i)) & 0xFF));
        file += deflated(body);
        QFile out(path);
        (void)out.open(QIODevice::WriteOnly);
        out.write(file);
    }
};

Movie& movie()
{
    static Movie m;
    return m;
}

void BM_SaveCws64MiB(benchmark::State& state)
{
    Movie& m = movie();
    const MessageLookup messages = [](const QString& key) { return key; };
    int rate = 1;
    for (auto _ : state)
        (void)SaveMovieProperties(m.path, QString::number(rate++ % 250 + 1), std::nullopt, messages);
    state.SetBytesProcessed(state.iterations() * m.body.size());
}
BENCHMARK(BM_SaveCws64MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_ZlibInflateDeflate64MiB(benchmark::State& state)
{
    Movie& m = movie();
    const QByteArray packed = m.file.mid(8);
    for (auto _ : state) {
        uLongf size = uLongf(m.body.size());
        QByteArray body(m.body.size(), Qt::Uninitialized);
        uncompress(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<const Bytef*>(packed.constData()),
                   uLong(packed.size()));
        benchmark::DoNotOptimize(deflated(body));
    }
    state.SetBytesProcessed(state.iterations() * m.body.size());
}
BENCHMARK(BM_ZlibInflateDeflate64MiB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
