#include "swf/TagWalk.h"

#include "platform/DeviceRead.h"
#include "swf/BodyStream.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <vector>

namespace brindlex {

namespace {

enum TagCode : quint16 {
    kEnd = 0,
    kShowFrame = 1,
    kDefineButton = 7,
    kDoAction = 12,
    kProtect = 24,
    kPlaceObject2 = 26,
    kDefineButton2 = 34,
    kDefineSprite = 39,
    kProductInfo = 41,
    kEnableDebugger = 58,
    kDoInitAction = 59,
    kEnableDebugger2 = 64,
    kFileAttributes = 69,
    kPlaceObject3 = 70,
    kDoAbcOld = 72,
    kMetadata = 77,
    kDoAbc = 82,
};

constexpr qint64 kMaxButtonBytes = 64 * 1024;
constexpr qint64 kMaxMetadataBytes = 1 << 20;
constexpr qint64 kMaxLockBytes = 256;
constexpr qint64 kProductInfoBytes = 26;
constexpr qint64 kClipActionsFlag = 0x80;

// The decoded body as a sequence of bytes, taken through one fixed buffer.
class BodyBytes {
public:
    BodyBytes(SwfBodyStream& stream, qint64 bufferBytes)
        : m_stream(stream), m_buffer(qsizetype(std::clamp<qint64>(bufferBytes, 1, 1 << 24)), Qt::Uninitialized)
    {
    }

    // Body bytes taken so far.
    [[nodiscard]] qint64 position() const { return m_taken; }

    // Copies up to `n` bytes to `out` (or drops them when `out` is null);
    // fewer only where the stream stops.
    qint64 take(char* out, qint64 n)
    {
        qint64 done = 0;
        while (done < n && available()) {
            const qint64 step = std::min(n - done, m_end - m_at);
            if (out)
                std::memcpy(out + done, m_buffer.constData() + m_at, size_t(step));
            m_at += step;
            done += step;
        }
        m_taken += done;
        return done;
    }

    // Whether all `n` bytes were there to pass over.
    bool skip(qint64 n) { return take(nullptr, n) == n; }

    // Appends up to `n` bytes to `out`, growing it only as bytes arrive.
    qint64 append(QByteArray& out, qint64 n)
    {
        qint64 done = 0;
        while (done < n && available()) {
            const qint64 step = std::min(n - done, m_end - m_at);
            out.append(m_buffer.constData() + m_at, qsizetype(step));
            m_at += step;
            done += step;
        }
        m_taken += done;
        return done;
    }

private:
    bool available()
    {
        if (m_at < m_end)
            return true;
        m_at = 0;
        m_end = std::max<qint64>(0, m_stream.read(m_buffer.data(), m_buffer.size()));
        return m_end > 0;
    }

