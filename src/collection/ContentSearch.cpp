#include "collection/ContentSearch.h"

#include "platform/DeviceRead.h"
#include "platform/FileDescriptor.h"
#include "projector/Layouts.h"
#include "projector/Trailer.h"
#include "swf/BodyStream.h"
#include "swf/Signature.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"

#include <QBuffer>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

namespace {

// The signature, version and length, then the rest of the longest header
// (frame rectangle, rate, count).
constexpr qsizetype kHeadBytes = kSwfHeaderMaxBytes;

// Enough compressed bytes for any real movie's header.
constexpr qint64 kCompressedPrefixBytes = 4096;

[[nodiscard]] std::optional<SwfCompression> compressionOf(char first)
{
    switch (first) {
    case 'F': return SwfCompression::None;
    case 'C': return SwfCompression::Zlib;
    case 'Z': return SwfCompression::Lzma;
    default: return std::nullopt;
    }
}

// The body's first bytes up to the frame count, decoded from the movie at
// `offset` of `device`, and how the stream stood when they were read (or
// could not be: Truncated when the input ran out first).
struct DecodedHeader {
    SwfBodyStream::State state;
    QByteArray body;
};

DecodedHeader decodeHeader(QIODevice& device, qint64 offset, quint32 declaredLength)
{
    SwfBodyStream stream(device, offset);
    const qint64 want = qMin<qint64>(kHeadBytes, declaredLength) - 8;
    QByteArray body(want, Qt::Uninitialized);
    const qint64 got = qMax<qint64>(0, readFully(stream, body.data(), want));
    body.truncate(got);
    return {got == want ? SwfBodyStream::State::Reading : stream.state(), body};
}

// Tests the movie that would begin at `offset` of the file open in `fd`, with
// `available` bytes from there to the end of the file (or of a projector's
// movie). `head` holds its first bytes as stored.
ContentVerdict testMovie(int fd, QByteArrayView head, qint64 offset, qint64 available, ContentMovie& movie)
{
    if (head.size() < 8 || !HasSwfSignature(head))
        return ContentVerdict::NotMovie;
    movie.compression = *compressionOf(head[0]);
    movie.version = quint8(head[3]);
    movie.declaredLength = u32le(head, 4);
    movie.offset = offset;
    if (movie.version < kMinMovieVersion || movie.version > kMaxMovieVersion || movie.declaredLength < 8)
        return ContentVerdict::NotMovie;

    QByteArray header;
    if (movie.compression == SwfCompression::None) {
        if (movie.declaredLength > available)
            return ContentVerdict::NotMovie;
        header = head.first(qMin<qsizetype>(head.size(), movie.declaredLength)).toByteArray();
    } else {
        // The header lies in the stream's first bytes: decoding it from a
        // prefix keeps a garbled file from costing the decoder's whole buffer.
        QByteArray prefix(qsizetype(qMin(kCompressedPrefixBytes, available)), Qt::Uninitialized);
        const qint64 read = readFully(fd, prefix.data(), prefix.size(), offset);
        if (read < 0)
            return ContentVerdict::Unreadable;
        prefix.truncate(qsizetype(read));
        QBuffer buffer(&prefix);
        buffer.open(QIODevice::ReadOnly);
        DecodedHeader decoded = decodeHeader(buffer, 0, movie.declaredLength);
        if (decoded.state == SwfBodyStream::State::Truncated && read < available) {
            // The prefix ran out first (a stream that begins with a long
            // block table): the file itself.
            QFile file;
            if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
                return ContentVerdict::Unreadable;
            decoded = decodeHeader(file, offset, movie.declaredLength);
        }
        if (decoded.state == SwfBodyStream::State::ReadError)
            return ContentVerdict::Unreadable;
        if (decoded.state != SwfBodyStream::State::Reading)
            return ContentVerdict::NotMovie;
        header = head.first(8).toByteArray() + decoded.body;
    }
    // The header must parse, and fit within the movie it describes.
    const std::optional<SwfSummary> parsed = ParseSwfHeader(header);
    if (!parsed || parsed->firstTagOffset > qint64(movie.declaredLength))
        return ContentVerdict::NotMovie;
    return ContentVerdict::Movie;
}

// The movie inside a projector of any layout extraction knows.
ContentVerdict testProjector(int fd, qint64 size, ContentMovie& movie)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return ContentVerdict::Unreadable;
    const LocatedMovie located = LocateProjectorMovie(file, size);
    if (!located.span)
        return ContentVerdict::NotMovie;
    char head[kHeadBytes];
    const qint64 got = readFully(fd, head, qMin<qint64>(kHeadBytes, located.span->length), located.span->offset);
    if (got < 0)
        return ContentVerdict::Unreadable;
    movie.inProjector = true;
    return testMovie(fd, QByteArrayView(head, got), located.span->offset, located.span->length, movie);
}

} // namespace

