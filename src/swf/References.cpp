/*
 * Pulls out the strings movie code can name files with, and decides which look like references.
 * CodeStringsInTag picks a reader by tag code: action bytecode in DoAction, DoInitAction, buttons
 * and PlaceObject2/3 clip actions; ABC string pools in DoABC and DoABC2; and the leading URL of
 * ImportAssets tags. Each string goes to a sink. Reading goes through Cursor, whose failed reads
 * move it to the end, so a cut record stops its reader. ReferenceCollector::addTag tests each
 * string with ReferenceKindOf and keeps first occurrences up to kMaxReferences.
 */
#include "swf/References.h"

#include <algorithm>

namespace brindlex {

namespace {

// Reads forward through a body; every read past its end fails and leaves the
// cursor at the end, so a cut record ends the reading instead of running on.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool atEnd() const { return m_at >= m_bytes.size(); }
    [[nodiscard]] qsizetype position() const { return m_at; }
    [[nodiscard]] qsizetype left() const { return m_bytes.size() - m_at; }

    // A negative count or one past the end moves the cursor to the end and returns false: with 5
    // bytes left, skip(6) fails and leaves 0 left.
    bool skip(qsizetype count)
    {
        if (count < 0 || count > left()) {
            m_at = m_bytes.size();
            return false;
        }
        m_at += count;
        return true;
    }
    std::optional<quint8> u8()
    {
        if (left() < 1)
            return fail<quint8>();
        return quint8(m_bytes[m_at++]);
    }
    std::optional<quint16> u16()
    {
        if (left() < 2)
            return fail<quint16>();
        // Little-endian: bytes 0x34 0x12 give 0x1234.
        const quint16 value = quint16(quint8(m_bytes[m_at]) | quint8(m_bytes[m_at + 1]) << 8);
        m_at += 2;
        return value;
    }
    std::optional<quint32> u32()
    {
        if (left() < 4)
            return fail<quint32>();
        quint32 value = 0;
        // Reads from the highest byte down, so bytes 01 02 03 04 give 0x04030201.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | quint8(m_bytes[m_at + i]);
        m_at += 4;
        return value;
    }
    // ABC's variable-length integer: 7 bits a byte, low bits first, at most 5 bytes.
    std::optional<quint32> u30()
    {
        // Bytes 0x81 0x01 give 1 | 1 << 7 = 129. After five bytes the value is returned even when
        // the fifth still has its high bit set, and bits shifted past 32 are lost.
        quint32 value = 0;
        for (int i = 0; i < 5; ++i) {
            const std::optional<quint8> byte = u8();
            if (!byte)
                return std::nullopt;
            value |= quint32(*byte & 0x7F) << (7 * i);
            if (!(*byte & 0x80))
                return value;
        }
        return value;
    }
    // A NUL-ended string, without its NUL; nothing when the body ends first.
    std::optional<QByteArrayView> string()
    {
        // The search starts at the cursor; with no NUL left the cursor goes to the end.
        const qsizetype end = m_bytes.indexOf('\0', m_at);
        if (end < 0)
            return fail<QByteArrayView>();
        const QByteArrayView text = m_bytes.sliced(m_at, end - m_at);
        m_at = end + 1;
        return text;
    }
    std::optional<QByteArrayView> bytes(qsizetype count)
    {
        if (count < 0 || count > left())
            return fail<QByteArrayView>();
        const QByteArrayView part = m_bytes.sliced(m_at, count);
        m_at += count;
        return part;
    }
    [[nodiscard]] QByteArrayView rest() const { return m_bytes.sliced(std::min(m_at, m_bytes.size())); }

    // Bit fields (MATRIX, CXFORM) start on a byte and end padded to one.
    std::optional<quint32> bits(int count)
    {
        // Bits come most significant first. m_bitsLeft keeps a part-read byte between calls: on
        // byte 0xA0, bits(3) gives 5 and leaves 5 bits for the next call.
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_bitsLeft == 0) {
                const std::optional<quint8> byte = u8();
                if (!byte)
                    return std::nullopt;
                m_bitByte = *byte;
                m_bitsLeft = 8;
            }
            --m_bitsLeft;
            value = value << 1 | ((m_bitByte >> m_bitsLeft) & 1);
        }
        return value;
    }
    // The byte reads ignore m_bitsLeft, so this must run before them after a bit field, or the
    // next bits() call would continue in a stale byte.
    void alignToByte() { m_bitsLeft = 0; }