    SwfBodyStream& m_stream;
    QByteArray m_buffer;
    qint64 m_at = 0;
    qint64 m_end = 0;
    qint64 m_taken = 0;
};

// Bits of a byte array, most significant first, for the MATRIX of a button record.
class BitReader {
public:
    BitReader(QByteArrayView bytes, qsizetype at) : m_bytes(bytes), m_bit(qint64(at) * 8) {}
    quint32 take(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            const qint64 byte = m_bit >> 3;
            const int bit = byte < m_bytes.size() ? (quint8(m_bytes[byte]) >> (7 - (m_bit & 7))) & 1 : 0;
            value = value << 1 | quint32(bit);
        }
        return value;
    }
    void pass(qint64 count) { m_bit += count; }
    [[nodiscard]] qint64 nextByte() const { return (m_bit + 7) >> 3; }

private:
    QByteArrayView m_bytes;
    qint64 m_bit;
};

qint64 matrixEnd(QByteArrayView bytes, qsizetype at)
{
    BitReader bits(bytes, at);
    if (bits.take(1))
        bits.pass(2 * qint64(bits.take(5))); // scale
    if (bits.take(1))
        bits.pass(2 * qint64(bits.take(5))); // rotation
    bits.pass(2 * qint64(bits.take(5)));     // translation
    return bits.nextByte();
}

// Whether a DefineButton's action list holds an action: its records end with
// a 0 byte, and the byte after it is the first action's code (0: none).
bool buttonHasActions(QByteArrayView body)
{
    qint64 at = 2;
    while (at < body.size()) {
        const quint8 flags = quint8(body[at++]);
        if (flags == 0)
            return at < body.size() && body[at] != 0;
        at = matrixEnd(body, qsizetype(at + 4));
    }
    return false;
}

// A Protect or EnableDebugger body is the password's MD5 text up to a 0 byte,
// after two reserved bytes in EnableDebugger2 and in what most writers make
// of the other two (zeros there). Writers put "NO-PASSWORD" for none.
SwfLock lockOf(QByteArrayView body, qsizetype reserved)
{
    body = body.sliced(std::min(reserved, body.size()));
    while (!body.isEmpty() && body[0] == 0)
        body = body.sliced(1);
    const qsizetype zero = body.indexOf('\0');
    const QByteArrayView text = zero < 0 ? body : body.first(zero);
    return text.isEmpty() || text == "NO-PASSWORD" ? SwfLock::Open : SwfLock::Password;
}

QString dublinCoreTitle(QByteArrayView body)
{
    const qsizetype zero = body.indexOf('\0');
    QXmlStreamReader xml((zero < 0 ? body : body.first(zero)).toByteArray());
    while (!xml.atEnd()) {
        xml.readNext();
        // Writers spell the namespace with and without its last slash.
        if (xml.isStartElement() && xml.name() == u"title"
            && (xml.namespaceUri() == u"http://purl.org/dc/elements/1.1/"
                || xml.namespaceUri() == u"http://purl.org/dc/elements/1.1")) {
            const QString title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            return xml.hasError() ? QString() : title.simplified();
        }
    }
    return {};
}

std::optional<SwfProductInfo> productInfoOf(QByteArrayView body)
{
    if (body.size() < kProductInfoBytes)
        return std::nullopt;
    SwfProductInfo info;
    info.product = u32le(body, 0);
    info.edition = u32le(body, 4);
    info.major = quint8(body[8]);
    info.minor = quint8(body[9]);
    info.build = quint64(u32le(body, 14)) << 32 | u32le(body, 10);
    const quint64 compiled = u64le(body, 18);
    // Beyond what a date can show, the field is noise, not a date.
    if (compiled != 0 && compiled < (quint64(1) << 47)) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(compiled), Qt::UTC);
        if (time.isValid())
            info.compiled = time;
    }
    return info;
}

class TagWalk {
public:
    TagWalk(SwfBodyStream& stream, SwfTagFacts& facts, const SwfWalkOptions& options)
        : m_bytes(stream, options.bufferBytes), m_facts(facts), m_visitor(options.visitor)
    {
        m_spriteEnds.reserve(kMaxSpriteDepth);
    }

    // True when the main timeline reached its End tag; false when the bytes stopped first.
    bool run()
    {
        char rect = 0;
        if (m_bytes.take(&rect, 1) != 1)
            return false;
        // The rest of the frame rectangle, the rate and the count.
        if (!m_bytes.skip((((quint8(rect) >> 3) * 4 + 5) >> 3) + 4))
            return false;
        for (;;) {
            while (!m_spriteEnds.empty() && m_bytes.position() >= m_spriteEnds.back())
                m_spriteEnds.pop_back();
            const int depth = int(m_spriteEnds.size());
            std::optional<SwfTagHeader> tag = readHeader(depth);
            if (!tag)
                return false;
            if (tag->spriteDepth < 0)
                continue; // a sprite's broken list was left
            if (tag->code == kEnd) {
                if (depth == 0)
                    return true;
                if (!leaveSprite())
                    return false;
                continue;
            }
            if (tag->code == kShowFrame && depth == 0)
                ++m_facts.framesPresent;
            if (tag->code == kDefineSprite && depth < kMaxSpriteDepth && tag->length >= 4) {
                if (!m_bytes.skip(4))
                    return false;
                m_spriteEnds.push_back(m_bytes.position() - 4 + tag->length);
                continue;
            }
            if (!readBody(*tag))
                return false;
        }
    }