ContentProbe ProbeMovieContent(const QByteArray& path, ProbeHint hint, bool projectors)
{
    ContentProbe probe;
    // A name the walk could not type may lead to a pipe or a device; the
    // open helper asks before it opens.
    const UserFile file = openUserFile(path, {.listedAsFile = hint != ProbeHint::Untyped});
    if (!file.isOpen()) {
        // A link to nothing, a name gone since the folder was listed, or no file at all.
        const int error = file.refusal.error;
        if (error != 0 && error != ENOENT && error != ENOTDIR)
            probe.verdict = ContentVerdict::Unreadable;
        return probe;
    }
    const FileDescriptor& fd = file.fd;
    const struct stat& info = file.info;

    char head[kHeadBytes];
    const qint64 got = readFully(fd.get(), head, kHeadBytes, 0);
    if (got < 0) {
        probe.verdict = ContentVerdict::Unreadable;
        return probe;
    }
    probe.verdict = testMovie(fd.get(), QByteArrayView(head, got), 0, qint64(info.st_size), probe.movie);
    if (probe.verdict == ContentVerdict::NotMovie && projectors) {
        probe.movie = {};
        probe.verdict = testProjector(fd.get(), qint64(info.st_size), probe.movie);
    }
    if (probe.verdict == ContentVerdict::Movie)
        probe.movie.stamp = StampOf(info);
    return probe;
}

ContentProbe ProbeMovieContent(const QByteArray& path, ProbeHint hint, bool projectors, ProbeMemory* memory)
{
    if (!memory)
        return ProbeMovieContent(path, hint, projectors);
    // Stat'ed before it is read: what is read is of this stamp or later, and
    // a later write moves the stamp, so the probe is never kept under a stamp
    // whose bytes it did not see.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || ::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) != 0)
        return ProbeMovieContent(path, hint, projectors);
    const FileStamp stamp = StampOf(info);
    if (std::optional<ContentProbe> known = memory->recall(path, stamp, projectors)) {
        if (known->verdict == ContentVerdict::Movie)
            known->movie.stamp = stamp;
        return *known;
    }
    const ContentProbe probe = ProbeMovieContent(path, ProbeHint::RegularFile, projectors);
    if (probe.verdict != ContentVerdict::Unreadable)
        memory->learn(path, stamp, projectors, probe);
    return probe;
}

bool FindMoviesByContent(const QString& folder, bool projectors,
                         const std::function<void(const FoundByContent&)>& found,
                         const std::function<void(const WalkEntry&)>& unreadable, std::stop_token stop,
                         ProbeMemory* memory)
{
    return WalkFolderTree(folder, [&](const WalkEntry& entry) {
        switch (entry.kind) {
        case WalkEntry::Kind::Special:
            return;
        case WalkEntry::Kind::Folder:
            // A Mac application is a folder.
            if (projectors && FindMacAppMovie(entry.text()))
                found({entry, true, {}});
            return;
        case WalkEntry::Kind::Unlisted:
            // What it holds is unknown: a search that skipped it silently would look complete.
            unreadable(entry);
            return;
        case WalkEntry::Kind::File:
        case WalkEntry::Kind::Unknown:
            break;
        }
        const ContentProbe probe = ProbeMovieContent(
            entry.path(), entry.kind == WalkEntry::Kind::File ? ProbeHint::RegularFile : ProbeHint::Untyped, projectors,
            memory);
        if (probe.verdict == ContentVerdict::Movie)
            found({entry, false, probe.movie});
        else if (probe.verdict == ContentVerdict::Unreadable)
            unreadable(entry);
    }, std::move(stop));
}

} // namespace brindlex