private:
    // Moving to the end makes every later read fail too, so one failed field stops the rest of a
    // record.
    template <typename T>
    std::optional<T> fail()
    {
        m_at = m_bytes.size();
        return std::nullopt;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    quint8 m_bitByte = 0;
    int m_bitsLeft = 0;
};

// MATRIX: a scale flag with a 5-bit width and two values, the same for rotate, then a 5-bit width
// and two translate values. Both flags clear and a zero width take 7 bits, one byte after padding.
bool skipMatrix(Cursor& in)
{
    for (int part = 0; part < 2; ++part) { // scale, then rotate/skew
        const std::optional<quint32> has = in.bits(1);
        if (!has)
            return false;
        if (*has) {
            const std::optional<quint32> width = in.bits(5);
            if (!width || !in.bits(int(*width) * 2))
                return false;
        }
    }
    const std::optional<quint32> width = in.bits(5);
    const bool read = width && in.bits(int(*width) * 2);
    in.alignToByte();
    return read;
}

// CXFORMWITHALPHA: two flags, a 4-bit width, then four values for each part present. With both
// parts and width 9 that is 6 + 72 bits, 10 bytes.
bool skipColourTransformWithAlpha(Cursor& in)
{
    const std::optional<quint32> hasAdd = in.bits(1);
    const std::optional<quint32> hasMultiply = in.bits(1);
    const std::optional<quint32> width = in.bits(4);
    if (!hasAdd || !hasMultiply || !width)
        return false;
    const int fields = 4 * (int(*hasAdd) + int(*hasMultiply));
    const bool read = bool(in.bits(int(*width) * fields));
    in.alignToByte();
    return read;
}

// Filter sizes are fixed by filter ID except the gradient ones (5 bytes a colour plus 19) and
// convolution (8 + 4 x columns x rows + 5; 3 x 3 gives 49). An unknown ID fails, as the sizes
// after it cannot be known. A fixed skip that runs off the end leaves the cursor at the end, so
// later reads fail.
bool skipFilterList(Cursor& in)
{
    const std::optional<quint8> count = in.u8();
    if (!count)
        return false;
    for (int i = 0; i < *count; ++i) {
        const std::optional<quint8> id = in.u8();
        if (!id)
            return false;
        switch (*id) {
        case 0: in.skip(23); break; // drop shadow
        case 1: in.skip(9); break;  // blur
        case 2: in.skip(15); break; // glow
        case 3: in.skip(27); break; // bevel
        case 4:                     // gradient glow
        case 7: {                   // gradient bevel
            const std::optional<quint8> colours = in.u8();
            if (!colours || !in.skip(5 * qsizetype(*colours) + 19))
                return false;
            break;
        }
        case 5: { // convolution
            const std::optional<quint8> columns = in.u8();
            const std::optional<quint8> rows = in.u8();
            if (!columns || !rows || !in.skip(8 + 4 * qsizetype(*columns) * *rows + 5))
                return false;
            break;
        }
        case 6: in.skip(80); break; // colour matrix
        default: return false;
        }
    }
    return true;
}

// Clip actions end a PlaceObject2/3 body.
void clipActionStrings(Cursor& in, quint8 swfVersion, const CodeStringSink& sink)
{
    // From version 6 event flags are u32, before that u16.
    const bool wideEvents = swfVersion >= 6;
    const auto events = [&]() -> std::optional<quint32> {
        if (wideEvents)
            return in.u32();
        const std::optional<quint16> narrow = in.u16();
        return narrow ? std::optional<quint32>(*narrow) : std::nullopt;
    };
    // Skips the reserved u16 and the flags of all events; the records follow until an all-zero
    // flags field.
    if (!in.u16() || !events())
        return;
    for (;;) {
        const std::optional<quint32> flags = events();
        if (!flags || *flags == 0)
            return;
        const std::optional<quint32> size = in.u32();
        if (!size)
            return;
        std::optional<QByteArrayView> record = in.bytes(qsizetype(*size));
        if (!record)
            record = in.rest(); // a size that runs past the body: read what is there
        constexpr quint32 kKeyPress = 0x00020000;
        QByteArrayView actions = *record;
        // When this bit is set in the wide flags, the record's first byte is not action code and
        // is dropped.
        if (wideEvents && (*flags & kKeyPress) && !actions.isEmpty())
            actions = actions.sliced(1);
        ActionStrings(actions, sink);
    }
}

