#include "projector/ExtractMovie.h"

#include "platform/MessageFormat.h"
#include "platform/FileDescriptor.h"
#include "projector/Layouts.h"
#include "projector/Trailer.h"
#include "swf/Signature.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystemName.h"
#include "platform/ReadWriteAll.h"
#include "platform/UserFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlex {

namespace {

// Large enough that the kernel copies at full speed, small enough that a
// window hears of the copy a few times a second.
constexpr qint64 kKernelCopyBlock = qint64(8) << 20;

// The pipe a large movie is spliced through (see MovieCopy::run). 1 MiB is the
// largest an unprivileged process may ask for by default. Measured on ext4,
// 256 KiB to 1 MiB copy an unaligned movie as fast as copy_file_range copies
// an aligned one; copy_file_range on the unaligned movie took about 30 % longer,
// as long as a 64 KiB pipe.
constexpr int kPipeBytes = 1 << 20;

// Linux has no sharing modes. An exclusive advisory lock keeps two Brindlex
// runs (window or command line) off the same projector; other programs are not
// held back. Only a lock held elsewhere counts: file systems without flock
// support must not stop a conversion.
bool heldElsewhere(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK;
    }
    return false;
}

// An existing target that must not be replaced: not a plain file, the source
// itself under another name, or read-only. A rename would replace a read-only
// file, and root may write anything, so the owner's write bit decides.
bool refusesReplacement(const QByteArray& output, const struct stat& source)
{
    struct stat target {};
    if (::stat(output.constData(), &target) != 0)
        return false;
    if (!S_ISREG(target.st_mode))
        return true;
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return true;
    return (target.st_mode & S_IWUSR) == 0 || ::access(output.constData(), W_OK) != 0;
}

// Whether the file open in `fd` still begins with an SWF signature: a bundle's
// movie is checked again through the descriptor that is copied from, in case it
// was replaced since it was found.
bool beginsWithSignature(int fd)
{
    char head[3];
    return readFully(fd, head, sizeof head, 0) == qint64(sizeof head)
           && HasSwfSignature(QByteArrayView(head, sizeof head));
}

bool isWriteFailure(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

class MovieCopy {
public:
    MovieCopy(int in, int out, MovieSpan span, const CopyProgress& progress)
        : m_in(in), m_out(out), m_offset(span.offset), m_total(span.length), m_progress(progress)
    {
    }

    void run()
    {
        // copy_file_range takes an aligned movie, as it lets a file system
        // share blocks or copy on the server, and a small one, in one call.
        // A large unaligned movie (most projectors) is faster through a pipe
        // of our own, and so is any large movie the kernel would not copy.
        const bool aligned = m_offset % 4096 == 0;
        if ((aligned || remaining() < kPipeBytes) && copyInKernel())
            return;
        if (remaining() >= kPipeBytes) {
            reserveSpace();
            if (copyThroughPipe())
                return;
        }
        copyThroughBuffer();
    }

private:
    [[nodiscard]] qint64 remaining() const { return m_total - m_copied; }

    void advance(qint64 bytes)
    {
        m_copied += bytes;
        m_offset += bytes;
        if (m_progress && (m_copied - m_reported >= kKernelCopyBlock || m_copied == m_total)) {
            m_reported = m_copied;
            m_progress(m_copied, m_total);
        }
    }

    // copy_file_range moves the bytes without a user buffer. False when the
    // kernel declines part-way (other file systems, a short source); the
    // buffered copy then carries on from where it stopped and tells a read
    // failure from a write failure.
    bool copyInKernel()
    {
        while (remaining() > 0) {
            loff_t from = m_offset;
            const ssize_t moved =
                ::copy_file_range(m_in, &from, m_out, nullptr, size_t(qMin(remaining(), kKernelCopyBlock)), 0);
            if (moved > 0) {
                advance(moved);
                continue;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved < 0 && isWriteFailure(errno))
                throw AppError::streamWriteError();
            return false;
        }
        return true;
    }

    // Claims the output's blocks before a byte is copied: a full disk is found
    // at once rather than after most of a large movie, and ext4 writes into
    // reserved blocks about 8 % faster. File systems without fallocate go on
    // as before; copy_file_range is left to allocate, as it may share blocks.
    void reserveSpace() const
    {
        int result = 0;
        do {
            result = ::fallocate(m_out, 0, 0, off_t(m_total));
        } while (result != 0 && errno == EINTR);
        if (result != 0 && isWriteFailure(errno))
            throw AppError::streamWriteError();
    }

    // splice from the projector into a pipe and from the pipe to the output:
    // the pipe holds references to the cached pages, so memory stays flat. As
    // with copy_file_range, false hands what is left to the buffered copy,
    // which reads from the last byte written; what the pipe still holds is
    // dropped with it.
    bool copyThroughPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        const FileDescriptor readEnd(ends[0]);
        const FileDescriptor writeEnd(ends[1]);
        // Refused above the system's limit: the default size still works.
        ::fcntl(writeEnd.get(), F_SETPIPE_SZ, kPipeBytes);
        while (remaining() > 0) {
            loff_t from = m_offset;
            const ssize_t got = ::splice(m_in, &from, writeEnd.get(), nullptr,
                                         size_t(qMin(remaining(), qint64(kPipeBytes))), SPLICE_F_MOVE);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            ssize_t left = got;
            while (left > 0) {
                const ssize_t put = ::splice(readEnd.get(), nullptr, m_out, nullptr, size_t(left), SPLICE_F_MOVE);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0 && isWriteFailure(errno))
                    throw AppError::streamWriteError();
                if (put <= 0)
                    return false;
                left -= put;
                advance(put);
            }
        }
        return true;
    }

    void copyThroughBuffer()
    {
        const qint64 bufferSize = qMin(remaining(), kCopyChunkSize);
        const auto buffer = std::make_unique<char[]>(size_t(bufferSize));
        while (remaining() > 0) {
            const qint64 chunk = qMin(remaining(), bufferSize);
            if (readFully(m_in, buffer.get(), chunk, m_offset) != chunk)
                throw AppError::streamReadError();
            if (!writeAll(m_out, buffer.get(), chunk))
                throw AppError::streamWriteError();
            advance(chunk);
        }
    }

    int m_in;
    int m_out;
    qint64 m_offset;
    qint64 m_total;
    qint64 m_copied = 0;
    qint64 m_reported = 0;
    const CopyProgress& m_progress;
};

} // namespace

