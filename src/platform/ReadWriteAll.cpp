#include "platform/ReadWriteAll.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace brindlex {

qint64 readFully(int fd, char* data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = offset >= 0 ? ::pread(fd, data + done, size_t(size - done), offset + done)
                                        : ::read(fd, data + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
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
        if (got < kChunk)
            return CopyResult::Done;
    }
}

bool writeAll(QIODevice& device, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 put = device.write(data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

} // namespace brindlex
