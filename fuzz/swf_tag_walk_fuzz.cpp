// The tag walker takes movies from anywhere. The input is a movie file.
// Beyond "no crash": the size of the read buffer and a visitor that reads
// every body change nothing; a copy cut before the End tag is never
// complete, and a cut copy never holds more frames than the whole; no more
// bytes are present than declared.

#include "swf/TagWalk.h"

#include <QBuffer>

#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

SwfTagFacts walk(QByteArray bytes, qint64 buffer, bool visit = false)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    SwfWalkOptions options;
    options.bufferBytes = buffer;
    if (visit) {
        options.visitor.wants = [](const SwfTagHeader& tag) { return qint64(tag.code % 3) * 40; };
        options.visitor.body = [](const SwfTagHeader& tag, QByteArrayView body, bool whole) {
            require(body.size() <= qint64(tag.code % 3) * 40 && body.size() <= qint64(tag.length));
            require(!whole || body.size() == qint64(tag.length));
        };
    }
    return WalkSwfTags(device, 0, options);
}

bool same(const SwfTagFacts& a, const SwfTagFacts& b)
{
    const auto built = [](const SwfTagFacts& f) {
        return f.productInfo ? std::make_tuple(true, f.productInfo->build, f.productInfo->compiled)
                             : std::make_tuple(false, quint64(0), std::optional<QDateTime>());
    };
    return a.outcome == b.outcome && a.state == b.state && a.compression == b.compression
           && a.declaredLength == b.declaredLength && a.bytesPresent == b.bytesPresent
           && a.framesPresent == b.framesPresent && a.script == b.script && a.fileAttributes == b.fileAttributes
           && a.metadataTitle == b.metadataTitle && built(a) == built(b) && a.protect == b.protect
           && a.debugger == b.debugger;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SwfTagFacts whole = walk(bytes, 65536);
    require(same(walk(bytes, 1 + qint64(size % 97), true), whole));
    if (whole.outcome != SwfWalkOutcome::Walked)
        return 0;
    require(whole.bytesPresent <= qMax<qint64>(8, whole.declaredLength));

    // A cut somewhere the input itself picks.
    const qsizetype cutAt = size < 2 ? 0 : qsizetype((quint32(data[size - 1]) * 65537u + size) % size);
    const SwfTagFacts cut = walk(bytes.left(cutAt), 4096);
    if (whole.state != MovieState::Complete || cut.outcome != SwfWalkOutcome::Walked)
        return 0;
    require(cut.framesPresent <= whole.framesPresent);
    if (cut.state == MovieState::Complete) {
        // Only where the decoded bytes still reached the End tag.
        require(whole.compression != SwfCompression::None || cutAt >= whole.bytesPresent);
        require(same(cut, whole));
    } else {
        require(cut.state == MovieState::CutShort);
    }
    return 0;
}