    [[nodiscard]] qint64 position() const { return m_bytes.position(); }

private:
    qint64 bodyEnd() const { return m_spriteEnds.back(); }

    bool leaveSprite()
    {
        const qint64 end = bodyEnd();
        m_spriteEnds.pop_back();
        return m_bytes.skip(end - m_bytes.position());
    }

    // The next tag's header; nullopt where the bytes stop. Inside a sprite, a
    // header or body that would cross the sprite's end leaves the sprite
    // (spriteDepth -1): the sprite is one tag of its parent, and its parent's
    // walk goes on after it.
    std::optional<SwfTagHeader> readHeader(int depth)
    {
        const auto crosses = [&](qint64 bytes) { return depth > 0 && bodyEnd() - m_bytes.position() < bytes; };
        const SwfTagHeader left{0, 0, 0, -1};
        if (crosses(2))
            return leaveSprite() ? std::optional(left) : std::nullopt;
        char head[4];
        if (m_bytes.take(head, 2) != 2)
            return std::nullopt;
        SwfTagHeader tag;
        const quint16 codeAndLength = u16le(QByteArrayView(head, 2), 0);
        tag.code = codeAndLength >> 6;
        tag.length = codeAndLength & 0x3F;
        if (tag.length == 0x3F) {
            if (crosses(4))
                return leaveSprite() ? std::optional(left) : std::nullopt;
            if (m_bytes.take(head, 4) != 4)
                return std::nullopt;
            tag.length = u32le(QByteArrayView(head, 4), 0);
        }
        if (crosses(qint64(tag.length)))
            return leaveSprite() ? std::optional(left) : std::nullopt;
        tag.bodyOffset = 8 + m_bytes.position();
        tag.spriteDepth = depth;
        return tag;
    }

    qint64 ownWant(const SwfTagHeader& tag) const
    {
        const bool main = tag.spriteDepth == 0;
        switch (tag.code) {
        case kDoAction:
        case kPlaceObject2:
        case kPlaceObject3: return 1;
        case kDoInitAction: return 3;
        case kDefineButton: return kMaxButtonBytes;
        case kDefineButton2: return 5;
        case kFileAttributes: return main && !m_facts.fileAttributes ? 4 : 0;
        case kMetadata: return main && !m_metadataSeen ? kMaxMetadataBytes : 0;
        case kProductInfo: return main && !m_facts.productInfo ? kProductInfoBytes : 0;
        case kProtect:
        case kEnableDebugger:
        case kEnableDebugger2: return kMaxLockBytes;
        default: return 0;
        }
    }

    void noteScript(ScriptKind kind) { m_facts.script = std::max(m_facts.script, kind); }

    void note(const SwfTagHeader& tag, QByteArrayView body)
    {
        switch (tag.code) {
        case kDoAbcOld:
        case kDoAbc: noteScript(ScriptKind::ActionScript3); break;
        case kDoAction:
            if (!body.isEmpty() && body[0] != 0)
                noteScript(ScriptKind::ActionScript12);
            break;
        case kDoInitAction:
            if (body.size() >= 3 && body[2] != 0)
                noteScript(ScriptKind::ActionScript12);
            break;
        case kPlaceObject2:
        case kPlaceObject3:
            if (!body.isEmpty() && (quint8(body[0]) & kClipActionsFlag))
                noteScript(ScriptKind::ActionScript12);
            break;
        case kDefineButton:
            if (buttonHasActions(body))
                noteScript(ScriptKind::ActionScript12);
            break;
        case kDefineButton2:
            if (body.size() >= 5 && u16le(body, 3) != 0)
                noteScript(ScriptKind::ActionScript12);
            break;
        case kFileAttributes:
            if (tag.spriteDepth == 0 && !m_facts.fileAttributes && body.size() >= 4)
                m_facts.fileAttributes = u32le(body, 0);
            break;
        case kMetadata:
            if (tag.spriteDepth == 0 && !m_metadataSeen) {
                m_metadataSeen = true;
                m_facts.metadataTitle = dublinCoreTitle(body);
            }
            break;
        case kProductInfo:
            if (tag.spriteDepth == 0 && !m_facts.productInfo)
                m_facts.productInfo = productInfoOf(body);
            break;
        case kProtect: m_facts.protect = std::max(m_facts.protect, lockOf(body, 0)); break;
        case kEnableDebugger: m_facts.debugger = std::max(m_facts.debugger, lockOf(body, 0)); break;
        case kEnableDebugger2: m_facts.debugger = std::max(m_facts.debugger, lockOf(body, 2)); break;
        default: break;
        }
    }