void ExtractMovie(const QString& source, const QString& output, const MessageLookup& messages,
                  const CopyProgress& progress, Durability durability)
{
    const auto notProjector = [&] { return AppError(formatMessage(messages(QStringLiteral("NotFlashProjector")), source)); };
    UserFile in = openUserFile(source);
    MovieSpan span;
    if (!in.isOpen() && in.refusal.error == 0 && in.refusal.type == FileType::Folder) {
        // A Mac OS X bundle: its movie is a file of its own, copied whole. From
        // here on that file stands for the source (lock, same-file check).
        const std::optional<QString> movie = FindMacAppMovie(source);
        if (!movie)
            throw notProjector();
        in = openUserFile(*movie);
        if (!in.isOpen())
            throw AppError(refusalMessage(in.refusal, *movie, messages));
        if (heldElsewhere(in.fd.get()))
            throw AppError::cannotOpenFile(*movie);
        if (!beginsWithSignature(in.fd.get()))
            throw notProjector();
        span = {0, qint64(in.info.st_size)};
    } else {
        if (!in.isOpen())
            throw AppError(refusalMessage(in.refusal, source, messages));
        if (heldElsewhere(in.fd.get()))
            throw AppError::cannotOpenFile(source);
        QFile sourceDevice;
        if (!sourceDevice.open(in.fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            throw AppError::cannotOpenFile(source);
        const LocatedMovie located = LocateProjectorMovie(sourceDevice, qint64(in.info.st_size));
        if (!located.span) {
            if (located.failure == LocateFailure::StreamRead)
                throw AppError::streamReadError();
            throw notProjector();
        }
        span = *located.span;
    }
    const struct stat& sourceStat = in.info;

    if (output.isEmpty() || refusesReplacement(encodeFileName(output), sourceStat))
        throw AppError::cannotCreateFile(output);
    AtomicFile out(output);
    if (!out.open())
        throw AppError::cannotCreateFile(output);

    MovieCopy(in.fd.get(), out.handle(), span, progress).run();
    if (!out.commit(durability))
        throw AppError::streamWriteError();
}

} // namespace brindlex
