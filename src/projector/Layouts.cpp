/*
 * Finds the movie inside Linux and classic Mac projectors and inside Mac OS X app bundles, reading
 * only a few bytes at chosen offsets. For Linux, elfEnds collects the offsets where the player ELF
 * may end, taken from its header tables and its last section and segment. movieAfterHeader checks
 * each of those offsets for a length header whose movie runs exactly to the file's end and starts
 * with an SWF signature, and findLinux takes the first that passes. The PEF and bundle finders
 * check their own fixed places instead.
 */
#include "projector/Layouts.h"

#include "platform/DeviceRead.h"
#include "swf/Signature.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QFile>
#include <algorithm>
#include <vector>

namespace brindlex {

namespace {

// The shortest movie: signature, version byte, u32 file length.
constexpr qint64 kMinMovie = 8;
// Section header tables larger than this are not read; the header's own
// figures still give candidates.
constexpr qint64 kMaxSectionTable = 256 * 1024;

// The 8-byte header's tag, compared with the four bytes that follow its u32 length.
const char kMagic[] = "\x56\x34\x12\xFA";
const char kMagic64[] = "\x56\x34\x12\xFA\xFF\xFF\xFF\xFF";

// Adds offset+length only when it lies within the file; the subtraction avoids unsigned overflow.
// With size 1000, offset 900 and length 200, 200 > 100, so nothing is added.
void addEnd(std::vector<qint64>& ends, quint64 offset, quint64 length, qint64 size)
{
    // Both come from the file: an overflowing sum is no candidate.
    if (offset > quint64(size) || length > quint64(size) - offset)
        return;
    ends.push_back(qint64(offset + length));
}

// Where the player ELF may end, as its own tables say. Empty for a file that
// is not a little-endian ELF.
std::vector<qint64> elfEnds(QIODevice& file, qint64 size)
{
    std::vector<qint64> ends;
    const std::optional<QByteArray> header = readExactlyAt(file, 0, std::min<qint64>(size, 64));
    // Needs at least the 52-byte 32-bit header, the ELF identification and little-endian data
    // encoding (byte 5 equal to 1), since the field readers below are little-endian.
    if (!header || header->size() < 52 || !header->startsWith("\x7F" "ELF") || header->at(5) != 1)
        return ends;
    const QByteArrayView h(*header);
    // Byte 4 is the ELF class: 2 for 64-bit, 1 for 32-bit; any other value gives no candidates.
    const bool is64 = h[4] == 2;
    if (!is64 && h[4] != 1)
        return ends;
    if (is64 && h.size() < 64)
        return ends;
    // The table offsets and the entry size and count fields sit at different places in the 32-bit
    // and 64-bit headers, as the ELF standard lays them out.
    const quint64 phoff = is64 ? u64le(h, 32) : u32le(h, 28);
    const quint64 shoff = is64 ? u64le(h, 40) : u32le(h, 32);
    const qsizetype at = is64 ? 54 : 42;
    const quint16 phentsize = u16le(h, at), phnum = u16le(h, at + 2);
    const quint16 shentsize = u16le(h, at + 4), shnum = u16le(h, at + 6);
    // The end of each header table is a candidate too, since the player may end right after either
    // one.
    if (shnum > 0)
        addEnd(ends, shoff, quint64(shnum) * shentsize, size);
    if (phnum > 0)
        addEnd(ends, phoff, quint64(phnum) * phentsize, size);

    // The last section and the last segment with bytes in the file.
    auto tableEnds = [&](quint64 offset, quint16 count, quint16 entrySize, quint16 minEntry, auto entryEnd) {
        const quint64 tableSize = quint64(count) * entrySize;
        // Entries shorter than the standard size would be sliced past their fields, and tables
        // that are oversized or lie outside the file are not read.
        if (count == 0 || entrySize < minEntry || tableSize > quint64(kMaxSectionTable) || offset > quint64(size)
            || tableSize > quint64(size) - offset)
            return;
        const std::optional<QByteArray> table = readExactlyAt(file, qint64(offset), qint64(tableSize));
        if (!table)
            return;
        quint64 last = 0;
        bool any = false;
        for (quint16 i = 0; i < count; ++i) {
            const QByteArrayView entry = QByteArrayView(*table).sliced(qsizetype(i) * entrySize, entrySize);
            quint64 start = 0, length = 0;
            // An entry whose range leaves the file is skipped rather than dropping the whole
            // table.
            if (!entryEnd(entry, start, length) || start > quint64(size) || length > quint64(size) - start)
                continue;
            last = std::max(last, start + length);
            any = true;
        }
        if (any)
            ends.push_back(qint64(last));
    };
    // Sections of type NOBITS take no bytes in the file, so their offset and size say nothing
    // about where it ends.
    constexpr quint32 kNoBits = 8;
    tableEnds(shoff, shnum, shentsize, is64 ? 64 : 40, [&](QByteArrayView s, quint64& start, quint64& length) {
        if (u32le(s, 4) == kNoBits)
            return false;
        start = is64 ? u64le(s, 24) : u32le(s, 16);
        length = is64 ? u64le(s, 32) : u32le(s, 20);
        return true;
    });
    tableEnds(phoff, phnum, phentsize, is64 ? 56 : 32, [&](QByteArrayView p, quint64& start, quint64& length) {
        start = is64 ? u64le(p, 8) : u32le(p, 4);
        length = is64 ? u64le(p, 32) : u32le(p, 16);
        return true;
    });
    // Candidates are tried from the lowest end up, each offset only once.
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    return ends;
}

// The movie behind a header of `headerSize` bytes at `end`, when the header is
// well formed and the movie runs exactly to the end of the file.
std::optional<MovieSpan> movieAfterHeader(QIODevice& file, qint64 size, qint64 end, qint64 headerSize)
{
    // There must be room for the header and at least a minimal movie after it.
    if (end < 0 || size - end < headerSize + kMinMovie)
        return std::nullopt;
    // Reads the header plus the movie's first 3 bytes for the signature check.
    const std::optional<QByteArray> bytes = readExactlyAt(file, end, headerSize + 3);
    if (!bytes)
        return std::nullopt;
    const QByteArrayView b(*bytes);
    // The stored length must equal everything after the header: with size 1000, end 600 and an
    // 8-byte header, the field must read 392.
    const quint64 expected = quint64(size - end - headerSize);
    if (headerSize == 8) {
        if (b.sliced(4, 4) != QByteArrayView(kMagic, 4) || u32le(b, 0) != expected)
            return std::nullopt;
    } else if (b.sliced(8, 8) != QByteArrayView(kMagic64, 8) || u64le(b, 0) != expected) {
        return std::nullopt;
    }
    if (!HasSwfSignature(b.sliced(headerSize)))
        return std::nullopt;
    return MovieSpan{end + headerSize, qint64(expected)};
}

std::optional<MovieSpan> findLinux(QIODevice& file, qint64 size, qint64 headerSize)
{
    for (qint64 end : elfEnds(file, size)) {
        if (auto span = movieAfterHeader(file, size, end, headerSize))
            return span;
    }
    return std::nullopt;
}

} // namespace

std::optional<MovieSpan> FindLinux32ProjectorMovie(QIODevice& file, qint64 size)
{
    return findLinux(file, size, 8);
}

std::optional<MovieSpan> FindLinux64ProjectorMovie(QIODevice& file, qint64 size)
{
    return findLinux(file, size, 16);
}

std::optional<MovieSpan> FindLinuxProjectorMovie(QIODevice& file, qint64 size)
{
    if (auto span = FindLinux64ProjectorMovie(file, size))
        return span;
    return FindLinux32ProjectorMovie(file, size);
}

std::optional<MovieSpan> FindMacPefProjectorMovie(QIODevice& file, qint64 size)
{
    constexpr qint64 kPefHeader = 8;
    // The file must hold the PEF tag, a minimal movie and the 8-byte trailer.
    if (size < kPefHeader + kMinMovie + 8)
        return std::nullopt;
    const std::optional<QByteArray> head = readExactlyAt(file, 0, kPefHeader);
    const std::optional<QByteArray> trailer = readExactlyAt(file, size - 8, 8);
    if (!head || !trailer || *head != "Joy!peff" || trailer->sliced(4) != QByteArrayView("\xFA\x12\x34\x56", 4))
        return std::nullopt;
    // This trailer's length is big-endian, unlike the Linux headers. With size 100 the length may
    // be at most 84, and a length of 50 puts the movie at offset 42.
    const qint64 length = u32be(*trailer, 0);
    if (length < kMinMovie || length > size - 8 - kPefHeader)
        return std::nullopt;
    const qint64 start = size - 8 - length;
    const std::optional<QByteArray> signature = readExactlyAt(file, start, 3);
    if (!signature || !HasSwfSignature(*signature))
        return std::nullopt;
    return MovieSpan{start, length};
}

std::optional<QString> FindMacAppMovie(const QString& folder)
{
    if (!fileStatus(folder).isFolder)
        return std::nullopt;
    QString movie = folder;
    // Trailing slashes are dropped but a lone root is kept, so "/a/X.app//" and "/" each get
    // exactly one slash before Contents.
    while (movie.size() > 1 && movie.endsWith(QLatin1Char('/')))
        movie.chop(1);
    if (movie != QLatin1String("/"))
        movie += QLatin1Char('/');
    movie += QStringLiteral("Contents/Resources/movie.swf");
    QFile file;
    if (!openForReading(file, movie))
        return std::nullopt;
    // Only the signature is checked; the movie's length is whatever the file holds.
    const std::optional<QByteArray> signature = readExactlyAt(file, 0, 3);
    if (!signature || !HasSwfSignature(*signature))
        return std::nullopt;
    return movie;
}

} // namespace brindlex
