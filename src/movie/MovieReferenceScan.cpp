#include "movie/MovieReferenceScan.h"

#include "platform/FileSystemName.h"

#include <QFile>
#include <vector>

namespace brindlex {

namespace {

// Reads the decoded body in order; a short read means the body stopped.
class BodyReader {
public:
    explicit BodyReader(SwfBodyStream& stream) : m_stream(stream) {}

    // How many of `size` bytes were read: fewer when the body stopped.
    qint64 readSome(char* data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 got = m_stream.read(data + done, size - done);
            if (got <= 0)
                break;
            done += got;
        }
        m_position += done;
        return done;
    }
    bool read(char* data, qint64 size) { return readSome(data, size) == size; }
    bool skip(qint64 size)
    {
        char scratch[16384];
        while (size > 0) {
            const qint64 part = std::min<qint64>(size, sizeof scratch);
            if (!read(scratch, part))
                return false;
            size -= part;
        }
        return true;
    }
    [[nodiscard]] qint64 position() const { return m_position; }

private:
    SwfBodyStream& m_stream;
    qint64 m_position = 0;
};

// The tags of the body, those of sprites too, each code tag's body read
// whole. Sprites nest only one deep in real movies; the stack allows more and
// stays small.
void walkTags(BodyReader& body, ReferenceCollector& collector)
{
    quint8 first = 0;
    if (!body.read(reinterpret_cast<char*>(&first), 1))
        return;
    const int rectBits = 5 + 4 * (first >> 3);
    if (!body.skip((rectBits + 7) / 8 - 1 + 4)) // rest of the rectangle, rate, count
        return;
    std::vector<qint64> spriteEnds;
    QByteArray tag;
    for (;;) {
        while (!spriteEnds.empty() && body.position() >= spriteEnds.back())
            spriteEnds.pop_back();
        uchar header[6];
        if (!body.read(reinterpret_cast<char*>(header), 2))
            return;
        const quint16 codeAndLength = quint16(header[0] | header[1] << 8);
        const quint16 code = codeAndLength >> 6;
        qint64 length = codeAndLength & 0x3F;
        if (length == 0x3F) {
            if (!body.read(reinterpret_cast<char*>(header + 2), 4))
                return;
            length = qint64(header[2]) | qint64(header[3]) << 8 | qint64(header[4]) << 16 | qint64(header[5]) << 24;
        }
        if (code == 0) {
            if (spriteEnds.empty())
                return;
            if (!body.skip(spriteEnds.back() - body.position()))
                return;
            continue;
        }
        if (code == 39 && length >= 4 && spriteEnds.size() < 16) {
            if (!body.skip(4)) // id, frame count; the sprite's tags follow
                return;
            spriteEnds.push_back(body.position() + length - 4);
            continue;
        }
        if (TagMayHoldCode(code) && length <= kMaxCodeTagBytes) {
            tag.resize(qsizetype(length));
            const qint64 got = body.readSome(tag.data(), length);
            // A tag cut short still names what its records before the cut name.
            collector.addTag(code, QByteArrayView(tag).first(got));
            if (got < length)
                return;
        } else if (!body.skip(length)) {
            return;
        }
    }
}

} // namespace

std::optional<MovieReferenceScan> ScanMovieReferences(const QString& path)
{
    QFile file;
    if (!openForReading(file, path))
        return std::nullopt;
    SwfBodyStream stream(file);
    if (stream.state() == SwfBodyStream::State::NotMovie || stream.state() == SwfBodyStream::State::ReadError)
        return std::nullopt;
    ReferenceCollector collector(stream.version());
    BodyReader body(stream);
    walkTags(body, collector);
    MovieReferenceScan scan;
    scan.references = collector.references();
    scan.strings = collector.stringsSeen();
    scan.end = stream.state() == SwfBodyStream::State::Reading ? SwfBodyStream::State::End : stream.state();
    return scan;
}

} // namespace brindlex