    bool readBody(const SwfTagHeader& tag)
    {
        const qint64 length = tag.length;
        qint64 handed = 0;
        if (m_visitor.wants && m_visitor.body)
            handed = std::clamp<qint64>(m_visitor.wants(tag), 0, std::min(length, kMaxHandedBody));
        const qint64 wanted = std::max(handed, std::min(length, ownWant(tag)));
        m_body.clear();
        const qint64 got = wanted > 0 ? m_bytes.append(m_body, wanted) : 0;
        note(tag, m_body);
        if (handed > 0)
            m_visitor.body(tag, QByteArrayView(m_body).first(qsizetype(std::min(got, handed))),
                           handed == length && got == length);
        // A long body is not kept between tags.
        if (m_body.capacity() > kMaxButtonBytes)
            m_body = QByteArray();
        return got == wanted && m_bytes.skip(length - got);
    }

    BodyBytes m_bytes;
    SwfTagFacts& m_facts;
    const SwfTagVisitor& m_visitor;
    std::vector<qint64> m_spriteEnds; // body offsets where each open sprite ends
    QByteArray m_body;
    bool m_metadataSeen = false;
};

} // namespace

SwfTagFacts WalkSwfTags(QIODevice& device, qint64 movieStart, const SwfWalkOptions& options)
{
    SwfTagFacts facts;
    SwfBodyStream stream(device, movieStart);
    facts.compression = stream.compression();
    facts.version = stream.version();
    facts.declaredLength = stream.declaredLength();
    TagWalk walk(stream, facts, options);
    const bool reachedEnd = stream.state() == SwfBodyStream::State::Reading && walk.run();
    // Where the bytes stopped, the walk took all the stream gave.
    facts.bytesPresent = stream.header().size() + walk.position();
    if (reachedEnd) {
        facts.outcome = SwfWalkOutcome::Walked;
        facts.state = MovieState::Complete;
        return facts;
    }
    switch (stream.state()) {
    case SwfBodyStream::State::NotMovie: facts.outcome = SwfWalkOutcome::NotMovie; break;
    case SwfBodyStream::State::ReadError: facts.outcome = SwfWalkOutcome::ReadError; break;
    case SwfBodyStream::State::Truncated:
        facts.outcome = SwfWalkOutcome::Walked;
        facts.state = MovieState::CutShort;
        break;
    default:
        // All the declared bytes were there (End), or they did not decode.
        facts.outcome = SwfWalkOutcome::Walked;
        facts.state = MovieState::Damaged;
        break;
    }
    return facts;
}

QString movieStateName(MovieState state)
{
    switch (state) {
    case MovieState::Complete: return QStringLiteral("complete");
    case MovieState::CutShort: return QStringLiteral("cut short");
    case MovieState::Damaged: break;
    }
    return QStringLiteral("damaged");
}

QString scriptKindName(ScriptKind script)
{
    switch (script) {
    case ScriptKind::ActionScript3: return QStringLiteral("AS3");
    case ScriptKind::ActionScript12: return QStringLiteral("AS1/2");
    case ScriptKind::None: break;
    }
    return QStringLiteral("none");
}

} // namespace brindlex
