#pragma once

// The files and addresses a movie's code names, read from its tags without
// playing it: a loader's `level2.swf`, `data/config.xml`, or a full address.
//
// Where the strings are (offsets within a tag body; lengths are checked
// against the body, a record that runs past it ends the reading of that body):
//   DoAction (12): action records to the end of the body.
//   DoInitAction (59): u16 sprite id, then action records.
//   DefineButton (7): u16 id, button records up to a 0 byte (each: u8 flags,
//     u16 character, u16 depth, a MATRIX), then action records.
//   DefineButton2 (34): u16 id, u8 flags, u16 offset from that field to the
//     first condition record (0: none); each record: u16 size to the next
//     (0: the last one), u16 conditions, action records.
//   PlaceObject2 (26) / PlaceObject3 (70): flags, depth, optional fields, and
//     last the clip actions: u16 0, the events of all (u16 before version 6,
//     u32 from 6), then per record the events (0 ends), u32 size, a key code
//     byte when the events hold key-press, the action records.
//   DoABC (82): u32 flags, a name (NUL-ended), the ABC data; 72: ABC data only.
//     ABC: u16 minor, u16 major, then the constant pool: ints, uints, doubles,
//     strings, each as a u30 count and count - 1 entries; a string is a u30
//     length and that many UTF-8 bytes.
//   ImportAssets (57): the URL (NUL-ended), then the assets. ImportAssets2
//     (71): the same URL first.
// An action record is a u8 code, and from 0x80 on a u16 length and that many
// bytes. ConstantPool (0x88): u16 count, NUL-ended strings. Push (0x96):
// values, each a u8 type and its bytes (0 is a NUL-ended string). GetURL
// (0x83): URL, target, both NUL-ended. GetURL2 and the loading functions take
// their URL from the stack, that is from pushed or pooled strings. Function
// bodies and with/try blocks follow their record in the same stream, so one
// pass over the records reads them too.
//
// A sprite's own tags (DefineSprite, 39) are given to these functions one by
// one by the tag walk, as the main timeline's are.
//
// Most strings in code are not file names: identifiers, messages, class names,
// XML namespaces. Only those that look like what a movie loads are kept:
//   - a name whose last path segment ends with an extension that movies load
//     (KnownReferenceExtensions), e.g. "level2.swf", "data/config.xml?v=3";
//   - an http or https address whose path ends with such an extension, or
//     that names a site and no path ("http://games.example.org/").
// Dropped: ActionScript package paths that happen to end like a file
// ("org.mangui.hls.flv": three or more dotted parts from com., org., net.,
// flash., mx., fl., air., spark., no '/'), strings with control characters or characters that no address or
// name in a movie's code holds (<>"|*{}), other schemes (javascript:,
// mailto:, asfunction:, event:, file:), an extension alone (".swf" that code
// joins to a computed name), and addresses with a path but no known extension
// (namespaces such as "http://www.w3.org/1999/xhtml", server scripts).

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace brindlex {

enum class ReferenceKind {
    Name,    // relative to the movie, or absolute on its site
    Address, // http:// or https://
};

struct MovieReference {
    QByteArray text; // as the code holds it
    ReferenceKind kind = ReferenceKind::Name;
    friend bool operator==(const MovieReference&, const MovieReference&) = default;
};

using CodeStringSink = std::function<void(QByteArrayView)>;

// Every string in the action records of `actions`.
void ActionStrings(QByteArrayView actions, const CodeStringSink& sink);
// Every string of the constant pool of the ABC data `abc`.
void AbcStrings(QByteArrayView abc, const CodeStringSink& sink);
// Every string in the code of one tag; `swfVersion` decides the width of clip
// event flags. Tags that hold no code give none.
void CodeStringsInTag(quint16 code, QByteArrayView body, quint8 swfVersion, const CodeStringSink& sink);

// Lower case, without the dot.
[[nodiscard]] const QStringList& KnownReferenceExtensions();
// Whether `text` looks like a file a movie loads or an address, and which.
[[nodiscard]] std::optional<ReferenceKind> ReferenceKindOf(QByteArrayView text);

// Gathers a movie's references from its tags, each text once, in the order of
// first appearance, at most kMaxReferences of them: no game names that many
// files, and everything done per name (resolving, listing, copying) stays
// bounded for a movie made to name millions.
class ReferenceCollector {
public:
    static constexpr qsizetype kMaxReferences = 10000;

    explicit ReferenceCollector(quint8 swfVersion) : m_version(swfVersion) {}
    void addTag(quint16 code, QByteArrayView body);
    [[nodiscard]] const std::vector<MovieReference>& references() const { return m_references; }
    // Names past the cap, each counted once, not kept.
    [[nodiscard]] qsizetype leftOut() const { return m_seenTexts.size() - qsizetype(m_references.size()); }
    // Every string the code holds, kept or not (for measuring the filter).
    [[nodiscard]] qsizetype stringsSeen() const { return m_seen; }

private:
    quint8 m_version;
    qsizetype m_seen = 0;
    std::vector<MovieReference> m_references;
    QSet<QByteArray> m_seenTexts;
};

// Whether a tag code can hold code, so that a walk reads only those bodies.
[[nodiscard]] bool TagMayHoldCode(quint16 code);

} // namespace brindlex
