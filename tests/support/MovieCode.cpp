/*
 * Byte builders for the code inside test movies. The unnamed helpers write integers little-endian
 * (u16, u32), as 7-bit groups (u30) or as zero-ended text. The public builders join them into
 * action records, tag bodies and ABC data. loaderMovie is the one place that joins them into a
 * whole movie through makeSwf.
 */
#include "support/MovieCode.h"

namespace brindlex::test::code {

namespace {

QByteArray u16(quint16 value)
{
    // Low byte first: 0x1234 becomes 34 12.
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

QByteArray u32(quint32 value)
{
    // Two u16 halves, low half first, so the whole value comes out little-endian.
    return u16(quint16(value)) + u16(quint16(value >> 16));
}

QByteArray zeroEnded(const QByteArray& text)
{
    return text + '\0';
}

// Seven bits per byte, lowest group first; the high bit marks that another byte follows.
QByteArray u30(quint32 value)
{
    QByteArray bytes;
    do {
        const quint8 low = value & 0x7F;
        value >>= 7;
        // Trace for 300: low = 44 and value becomes 2, so 0xAC is written; then low = 2 and value
        // becomes 0, so 0x02 ends it.
        bytes += char(value ? low | 0x80 : low);
    } while (value);
    return bytes;
}

} // namespace

QByteArray action(quint8 code, const QByteArray& payload)
{
    // Codes below 0x80 carry no length or payload, so any payload passed with them is dropped.
    if (code < 0x80)
        return QByteArray(1, char(code));
    // The length counts only the payload. For push({"a"}) the payload is 00 61 00, so the record
    // is 96 03 00 00 61 00.
    return QByteArray(1, char(code)) + u16(quint16(payload.size())) + payload;
}

QByteArray constantPool(const std::vector<QByteArray>& strings)
{
    // The count is cut to 16 bits, so more than 65535 strings would wrap.
    QByteArray payload = u16(quint16(strings.size()));
    for (const QByteArray& text : strings)
        payload += zeroEnded(text);
    return action(0x88, payload);
}

QByteArray push(const std::vector<QByteArray>& strings)
{
    QByteArray payload;
    for (const QByteArray& text : strings)
        payload += '\0' + zeroEnded(text);
    return action(0x96, payload);
}

QByteArray getUrl(const QByteArray& url, const QByteArray& target)
{
    return action(0x83, zeroEnded(url) + zeroEnded(target));
}

QByteArray loadMovie(const QByteArray& url)
{
    // Both the url and the level name are pushed first, and the record that follows uses them.
    return push({url, "_level1"}) + action(0x9A, QByteArray(1, '\0'));
}

QByteArray defineButton(const QByteArray& actions)
{
    // id; record: up state, character 2, depth 1, a matrix with no scale,
    // no rotation and 0-bit translations (1 byte); the records' end.
    return u16(1) + QByteArray("\x08", 1) + u16(2) + u16(1) + QByteArray(1, '\0') + QByteArray(1, '\0')
           + actions + QByteArray(1, '\0');
}

QByteArray defineButton2(const std::vector<QByteArray>& actions)
{
    QByteArray records;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The condition field comes first, then the record's actions and their zero End byte.
        const QByteArray body = u16(0x0008) + actions[i] + QByteArray(1, '\0');
        const bool last = i + 1 == actions.size();
        // A record's offset covers its own two bytes plus its body, so a 4-byte body gives 6. The
        // last record writes 0 to end the chain.
        records += u16(last ? 0 : quint16(body.size() + 2)) + body;
    }
    const QByteArray buttonRecords = QByteArray("\x08", 1) + u16(2) + u16(1) + QByteArray("\x00", 1)
                                     + QByteArray("\x00", 1) + QByteArray(1, '\0'); // matrix, cxform, end
    // The action offset counts its own two bytes plus the button records, so it lands on the first
    // condition record.
    return u16(1) + QByteArray(1, '\0') + u16(quint16(2 + buttonRecords.size())) + buttonRecords + records;
}

QByteArray placeObject2WithClipActions(const QByteArray& actions, bool wide, bool keyPress)
{
    // flags: clip actions, name, matrix, character.
    QByteArray body = QByteArray(1, char(0x80 | 0x20 | 0x04 | 0x02)) + u16(1) + u16(2);
    // Matrix: scale with 3-bit fields (1+5+6 bits), no rotation (1), 0-bit translation (5): 18 bits.
    body += QByteArray("\x98\xC0\x00", 3);
    body += zeroEnded("instance.swf-like name");
    // With keyPress, the key code byte 'k' comes before the actions and is counted in the record
    // size.
    const QByteArray record = (keyPress ? QByteArray(1, 'k') : QByteArray()) + actions + QByteArray(1, '\0');
    const quint32 events = keyPress ? 0x00020000 : 0x00000001;
    // The event flags appear twice, once for the clip and once for its single record. wide writes
    // them and the closing zero as 32 bits, otherwise as 16.
    if (wide)
        body += u16(0) + u32(events) + u32(events) + u32(quint32(record.size())) + record + u32(0);
    else
        body += u16(0) + u16(quint16(events)) + u16(quint16(events)) + u32(quint32(record.size())) + record + u16(0);
    return body;
}

QByteArray abc(const std::vector<QByteArray>& strings)
{
    // These two values are written as given.
    QByteArray data = u16(16) + u16(46);
    data += u30(2) + u30(300);                       // ints: one
    data += u30(0);                                  // uints: none
    data += u30(2) + QByteArray(8, '\x01');          // doubles: one
    // Pool counts include an implicit entry, so n strings are written as n + 1; that is why ints,
    // doubles, namespaces, sets and multinames use 2 for one and 1 for none.
    data += u30(quint32(strings.size() + 1));
    for (const QByteArray& text : strings)
        data += u30(quint32(text.size())) + text;
    data += u30(1) + u30(1) + u30(1); // namespaces, sets, multinames: none
    return data;
}

QByteArray doAbc(const std::vector<QByteArray>& strings)
{
    return u32(1) + zeroEnded("frame1") + abc(strings);
}

QByteArray loaderMovie(const std::vector<QByteArray>& names, std::vector<SwfTag> before)
{
    QByteArray actions;
    for (const QByteArray& name : names)
        actions += loadMovie(name);
    SwfMovie movie;
    movie.tags = std::move(before);
    // The actions go in a tag of code 12 with a closing zero byte, placed after the caller's tags
    // and followed by one frame and the end tag.
    movie.tags.insert(movie.tags.end(), {{12, actions + QByteArray(1, '\0')}, SwfTag::showFrame(), SwfTag::end()});
    return makeSwf(movie);
}

} // namespace brindlex::test::code
