/*
 * Carries short reads and writes on descriptors and devices through to the end. Descriptor reads
 * pass through DescriptorSource into the shared readFully template, and copyAll chains that read
 * with writeAll in one-megabyte chunks.
 */
#include "platform/ReadWriteAll.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace brindlex {

namespace {

// A descriptor as a source for the device loop: from an offset that moves
// with what was read, or from the file position; a signal is no error.
struct DescriptorSource {
    int fd;
    qint64 offset;

    qint64 read(char* data, qint64 size)
    {
        for (;;) {
            // pread leaves the file position alone, so the offset is moved on here; a negative
            // offset reads at the file position and moves it instead.
            const ssize_t got = offset >= 0 ? ::pread(fd, data, size_t(size), offset) : ::read(fd, data, size_t(size));
            // A call cut short by a signal before any byte moved is retried.
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0 && offset >= 0)
                offset += got;
            return got;
        }
    }
};

} // namespace

qint64 readFully(int fd, char* data, qint64 size, qint64 offset)
{
    DescriptorSource source{fd, offset};
    return readFully(source, data, size);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of zero bytes sets no errno, so ENOSPC is set for the caller.
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

CopyResult copyAll(int from, int to)
{
    constexpr qint64 kChunk = 1 << 20;
    const auto buffer = std::make_unique<char[]>(size_t(kChunk));
    for (;;) {
        const qint64 got = readFully(from, buffer.get(), kChunk);
        if (got < 0)
            return CopyResult::ReadFailed;
        if (!writeAll(to, buffer.get(), got))
            return CopyResult::WriteFailed;
        // A short chunk means the input ended. An input whose length is an exact multiple of the
        // chunk ends on one more read of zero bytes, and nothing is written for it.
        if (got < kChunk)
            return CopyResult::Done;
    }
}

bool writeAll(QIODevice& device, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 put = device.write(data, size);
        // An error, or a write that took nothing, ends the loop.
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

} // namespace brindlex
