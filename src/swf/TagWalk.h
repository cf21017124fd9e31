#pragma once

// Every tag of a movie, walked once from the first to the End tag through the
// decoded body (SwfBodyStream), a fixed buffer at a time: whether the movie is
// all there, how many frames it holds, what code it runs and the tags a
// collector looks for.
//
// The body (offsets from the start of the uncompressed movie): the frame
// rectangle at 8 (1 + R bytes), the frame rate and count (4 bytes), then tags.
// A tag header is a u16, code in the top 10 bits and length in the low 6; a
// length of 0x3F means a u32 length follows. The tags read here:
//    0 End           ends the main timeline or a sprite's tag list
//    1 ShowFrame     one frame
//    7 DefineButton  u16 id, button records up to a 0 byte, then actions up
//                    to a 0 byte; a record is a flags byte, u16 character,
//                    u16 depth and a MATRIX
//   12 DoAction      actions up to a 0 byte
//   24 Protect       empty, or (after two 0 bytes) an MD5 password text
//   26 PlaceObject2  flags byte; bit 7 says clip actions follow
//   34 DefineButton2 u16 id, flags byte, u16 offset of the actions (0: none)
//   39 DefineSprite  u16 id, u16 frame count, then a tag list of its own
//   41 ProductInfo   u32 product, u32 edition, u8 major, u8 minor, u64 build,
//                    u64 compile time (milliseconds since 1970, UTC)
//   58 EnableDebugger   an MD5 password text, may be empty
//   59 DoInitAction  u16 sprite id, then actions up to a 0 byte
//   64 EnableDebugger2  u16 reserved, then as EnableDebugger
//   69 FileAttributes   u32 flags (below)
//   70 PlaceObject3  flags byte as PlaceObject2
//   72 DoABC (old form without flags), 82 DoABC: ActionScript 3 byte code
//   77 Metadata      an RDF/XML text ending with a 0 byte
//
// Memory is bounded whatever the header or a tag claims: one read buffer, the
// decoder's own state (bounded as swf/BodyStream.h says: up to its largest LZMA
// dictionary for ZWS), tag bodies read only up to a small cap, and sprites
// followed only kMaxSpriteDepth deep (deeper ones are skipped whole).

#include "swf/Reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class QIODevice;

namespace brindlex {

// Whether the walk could look at the movie at all.
enum class SwfWalkOutcome {
    Walked,    // state and the facts below hold
    NotMovie,  // no movie signature, or a declared length under 8
    ReadError, // the file could not be read (not the same as a movie cut short)
};

enum class MovieState {
    // The main timeline's tags reach an End tag. Bytes after it are not read,
    // so a compressed movie that lacks only its last checksum bytes is complete.
    Complete,
    // The file, or the decoded stream of a compressed movie, stops before the
    // declared length and before an End tag.
    CutShort,
    // All the declared bytes are there but do not hold together: a compressed
    // stream that does not decode, a main-timeline tag that runs past the
    // declared end, or tags that stop at the declared end with no End tag.
    Damaged,
};

enum class ScriptKind {
    None,
    ActionScript12, // DoAction, DoInitAction, button actions, clip actions
    ActionScript3,  // DoABC; wins over any older code in the same movie
};

// FileAttributes flags.
enum SwfFileAttribute : quint32 {
    kAttributeUseNetwork = 0x01,
    kAttributeActionScript3 = 0x08,
    kAttributeHasMetadata = 0x10,
    kAttributeUseGpu = 0x20,
    kAttributeUseDirectBlit = 0x40,
};

struct SwfProductInfo {
    quint32 product = 0;
    quint32 edition = 0;
    quint8 major = 0;
    quint8 minor = 0;
    quint64 build = 0;
    std::optional<QDateTime> compiled; // UTC; none when the field is 0
};

// A Protect or EnableDebugger tag.
enum class SwfLock { None, Open, Password };

struct SwfTagFacts {
    SwfWalkOutcome outcome = SwfWalkOutcome::NotMovie;
    MovieState state = MovieState::Damaged;
    SwfCompression compression = SwfCompression::None;
    quint8 version = 0;         // the header's field (0 when the file stops before it)
    quint32 declaredLength = 0; // the header's field, 8 header bytes included
    // Bytes of the uncompressed movie (header included) that the walk read:
    // for a movie cut short all there are ("12,345 of 54,182 bytes"); for a
    // complete one up to the end of its End tag.
    qint64 bytesPresent = 0;
    // ShowFrame tags of the main timeline before End or before the bytes stop.
    quint32 framesPresent = 0;
    ScriptKind script = ScriptKind::None;
    // The first FileAttributes tag of the main timeline, as stored.
    std::optional<quint32> fileAttributes;
    // dc:title of the first Metadata tag, blanks folded; empty when none.
    QString metadataTitle;
    std::optional<SwfProductInfo> productInfo;
    SwfLock protect = SwfLock::None;
    SwfLock debugger = SwfLock::None; // EnableDebugger or EnableDebugger2
};

// One tag as the walk meets it.
struct SwfTagHeader {
    quint16 code = 0;
    quint32 length = 0;   // the body's length as the header says
    qint64 bodyOffset = 0; // in the uncompressed movie, 8 header bytes counted
    int spriteDepth = 0;   // 0 on the main timeline, 1 inside a DefineSprite, ...
};

// What a caller reads of the tags besides the facts (the `refs` command reads
// action bytes, for one): `wants` is asked for every tag header (in sprites
// too; not for End, nor for DefineSprite, whose body is walked as tags) and returns
// how many bytes of its body to hand over, 0 for none; `body` then gets the
// first min(length, wanted, kMaxHandedBody) bytes, with `whole` true when that
// is the entire body as the header declares it.
struct SwfTagVisitor {
    std::function<qint64(const SwfTagHeader& tag)> wants;
    std::function<void(const SwfTagHeader& tag, QByteArrayView body, bool whole)> body;
};

struct SwfWalkOptions {
    qint64 bufferBytes = 64 * 1024; // the read buffer; any size gives the same walk
    SwfTagVisitor visitor;
};

inline constexpr int kMaxSpriteDepth = 64;
inline constexpr qint64 kMaxHandedBody = 64LL << 20;

// Walks the movie at `movieStart` of `device` (a movie inside a projector
// starts later). Reads only; never writes. A device that cannot seek (a
// pipe) is read from where it stands.
[[nodiscard]] SwfTagFacts WalkSwfTags(QIODevice& device, qint64 movieStart = 0, const SwfWalkOptions& options = {});

// Words for the facts, as `brindlex-cli info` prints them and scripts match
// them: "complete", "cut short", "damaged"; "AS3", "AS1/2", "none".
[[nodiscard]] QString movieStateName(MovieState state);
[[nodiscard]] QString scriptKindName(ScriptKind script);

} // namespace brindlex