void placeObjectStrings(QByteArrayView body, bool third, quint8 swfVersion, const CodeStringSink& sink)
{
    Cursor in(body);
    const std::optional<quint8> flags = in.u8();
    // PlaceObject2 has no second flags byte; taking it as 0 skips every PlaceObject3-only field
    // below.
    const std::optional<quint8> more = third ? in.u8() : std::optional<quint8>(0);
    // Only clip actions hold code, so a body without the 0x80 flag is left unread.
    if (!flags || !more || !(*flags & 0x80)) // no clip actions
        return;
    const bool hasCharacter = *flags & 0x02;
    const bool hasClassName = third && ((*more & 0x08) || ((*more & 0x10) && hasCharacter));
    if (!in.u16()) // depth
        return;
    if (hasClassName && !in.string())
        return;
    if (hasCharacter && !in.u16())
        return;
    if ((*flags & 0x04) && !skipMatrix(in))
        return;
    if ((*flags & 0x08) && !skipColourTransformWithAlpha(in))
        return;
    if ((*flags & 0x10) && !in.u16()) // ratio
        return;
    if ((*flags & 0x20) && !in.string()) // instance name
        return;
    if ((*flags & 0x40) && !in.u16()) // clip depth
        return;
    // Failed one-byte or four-byte skips leave the cursor at the end, and the clip action reads
    // then find nothing.
    if (third) {
        if ((*more & 0x01) && !skipFilterList(in))
            return;
        if (*more & 0x02)
            in.skip(1); // blend mode
        if (*more & 0x04)
            in.skip(1); // cache as bitmap
        if (*more & 0x20)
            in.skip(1); // visible
        if (*more & 0x40)
            in.skip(4); // background colour
    }
    clipActionStrings(in, swfVersion, sink);
}

// DefineButton: the button id, then records (flags, character id, depth, matrix) until a zero
// flags byte; the rest is actions.
void buttonStrings(QByteArrayView body, const CodeStringSink& sink)
{
    Cursor in(body);
    if (!in.u16())
        return;
    for (;;) {
        const std::optional<quint8> flags = in.u8();
        if (!flags)
            return;
        if (*flags == 0)
            break;
        if (!in.u16() || !in.u16() || !skipMatrix(in))
            return;
    }
    ActionStrings(in.rest(), sink);
}

void button2Strings(QByteArrayView body, const CodeStringSink& sink)
{
    Cursor in(body);
    // Reads the button id and the flags byte before the action offset.
    if (!in.u16() || !in.u8())
        return;
    // The offset counts from its own field: a field at 3 holding 10 puts the records at 13; 0
    // means the button has no actions.
    const qsizetype offsetField = in.position();
    const std::optional<quint16> offset = in.u16();
    if (!offset || *offset == 0)
        return;
    Cursor records(body);
    if (!records.skip(offsetField + *offset))
        return;
    for (;;) {
        const qsizetype start = records.position();
        const std::optional<quint16> size = records.u16();
        if (!size || !records.u16())
            return;
        if (*size == 0) {
            ActionStrings(records.rest(), sink);
            return;
        }
        // A record's size counts from its start, the four header bytes included: size 20 leaves 16
        // bytes of actions. A size of 0 marks the last record, whose actions run to the body's
        // end.
        const std::optional<QByteArrayView> actions = records.bytes(qsizetype(*size) - (records.position() - start));
        if (!actions) {
            ActionStrings(records.rest(), sink);
            return;
        }
        ActionStrings(*actions, sink);
    }
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The part of a name or address path before its query or fragment.
QByteArrayView withoutQuery(QByteArrayView text)
{
    // "a.swf?x=1" and "a.swf#top" both give "a.swf".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '?' || text[i] == '#')
            return text.first(i);
    }
    return text;
}

bool hasKnownExtension(QByteArrayView path)
{
    // Only the last segment is looked at: "dir.v2/readme" has no dot there and fails. A dot first
    // (".swf") or last ("a.") fails, and the test ignores case, so "Clip.SWF" passes.
    const QByteArrayView segment = path.sliced(path.lastIndexOf('/') + 1);
    const qsizetype dot = segment.lastIndexOf('.');
    if (dot <= 0 || dot + 1 >= segment.size())
        return false;
    const QString extension = QString::fromLatin1(segment.sliced(dot + 1)).toLower();
    return KnownReferenceExtensions().contains(extension);
}

