// The body decoder takes movies from anywhere: streams that stop, lie about
// their length, or decode to far more than they declare. The input is a
// movie file. Beyond "no crash": the decoder never yields more than the
// declared body, ends in End exactly when it yielded all of it, and a movie
// written anew from what it yields decodes to the same bytes.

#include "swf/Reencode.h"
#include "swf/BodyStream.h"

#include <QBuffer>

#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Decodes at most 4 MiB: enough for any input the fuzzer makes that is not a bomb.
QByteArray decode(QByteArray bytes, SwfBodyStream::State& end, qint64 chunk)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfBodyStream stream(device);
    // No body at all for a file that is not a movie or whose header is cut.
    const qint64 body = qMax<qint64>(0, qint64(stream.declaredLength()) - 8);
    QByteArray out;
    QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
    while (out.size() < (1 << 22)) {
        const qint64 got = stream.read(buffer.data(), chunk);
        require(got >= 0 && got <= chunk);
        if (got == 0)
            break;
        out.append(buffer.constData(), qsizetype(got));
        require(stream.position() == out.size());
    }
    require(out.size() <= body);
    end = stream.state();
    if (end == SwfBodyStream::State::End)
        require(out.size() == body);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SwfBodyStream::State end{}, again{};
    const QByteArray body = decode(bytes, end, 65536);
    // The size of the reads does not change what is read.
    require(decode(bytes, again, 777) == body && again == end);

    if (end == SwfBodyStream::State::End) {
        QByteArray source = bytes, target;
        QBuffer in(&source), out(&target);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        require(ReencodeMovie(in, out, {{20, 'x'}}) == ReencodeResult::Done);
        out.close();
        require(target.left(8) == bytes.left(8));
        QByteArray expected = body;
        if (expected.size() > 12)
            expected[12] = 'x';
        require(decode(target, again, 65536) == expected && again == SwfBodyStream::State::End);
    }
    return 0;
}
