#pragma once

// The header of a movie as the properties page shows it, and the patch of its
// frame rate and background colour: in place for an uncompressed movie, by
// writing the movie anew for a compressed one (see swf/Reencode.h).
//
// "FWS", version (u8), file length (u32), the frame rectangle (1 + R bytes,
// R = (4 * Nbits + 5) >> 3), the frame rate's fraction byte at 9 + R and its
// integer byte at 10 + R, the frame count (u16) at 11 + R, then the tags from
// 13 + R (see swf/Reader.h). The colour is the body of the first
// SetBackgroundColor tag before the first ShowFrame, found by walking the
// tags: movies of version 8 and later put a FileAttributes tag (and often a
// Metadata tag) first, so no fixed offset holds it. In a compressed movie
// ("CWS", "ZWS") the same offsets count in the decoded movie, and the colour
// is looked for as `brindlex-cli info` does (swf/Reader.h).

#include "platform/MessageLookup.h"
#include "swf/Reencode.h"
#include "swf/Reader.h"
#include "platform/FileSystemName.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace brindlex {

struct MovieProperties {
    quint32 fileLength = 0; // the header's field, not the size on disk
    quint8 version = 0;
    quint32 width = 0;      // pixels
    quint32 height = 0;
    quint8 frameRate = 0;   // the integer part
    // Red in the low byte; none when no SetBackgroundColor comes before the first frame.
    std::optional<quint32> backgroundColour;
    SwfCompression compression = SwfCompression::None;
    qint64 sizeOnDisk = 0;
    // The file as it was read, for a save to tell whether it changed since.
    std::optional<FileStamp> stamp;
};

// Reads the header of the movie at `path`.
// Raises "Cannot open file" when it cannot be opened, NotFlash (with `path`)
// when it is not a movie ("FWS", "CWS" or "ZWS", case as written), its file
// length is 20 or less, or it ends (or stops decoding) before the frame count.
// `opened` runs once the file is open, before its header is looked at.
[[nodiscard]] MovieProperties ReadMovieHeader(const QString& path, const MessageLookup& messages,
                                              const std::function<void()>& opened = {});
// The same from `file`, already opened for reading from its start (through
// openForReading); `path` names it in the message.
[[nodiscard]] MovieProperties ReadMovieHeader(QFile& file, const QString& path, const MessageLookup& messages);

// The frame-rate text as a 32-bit number: leading blanks, then a signed
// decimal in the signed 32-bit range, or (unsigned) "$", "x", "X", "0x" or
// "0X" and hexadecimal digits fitting 32 bits; nothing after. Anything else is 0.
[[nodiscard]] qint32 ConvertFrameRateText(QStringView text);

// Writes the frame rate's integer byte (the low 8 bits of the converted text)
// and the background colour into the movie at `path`, in place. Either may be
// left out; the colour is written only where the movie has a colour tag.
// Before anything is written the header is read again from the open file:
// NotFlash when it is no longer an uncompressed movie, InvalidNum when the
// rate's low 8 bits are zero. Only bytes whose value changes are written, so
// at most four bytes of the file differ afterwards.
// Raises "Cannot open file" when it cannot be opened for writing (a file
// without its owner's write bit counts as read-only, for root as well),
// "Stream write error" when a write fails, and MovieChanged, writing nothing,
// when the file is no longer the one `shown` stamps (the one the caller read:
// replaced, or written since, its times put back or not).
//
// A compressed movie is written anew, in the same form, beside the old file
// and renamed over it once complete (AtomicFile.h); the decoded movie differs
// only in the same bytes, and bytes stored behind the compressed stream are
// kept after it. Besides the above, it raises NotFlash when its body stops
// decoding before the declared length, "Stream read error", "Unable to write
// to" the folder that takes no new file, and MovieChanged also when the file
// changes while it is written. The file is then as it was.
// Returns the stamp of the file as saved.
//
// A compressed movie's re-encoding tells `progress` how far it is (see
// ReencodeProgress); when that answers false the new file is dropped, the
// old one stays as it was and SaveStopped is raised.
struct SaveStopped {};
std::optional<FileStamp> SaveMovieProperties(const QString& path, const std::optional<QString>& frameRateText,
                                             std::optional<quint32> colour, const MessageLookup& messages,
                                             const std::optional<FileStamp>& shown = std::nullopt,
                                             const ReencodeProgress& progress = {});

} // namespace brindlex