// An ActionScript package or class path ("org.mangui.hls.flv",
// "com.adobe.serialization.json"): the names in AS3 code that end like a file.
bool isPackageName(QByteArrayView text)
{
    static constexpr const char* kRoots[] = {"com.", "org.", "net.", "flash.", "mx.", "fl.", "air.", "spark."};
    // Needs no slash, at least two dots and a listed root: "org.mangui.hls.flv" is a package,
    // "com.flv" is not.
    if (text.contains('/') || text.count('.') < 2)
        return false;
    return std::any_of(std::begin(kRoots), std::end(kRoots), [&](const char* root) { return text.startsWith(root); });
}

} // namespace

// Action records are a code byte, and codes of 0x80 and up add a u16 length and a payload; code 0
// ends the list. Strings come from ConstantPool entries, string values in Push, and GetURL's two
// strings.
void ActionStrings(QByteArrayView actions, const CodeStringSink& sink)
{
    Cursor in(actions);
    while (!in.atEnd()) {
        const std::optional<quint8> code = in.u8();
        if (!code || *code == 0)
            return;
        // Codes below 0x80 carry no length or payload.
        if (*code < 0x80)
            continue;
        const std::optional<quint16> length = in.u16();
        if (!length)
            return;
        std::optional<QByteArrayView> payload = in.bytes(*length);
        if (!payload)
            payload = in.rest(); // a cut last record: what is there may still name a file
        Cursor record(*payload);
        switch (*code) {
        case 0x88: { // ConstantPool
            const std::optional<quint16> count = record.u16();
            for (int i = 0; count && i < *count; ++i) {
                const std::optional<QByteArrayView> text = record.string();
                if (!text)
                    break;
                sink(*text);
            }
            break;
        }
        case 0x96: // Push
            while (!record.atEnd()) {
                const std::optional<quint8> type = record.u8();
                if (!type)
                    break;
                // Indexed by Push value type; type 0, a string, is read apart, hence -1. Type 6
                // skips 8 bytes, type 9 two.
                static constexpr qsizetype kSizes[] = {-1, 4, 0, 0, 1, 1, 8, 4, 1, 2};
                if (*type >= std::size(kSizes))
                    break; // an unknown type: the sizes after it cannot be known
                if (*type == 0) {
                    const std::optional<QByteArrayView> text = record.string();
                    if (!text)
                        break;
                    sink(*text);
                } else if (!record.skip(kSizes[*type])) {
                    break;
                }
            }
            break;
        case 0x83: // GetURL
            // GetURL holds the URL and then the target; if the first is cut the cursor is at the
            // end and the second read fails too.
            for (int i = 0; i < 2; ++i) {
                if (const std::optional<QByteArrayView> text = record.string())
                    sink(*text);
            }
            break;
        default: break;
        }
    }
}

// ABC starts with two u16 version fields and then the constant pool: ints, uints, doubles and
// strings, each count one more than its entries, so a string count of 3 reads two strings. Reading
// stops after the strings.
void AbcStrings(QByteArrayView abc, const CodeStringSink& sink)
{
    Cursor in(abc);
    if (!in.u16() || !in.u16())
        return;
    // Ints and uints: u30-style variable-length integers.
    for (int pool = 0; pool < 2; ++pool) {
        const std::optional<quint32> count = in.u30();
        if (!count)
            return;
        for (quint32 i = 1; i < *count; ++i) {
            if (!in.u30())
                return;
        }
    }
    const std::optional<quint32> doubles = in.u30();
    // A double count of 0 means no entries; otherwise 8 bytes each for count - 1.
    if (!doubles || (*doubles > 0 && !in.skip(8 * (qsizetype(*doubles) - 1))))
        return;
    const std::optional<quint32> strings = in.u30();
    if (!strings)
        return;
    for (quint32 i = 1; i < *strings; ++i) {
        const std::optional<quint32> length = in.u30();
        if (!length)
            return;
        const std::optional<QByteArrayView> text = in.bytes(qsizetype(*length));
        if (!text)
            return;
        sink(*text);
    }
}

void CodeStringsInTag(quint16 code, QByteArrayView body, quint8 swfVersion, const CodeStringSink& sink)
{
    switch (code) {
    case 12: ActionStrings(body, sink); break;
    case 59:
        // DoInitAction starts with a u16 sprite id; a body of just 2 bytes has no actions.
        if (body.size() > 2)
            ActionStrings(body.sliced(2), sink);
        break;
    case 7: buttonStrings(body, sink); break;
    case 34: button2Strings(body, sink); break;
    case 26: placeObjectStrings(body, false, swfVersion, sink); break;
    case 70: placeObjectStrings(body, true, swfVersion, sink); break;
    case 72: AbcStrings(body, sink); break;
    case 82: {
        // DoABC2 puts a u32 of flags and a name before the ABC data.
        Cursor in(body);
        if (in.u32() && in.string())
            AbcStrings(in.rest(), sink);
        break;
    }
    case 57:
    case 71: {
        // ImportAssets tags begin with the URL they import from.
        Cursor in(body);
        if (const std::optional<QByteArrayView> url = in.string())
            sink(*url);
        break;
    }
    default: break;
    }
}

bool TagMayHoldCode(quint16 code)
{
    // Must list the same codes as CodeStringsInTag's switch, or the scan would not hand over tags
    // that function reads.
    switch (code) {
    case 7: case 12: case 26: case 34: case 57: case 59: case 70: case 71: case 72: case 82: return true;
    default: return false;
    }
}

const QStringList& KnownReferenceExtensions()
{
    // What movies load: other movies and shared libraries, data and text,
    // pictures, sounds and video, fonts' and styles' files.
    static const QStringList extensions = {
        QStringLiteral("swf"),  QStringLiteral("spl"),  QStringLiteral("xml"),  QStringLiteral("txt"),
        QStringLiteral("json"), QStringLiteral("csv"),  QStringLiteral("ini"),  QStringLiteral("cfg"),
        QStringLiteral("css"),  QStringLiteral("smil"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("mp3"),  QStringLiteral("wav"),
        QStringLiteral("flv"),  QStringLiteral("f4v"),  QStringLiteral("mp4"),  QStringLiteral("m4v"),
        QStringLiteral("m4a"),  QStringLiteral("aac"),
    };
    return extensions;
}

std::optional<ReferenceKind> ReferenceKindOf(QByteArrayView text)
{
    // Texts that are empty, over 2048 bytes, edged with spaces, or hold control characters, DEL or
    // any of <>"|*{} are never references.
    if (text.isEmpty() || text.size() > 2048 || text.front() == ' ' || text.back() == ' ')
        return std::nullopt;
    for (const char c : text) {
        if (quint8(c) < 0x20 || c == 0x7F || QByteArrayView("<>\"|*{}").contains(c))
            return std::nullopt;
    }
    // A scheme: letters first, then letters, digits, '+', '-', '.' up to ':'.
    qsizetype colon = -1;
    // "images/a.png" stops the scan at '/', so it has no scheme. "C:\a.swf" finds scheme "c",
    // which is rejected below.
    if (isAsciiLetter(text.front())) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == ':') {
                colon = i;
                break;
            }
            if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
                break;
        }
    }
    // Only http and https followed by "://" and a host with no space count. The address is kept
    // when it has no path, only "/", or a path ending in a known extension.
    if (colon >= 0) {
        const QByteArray scheme = text.first(colon).toByteArray().toLower();
        if ((scheme != "http" && scheme != "https") || !text.sliced(colon).startsWith("://"))
            return std::nullopt;
        const QByteArrayView rest = withoutQuery(text.sliced(colon + 3));
        const qsizetype slash = rest.indexOf('/');
        const QByteArrayView host = slash < 0 ? rest : rest.first(slash);
        if (host.isEmpty() || host.contains(' '))
            return std::nullopt;
        const QByteArrayView path = slash < 0 ? QByteArrayView() : rest.sliced(slash);
        if (path.isEmpty() || path == "/" || hasKnownExtension(path))
            return ReferenceKind::Address;
        return std::nullopt;
    }
    if (isPackageName(text))
        return std::nullopt;
    // "images/a.png?v=2" loses its query and is a Name by its png extension.
    return hasKnownExtension(withoutQuery(text)) ? std::optional(ReferenceKind::Name) : std::nullopt;
}

void ReferenceCollector::addTag(quint16 code, QByteArrayView body)
{
    CodeStringsInTag(code, body, m_version, [this](QByteArrayView text) {
        // Every string counts toward the seen total, whether or not it names anything.
        ++m_seen;
        const std::optional<ReferenceKind> kind = ReferenceKindOf(text);
        if (!kind)
            return;
        QByteArray name = text.toByteArray();
        const qsizetype before = m_seenTexts.size();
        m_seenTexts.insert(name);
        // A duplicate shows as a set that did not grow; names keep the order first seen, and none
        // are added once kMaxReferences are listed.
        if (m_seenTexts.size() == before || qsizetype(m_references.size()) >= kMaxReferences)
            return;
        m_references.push_back({std::move(name), *kind});
    });
}

} // namespace brindlex
